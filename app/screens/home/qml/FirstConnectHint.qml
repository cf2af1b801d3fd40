import QtQuick
import QtQuick.Window
import Vusk.UiKit

// Wraps the connect button: while the hint shows, a bubble above the button invites the first
// connection, bobbing gently; tapping it ends the hint. Without the show flag the bubble keeps
// its space but is not drawn.
Item {
    id: root
    objectName: "firstConnectHint"

    // The FirstConnectHintState.
    required property QtObject hint
    property color bubbleColor: Theme.accentColor
    property color textColor: Theme.onAccentColor
    property bool show: true
    // The connect button.
    default property alias content: slot.data

    implicitWidth: Math.max(bubbleBox.visible ? bubbleBox.width : 0, slot.width)

    // The bubble bobs only while a user can see it.
    Binding {
        target: root.hint
        property: "onScreen"
        value: bubbleBox.visible && root.show && root.Window.visibility !== Window.Minimized
               && root.Window.visibility !== Window.Hidden
    }
    implicitHeight: column.height

    Column {
        id: column
        width: root.width

        Item {
            id: bubbleBox
            objectName: "firstConnectHintBubble"
            visible: root.hint.visible
            x: (column.width - width) / 2
            width: bubble.width
            height: bubble.height + pointer.height
            opacity: root.show ? 1 : 0

            // The bob moves inside a layer of its own, so that the glass over the page does
            // not picture the page again at each of its steps.
            LoopLayer {
                anchors.fill: parent

                Item {
                    width: bubbleBox.width
                    height: bubbleBox.height
                    transform: Translate { y: -3 * root.hint.bob }

                    BoxShadows {
                        x: bubble.x
                        y: bubble.y
                        width: bubble.width
                        height: bubble.height
                        radius: bubble.radius
                        visible: root.show
                        shadows: [{ color: Qt.rgba(root.bubbleColor.r, root.bubbleColor.g, root.bubbleColor.b, 0.35), dy: 3, blur: 10 }]
                    }

                    Rectangle {
                        id: bubble
                        width: label.implicitWidth + 28
                        height: label.implicitHeight + 14
                        radius: Theme.remapRadius(20)
                        color: root.bubbleColor

                        Text {
                            id: label
                            anchors.centerIn: parent
                            text: root.hint.text
                            color: root.textColor
                            // 12.5 px, to the whole pixel the font takes.
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }

                        TapHandler {
                            enabled: root.show
                            onTapped: root.hint.tap()
                        }
                    }

                    // The downward pointer under the bubble.
                    PointerTrianglePainter {
                        id: pointer
                        objectName: "firstConnectHintPointer"
                        anchors.top: bubble.bottom
                        anchors.horizontalCenter: bubble.horizontalCenter
                        width: 14
                        height: 14
                        color: root.bubbleColor
                    }
                }
            }
        }

        Item {
            id: slot
            x: (column.width - width) / 2
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
