import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The favourite toggle of a node card: a filled amber star for a favourite, an outlined star
// in the theme's text colour at 50 % otherwise (70 % on a light fill: enough for the outline to
// read on the card); a round tap area the size of the icon. The owner flips the favourite on
// `toggled`.
Item {
    id: star

    property bool favorite: false
    property real size: 16
    // "Remove from favorites" / "Add to favorites", from the owner's view-model.
    property string tooltip
    // The outlined star is this colour at 50 %.
    property color outlineColor: Theme.textPrimaryColor

    signal toggled()

    objectName: "nodeFavoriteStar"
    implicitWidth: size
    implicitHeight: size

    // A dark outline colour means a light fill behind the star (a selected card): there the
    // outlined star is drawn fuller, and the amber star gets a deep amber rim, since amber
    // alone hardly stands out from a pale fill.
    readonly property bool onLightFill: 0.299 * outlineColor.r + 0.587 * outlineColor.g
                                        + 0.114 * outlineColor.b < 0.5

    KitIcon {
        anchors.centerIn: parent
        icon: star.favorite ? "star" : "star_outline"
        size: star.size
        color: {
            if (star.favorite)
                return "#FFB300";
            const c = star.outlineColor;
            return Qt.rgba(c.r, c.g, c.b, star.onLightFill ? 0.7 : 0.5);
        }
    }
    KitIcon {
        objectName: "nodeFavoriteRim"
        anchors.centerIn: parent
        visible: star.favorite && star.onLightFill
        icon: "star_outline"
        size: star.size
        color: "#8A5300"
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.textPrimaryColor
        opacity: area.pressed ? 0.12 : 0
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: star.toggled()
    }
    ToolTip.visible: area.containsMouse && star.tooltip.length > 0
    ToolTip.text: star.tooltip
    ToolTip.delay: 600
}
