import QtQuick

// The window frame layer of the frameless main window: a 40-pixel band on top with the title
// bar in it, the screen below filling the rest, and the eight resize handles around the edge.
// Its model is a FrameLayerModel. The title bar here is a plain stand-in with the four buttons
// (pin, minimise, maximise or restore, close) until the UI kit's own arrives. Ctrl+W hides the
// window to the tray.
Item {
    id: frame

    required property QtObject model
    // The application's brightness: the stand-in title bar follows it.
    property bool dark: false
    readonly property color barColour: dark ? "#111827" : "#F4F6F9"
    readonly property color lineColour: dark ? "#1F2937" : "#E1E5EB"
    readonly property color inkColour: dark ? "#CBD5E1" : "#5B6472"
    readonly property color hoverColour: dark ? "#273244" : "#E3E7ED"
    // The routed screen goes below the band.
    default property alias content: screenSlot.data

    clip: true

    Shortcut {
        sequence: "Ctrl+W"
        context: Qt.WindowShortcut
        onActivated: frame.model.closeToTray()
    }

    Column {
        anchors.fill: parent

        Item {
            id: band
            width: parent.width
            height: frame.model.bandHeight
        }
        Item {
            id: screenSlot
            objectName: "screenSlot"
            width: parent.width
            height: Math.max(0, parent.height - band.height)
        }
    }

    Rectangle {
        id: titleBar
        objectName: "titleBar"
        x: 0
        y: 0
        width: frame.width
        height: band.height
        color: frame.barColour

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: frame.lineColour
        }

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
                    frame.model.startDrag();
                }
            }
            onDoubleClicked: frame.model.toggleMaximize()
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            // Always on top: a filled pin while on, an outlined one while off.
            TitleButton {
                objectName: "pinButton"
                onActivated: frame.model.toggleAlwaysOnTop()
                Rectangle {
                    objectName: "pinGlyph"
                    anchors.centerIn: parent
                    width: 10
                    height: 10
                    radius: 5
                    color: frame.model.alwaysOnTop ? "#29C9F2" : "transparent"
                    border.width: frame.model.alwaysOnTop ? 0 : 1.5
                    border.color: frame.inkColour
                }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.verticalCenter
                    anchors.topMargin: 5
                    width: 1.5
                    height: 5
                    color: frame.model.alwaysOnTop ? "#29C9F2" : frame.inkColour
                }
            }
            TitleButton {
                objectName: "minimizeButton"
                onActivated: frame.model.minimize()
                Rectangle {
                    anchors.centerIn: parent
                    width: 12
                    height: 1.5
                    color: frame.inkColour
                }
            }
            // The maximise icon (18) while restored, the restore icon (16) while maximised.
            TitleButton {
                objectName: "maximizeButton"
                onActivated: frame.model.toggleMaximize()
                Item {
                    objectName: "maximizeGlyph"
                    readonly property string icon: frame.model.maximized ? "restore" : "maximize"
                    anchors.centerIn: parent
                    width: frame.model.maximized ? 16 : 18
                    height: width
                    Rectangle {
                        visible: !frame.model.maximized
                        anchors.centerIn: parent
                        width: 11
                        height: 11
                        color: "transparent"
                        border.width: 1.5
                        border.color: frame.inkColour
                    }
                    Rectangle {
                        visible: frame.model.maximized
                        x: 5
                        y: 2
                        width: 9
                        height: 9
                        color: "transparent"
                        border.width: 1.5
                        border.color: frame.inkColour
                    }
                    Rectangle {
                        visible: frame.model.maximized
                        x: 2
                        y: 5
                        width: 9
                        height: 9
                        color: frame.barColour
                        border.width: 1.5
                        border.color: frame.inkColour
                    }
                }
            }
            TitleButton {
                objectName: "closeButton"
                hoverColor: "#E5484D"
                onActivated: frame.model.close()
                Repeater {
                    model: [45, -45]
                    Rectangle {
                        required property int modelData
                        anchors.centerIn: parent
                        width: 13
                        height: 1.5
                        rotation: modelData
                        color: frame.inkColour
                    }
                }
            }
        }
    }

    // The handles sit above everything; a press starts the resize and still reaches what lies
    // beneath.
    Repeater {
        model: frame.model.resizeEdges
        MouseArea {
            required property string modelData
            readonly property rect area: frame.model.handleRect(modelData, frame.width, frame.height)
            objectName: "resize_" + modelData
            x: area.x
            y: area.y
            width: area.width
            height: area.height
            hoverEnabled: true
            cursorShape: frame.model.handleCursor(modelData)
            onPressed: mouse => {
                frame.model.startResize(modelData);
                mouse.accepted = false;
            }
        }
    }

    // A constant layer over the whole window with its content centred; empty in this build.
    Item {
        objectName: "overFrame"
        anchors.fill: parent
    }

    component TitleButton: Rectangle {
        id: button
        signal activated()
        property color hoverColor: frame.hoverColour
        width: 34
        height: 28
        radius: 6
        color: hover.containsMouse ? hoverColor : "transparent"
        MouseArea {
            id: hover
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.activated()
        }
    }
}
