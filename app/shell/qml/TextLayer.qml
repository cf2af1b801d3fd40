import QtQuick

// The text layer, innermost around the screen: it builds its model with the system's text
// scale (limited to [0.8, 1.4]) and reports every new size, which reaches the runtime state
// after the frame. Its model is a TextLayer.
Item {
    id: layer

    required property QtObject model
    // The platform's text scale factor; the application view binds it.
    property real systemTextScale: 1.0
    readonly property real textScale: model.textScale
    default property alias content: screenSlot.data

    Item {
        id: screenSlot
        objectName: "screenSlot"
        anchors.fill: parent
    }

    onSystemTextScaleChanged: model.build(systemTextScale)
    onWidthChanged: model.reportLayout(width, height)
    onHeightChanged: model.reportLayout(width, height)
    Component.onCompleted: {
        model.build(systemTextScale);
        model.reportLayout(width, height);
    }
}
