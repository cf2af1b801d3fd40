import QtQuick

// The edge tab between the compact and the wide window: rounded on the side facing the
// content, bordered on the other three; wider and brighter under the pointer.
Item {
    id: root

    // CompactToggleTabModel
    required property QtObject model
    property bool dark: false

    readonly property color ink: dark ? "#FFFFFF" : "#000000"

    implicitWidth: root.model.hovered ? 22 : 16
    implicitHeight: 56
    Behavior on implicitWidth { NumberAnimation { duration: root.model.animationMs } }

    Rectangle {
        id: face
        objectName: "compactTabFace"
        anchors.fill: parent
        // Rounded on the left only: the right half is squared off by a plain strip.
        radius: 8
        color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, root.model.backgroundOpacity)
        border.width: 1
        border.color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.18)
        Behavior on color { ColorAnimation { duration: root.model.animationMs } }
    }
    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width / 2
        color: face.color
        border.width: 0
        Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: face.border.color }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: face.border.color }
        Rectangle { anchors.right: parent.right; height: parent.height; width: 1; color: face.border.color }
    }
    Text {
        objectName: "compactTabIcon"
        anchors.centerIn: parent
        text: root.model.iconText
        font.family: root.model.iconFamily
        font.pixelSize: root.model.iconSize
        color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, root.model.iconOpacity)
        Behavior on font.pixelSize { NumberAnimation { duration: root.model.animationMs } }
    }
    Accessible.role: Accessible.Button
    Accessible.name: root.model.label
    Accessible.onPressAction: root.model.tap()

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onContainsMouseChanged: root.model.hovered = containsMouse
        onClicked: root.model.tap()
    }
}
