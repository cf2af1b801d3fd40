import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// One invite code: the link icon, the code in a monospace font with its creation time below,
// and two icon buttons: show the invite link, copy it.
Rectangle {
    id: card
    objectName: "inviteCodeCard"

    property string code
    property string createdText
    property color accent: "#29C9F2"
    property bool dark: false
    property string showText
    property string copyText
    signal showLink()
    signal copyLink()

    readonly property color muted: (Theme.revision, Theme.textSecondaryColor)

    implicitHeight: 64 + 10
    color: "transparent"

    Rectangle {
        width: parent.width
        height: parent.height - 10
        radius: Theme.remapRadius(14)
        color: card.dark ? "transparent" : Theme.remapColor("white")
        border.width: 1
        border.color: card.dark ? Controls.alpha(Theme.borderColor, 51) : Theme.dividerOrColor("#E0E5EC")

        KitIcon {
            id: linkIcon
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            icon: "link"
            size: 18
            color: (Theme.revision, Theme.accentColor)
        }
        Column {
            anchors.left: linkIcon.right
            anchors.leftMargin: 10
            anchors.right: buttons.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                objectName: "inviteCodeText"
                width: parent.width
                text: card.code
                font.family: "monospace"
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: (Theme.revision, Theme.textPrimaryColor)
                elide: Text.ElideRight
            }
            Row {
                spacing: 3
                KitIcon {
                    icon: "access_time"
                    size: 11
                    color: card.muted
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: card.createdText
                    font.pixelSize: 11
                    color: card.muted
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Repeater {
                model: [{ icon: "qr_code", tip: card.showText, name: "showInviteLink" },
                        { icon: "content_copy", tip: card.copyText, name: "copyInviteLink" }]
                delegate: Item {
                    required property var modelData
                    required property int index
                    objectName: modelData.name
                    width: 32
                    height: 32
                    opacity: card.enabled ? 1 : 0.4
                    KitIcon {
                        anchors.centerIn: parent
                        icon: parent.modelData.icon
                        size: 20
                        color: card.accent
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        enabled: card.enabled
                        onClicked: parent.index === 0 ? card.showLink() : card.copyLink()
                    }
                    ToolTip.visible: area.containsMouse
                    ToolTip.text: modelData.tip
                    ToolTip.delay: 500
                }
            }
        }
    }
}
