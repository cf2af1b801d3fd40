import QtQuick
import Vusk.UiKit

// A card of grouped-list tiles with a separator between two tiles; in light mode without a
// skin it stands on a black shadow at 8 % (elevation 1).
Item {
    id: cardBox

    property alias entries: card.entries
    property alias dark: card.dark
    property alias look: card.look
    signal activated(string key)

    implicitHeight: card.implicitHeight

    BoxShadows {
        anchors.fill: card
        visible: !card.dark && !Theme.skinActive
        radius: card.radius
        shadows: [{ "color": "#14000000", "dx": 0, "dy": 1, "blur": 3, "spread": 0 }]
    }

    Rectangle {
        id: card
        width: cardBox.width
        height: cardBox.height

        // {key, title, icon, tint, badge, value} per tile.
        property var entries: []
        property bool dark: false
        property var look: ({})

        implicitHeight: column.implicitHeight
        radius: (Theme.revision, Theme.remapRadius(20))
        color: (Theme.revision, dark ? Theme.cardColor : "#FFFFFF")
        border.width: dark ? 0 : 1
        border.color: (Theme.revision, Theme.dividerOrColor("#E0E5EC"))
        clip: true

        Column {
            id: column
            width: card.width
            Repeater {
                model: card.entries
                delegate: Column {
                    required property var modelData
                    required property int index
                    width: column.width
                    Item {
                        visible: index > 0
                        width: parent.width
                        height: card.look.dividerHeight !== undefined ? card.look.dividerHeight : 1
                        Rectangle {
                            x: card.look.dividerLeft !== undefined ? card.look.dividerLeft : 56
                            width: parent.width - x
                                   - (card.look.dividerRight !== undefined ? card.look.dividerRight : 16)
                            height: parent.height
                            color: card.look.dividerColor !== undefined ? card.look.dividerColor : "#F0F2F5"
                        }
                    }
                    MineTile {
                        objectName: "mineTile_" + modelData.key
                        width: parent.width
                        icon: modelData.icon
                        title: modelData.title
                        valueText: modelData.value
                        tint: modelData.tint
                        badge: modelData.badge
                        dark: card.dark
                        look: card.look
                        onTapped: cardBox.activated(modelData.key)
                    }
                }
            }
        }
    }
}
