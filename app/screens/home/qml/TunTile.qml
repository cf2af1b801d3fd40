import QtQuick
import QtQuick.Layouts
import Vusk.UiKit

// The TUN card: 10 of empty space above a card in the shared card look, holding one tappable
// row (the VPN-lock icon, "TUN" and a switch at 80 %). Its model is a TunTileModel: the switch
// shows `on` and a flip or tap asks the controller for the opposite; the tile never changes its
// value itself.
Item {
    id: root

    required property QtObject model
    property bool dark: Theme.drawsDark

    readonly property color accent: (Theme.revision, Styling.accentColorOf(root))
    readonly property var look: (Theme.revision, root.model.cardLook(root.dark, root.accent))

    implicitWidth: 220
    implicitHeight: 10 + card.height

    BoxShadows {
        anchors.fill: card
        shadows: root.look.shadows
        radius: root.look.radius
    }
    LinearGradientBox {
        id: card
        objectName: "tunTileCard"
        y: 10
        width: root.width
        height: tapRow.height + 8
        cornerRadius: root.look.radius
        start: root.look.diagonal ? Qt.point(0, 0) : Qt.point(0, 0.5)
        end: root.look.diagonal ? Qt.point(1, 1) : Qt.point(1, 0.5)
        stops: [{position: 0, color: root.look.from}, {position: 1, color: root.look.to}]
    }
    Rectangle {
        anchors.fill: card
        color: "transparent"
        radius: root.look.radius
        border.width: 1
        border.color: root.look.border
    }
    Rectangle {
        id: tapRow
        objectName: "tunTileRow"
        x: 12
        y: card.y + 4
        width: card.width - 24
        height: rowContent.implicitHeight + 12
        radius: (Theme.revision, Theme.remapRadius(10))
        color: rowArea.pressed ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.10)
                               : "transparent"

        MouseArea {
            id: rowArea
            objectName: "tunTileTap"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.model.toggle()
        }
        RowLayout {
            id: rowContent
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            KitIcon {
                icon: "vpn_lock_outlined"
                size: 17
                color: (Theme.revision, Styling.accentInk(root.accent, root.dark))
            }
            Text {
                objectName: "tunTileLabel"
                Layout.fillWidth: true
                text: root.model.label
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                font.weight: 600
                color: (Theme.revision, Styling.skinAwareTextColor(root.dark))
            }
            Item {
                Layout.preferredWidth: tunSwitch.implicitWidth * 0.8
                Layout.preferredHeight: tunSwitch.implicitHeight * 0.8
                SettingSwitch {
                    id: tunSwitch
                    objectName: "tunTileSwitch"
                    anchors.centerIn: parent
                    scale: 0.8
                    dark: root.dark
                    value: root.model.on
                    onValueToggled: root.model.toggle()
                }
            }
        }
    }
}
