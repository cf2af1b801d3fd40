import QtQuick

// The text layer, innermost around the screen: it builds its model with the system's text
// scale (limited to [0.8, 1.4]) and reports every new size, which reaches the runtime state
// after the frame. Its model is a TextLayer.
Item {
    id: layer

    required property QtObject model
    // The platform's text scale factor; the application view binds it.
    property real systemTextScale: 1.0
    readonly property real textScale: model ? model.textScale : 1.0
    default property alias content: screenSlot.data

    Item {
        id: screenSlot
        objectName: "screenSlot"
        anchors.fill: parent
    }

    // Property values may arrive before the model while the layer is being created; the
    // completion builds once everything is set.
    property bool completed: false
    onSystemTextScaleChanged: if (completed) model.build(systemTextScale)
    onWidthChanged: if (completed) model.reportLayout(width, height)
    onHeightChanged: if (completed) model.reportLayout(width, height)
    Component.onCompleted: {
        completed = true;
        model.build(systemTextScale);
        model.reportLayout(width, height);
    }
}
