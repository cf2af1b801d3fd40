import QtQuick
import Vusk.UiKit
import Vusk.Screens.Support

// One message of a conversation: the user's own on the right in the accent colour, support's on
// the left on the surface, each beside its round avatar, with the time under the bubble. A text
// with pictures is markdown and each picture loads through the notice image cache; any other
// text is shown as it is.
Item {
    id: view
    // ticketMessageData: isMe, parts [{kind, text}], timeText.
    required property var message
    readonly property bool mine: message.isMe === true
    readonly property real bubbleMax: Math.max(80, width - 40 - 48)

    implicitHeight: bubbleColumn.height + 12

    Rectangle {
        id: avatar
        width: 32
        height: 32
        radius: 16
        x: view.mine ? view.width - width : 0
        color: (Theme.revision, view.mine ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g,
                                                    Theme.accentColor.b, 0.15)
                                          : Theme.surfaceVariantColor)
        KitIcon {
            anchors.centerIn: parent
            icon: view.mine ? "person" : "support_agent"
            size: 18
            color: (Theme.revision, view.mine ? Theme.accentColor : Theme.textSecondaryColor)
        }
    }

    Column {
        id: bubbleColumn
        spacing: 3
        width: bubble.width
        x: view.mine ? avatar.x - 8 - width : avatar.width + 8

        Item {
            id: bubble
            readonly property color fill: (Theme.revision, view.mine ? Theme.accentColor
                                                                     : Theme.cardColor)
            readonly property color ink: (Theme.revision, view.mine ? Theme.onAccentColor
                                                                    : Theme.textPrimaryColor)
            width: Math.min(view.bubbleMax, Math.max(parts.implicitWidthWanted + 24, 48))
            height: parts.height + 20

            // Corners of 16, the one on the avatar's side at the bottom of 4.
            Rectangle {
                anchors.fill: parent
                radius: 16
                color: bubble.fill
                border.width: view.mine ? 0 : 1
                border.color: (Theme.revision, Theme.borderColor)
            }
            Rectangle {
                width: 16
                height: 16
                x: view.mine ? parent.width - width : 0
                y: parent.height - height
                color: bubble.fill
                border.width: 0
                Rectangle {
                    visible: !view.mine
                    width: 1
                    height: parent.height
                    color: (Theme.revision, Theme.borderColor)
                }
                Rectangle {
                    visible: !view.mine
                    y: parent.height - 1
                    width: parent.width
                    height: 1
                    color: (Theme.revision, Theme.borderColor)
                }
            }
            Column {
                id: parts
                x: 12
                y: 10
                width: bubble.width - 24
                spacing: 6
                // The widest plain line, so a short message gets a short bubble.
                property real implicitWidthWanted: {
                    var w = 0;
                    for (var i = 0; i < children.length; ++i) {
                        var c = children[i];
                        if (c.wantedWidth !== undefined) w = Math.max(w, c.wantedWidth);
                    }
                    return w;
                }

                Repeater {
                    model: view.message.parts
                    delegate: Loader {
                        required property var modelData
                        readonly property real wantedWidth: item ? item.wantedWidth : 0
                        width: parts.width
                        sourceComponent: modelData.kind === "image" ? pictureComponent
                                         : modelData.kind === "markdown" ? markdownComponent
                                         : textComponent
                        property string partText: modelData.text
                    }
                }
            }
        }

        Text {
            objectName: "ticketMessageTime"
            anchors.right: view.mine ? parent.right : undefined
            text: view.message.timeText
            font.pixelSize: 11
            // The secondary tone: it reads on the page under every skin.
            color: (Theme.revision, Theme.textSecondaryColor)
        }
    }

    Component {
        id: textComponent
        Text {
            id: wrapped
            objectName: "ticketMessageText"
            // The widest line unwrapped, measured apart: this text's own width follows the
            // bubble, whose width follows what is wanted here.
            readonly property real wantedWidth: Math.min(unwrapped.implicitWidth, view.bubbleMax - 24)
            text: parent ? parent.partText : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: bubble.ink
            Text {
                id: unwrapped
                visible: false
                text: wrapped.text
                textFormat: Text.PlainText
                font: wrapped.font
            }
        }
    }

    Component {
        id: markdownComponent
        MarkdownContentView {
            objectName: "ticketMessageMarkdown"
            readonly property real wantedWidth: view.bubbleMax - 24
            markdown: parent ? parent.partText : ""
            color: bubble.ink
            contentDocument.textColor: bubble.ink
            contentDocument.accentColor: view.mine ? bubble.ink : Theme.accentColor
        }
    }

    Component {
        id: pictureComponent
        Item {
            id: pictureCell
            objectName: "ticketMessagePicture"
            readonly property real wantedWidth: view.bubbleMax - 24
            height: loader.status === "ready"
                    ? Math.min(360, Math.max(40, width * loader.aspect))
                    : loader.status === "failed" ? 60 : 80
            TicketImageLoader {
                id: loader
                source: pictureCell.parent ? pictureCell.parent.partText : ""
            }
            CoverImage {
                anchors.fill: parent
                visible: loader.status === "ready"
                image: loader.image
                cornerRadius: 8
            }
            KitProgressRing {
                anchors.centerIn: parent
                visible: loader.status === "loading"
                width: 22
                height: 22
            }
            Rectangle {
                anchors.fill: parent
                visible: loader.status === "failed"
                radius: 8
                color: Qt.rgba(0.5, 0.5, 0.5, 0.12)
                KitIcon {
                    anchors.centerIn: parent
                    icon: "broken_image"
                    size: 28
                    color: "#9E9E9E"
                }
            }
        }
    }
}
