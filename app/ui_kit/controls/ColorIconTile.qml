import QtQuick
import Vusk.UiKit

// A grouped list's leading icon: a 29 × 29 rounded square in `colour` with the icon in white.
// Without a colour the fill is picked from the icon itself, so one icon keeps one colour.
Rectangle {
    id: tile
    objectName: "colorIconTile"

    // A stock icon name.
    property string icon
    // A colour; unset (the default): picked from the icon.
    property var colour: undefined

    implicitWidth: 29
    implicitHeight: 29
    radius: 6.96
    antialiasing: true
    color: KitButtons.iconTileFill(tile.icon, tile.colour)

    KitIcon {
        objectName: "colorIconTileGlyph"
        anchors.centerIn: parent
        icon: tile.icon
        size: 17.98
        color: "white"
    }
}
