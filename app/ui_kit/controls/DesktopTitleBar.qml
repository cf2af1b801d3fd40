import QtQuick
import Vusk.UiKit

// The window's own caption, 40 px high: an empty strip that moves the window (a double click
// maximises or restores it), an optional leading view at the left edge, and pin, minimise,
// maximise/restore and close at the right edge, followed by a 4 px gap. White in the light
// theme, a surface colour in the dark one.
Rectangle {
    id: bar

    // DesktopTitleBarModel
    required property QtObject model
    property bool dark: Theme.drawsDark
    // Shown at the left edge; none by default.
    property Component leading: null

    readonly property color iconColor: Theme.textSecondaryColor.a > 0 ? Theme.textSecondaryColor
                                                                      : Theme.textPrimaryColor

    objectName: "titleBar"
    height: model.barHeight
    clip: true
    color: dark ? Theme.cardColor : "white"
    Behavior on color { ColorAnimation { duration: 200 } }
    // The flags start from the window's own state.
    Component.onCompleted: model.start()

    // Pressing and moving here moves the window; a double click maximises or restores it.
    MouseArea {
        id: dragArea
        objectName: "dragArea"
        anchors.fill: parent
        property point pressPoint
        property bool dragging: false
        onPressed: mouse => {
            pressPoint = Qt.point(mouse.x, mouse.y);
            dragging = false;
        }
        onPositionChanged: mouse => {
            if (pressed && !dragging
                    && Math.abs(mouse.x - pressPoint.x) + Math.abs(mouse.y - pressPoint.y) > 4) {
                dragging = true;
                bar.model.dragStarted();
            }
        }
        onDoubleClicked: bar.model.toggleMaximize()
    }

    Loader {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: bar.leading
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter

        CaptionButton {
            objectName: "pinButton"
            onActivated: bar.model.toggleAlwaysOnTop()
            KitIcon {
                objectName: "pinGlyph"
                anchors.centerIn: parent
                icon: bar.model.pinIcon
                size: 18
                color: bar.model.pinned ? bar.model.pinColor : bar.iconColor
            }
        }
        CaptionButton {
            objectName: "minimizeButton"
            onActivated: bar.model.minimize()
            KitIcon {
                anchors.centerIn: parent
                icon: "remove"
                color: bar.iconColor
            }
        }
        CaptionButton {
            objectName: "maximizeButton"
            onActivated: bar.model.toggleMaximize()
            KitIcon {
                objectName: "maximizeGlyph"
                anchors.centerIn: parent
                icon: bar.model.maximizeIcon
                size: bar.model.maximizeIconSize
                color: bar.iconColor
            }
        }
        CaptionButton {
            objectName: "closeButton"
            Accessible.name: Controls.iconLabel("close", Controls.textRevision)
            highlight: Qt.rgba(0xF4 / 255, 0x43 / 255, 0x36 / 255, 0.10)
            onActivated: bar.model.close()
            KitIcon {
                anchors.centerIn: parent
                icon: "close"
                color: bar.iconColor
            }
        }
    }

    component CaptionButton: Rectangle {
        id: button
        signal activated()
        property color highlight: Qt.rgba(bar.iconColor.r, bar.iconColor.g, bar.iconColor.b, 0.08)
        Accessible.role: Accessible.Button
        width: 32
        height: 32
        radius: 16
        color: pointer.containsMouse || pointer.pressed ? highlight : "transparent"
        MouseArea {
            id: pointer
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.activated()
        }
    }
}
