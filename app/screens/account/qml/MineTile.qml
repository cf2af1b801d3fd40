import QtQuick
import Vusk.UiKit

// One grouped-list tile of the user centre: without a skin list style a badge with the tinted
// icon (light mode), the title, an optional value text and the chevron; under a skin list style
// the plain icon, the title, the value and the style's chevron.
Item {
    id: tile

    property string icon
    property string title
    property string valueText
    property string tint
    property string badge
    property bool dark: false
    // {style, chevronColor, chevronSize} of the page's list look.
    property var look: ({})
    signal tapped()

    readonly property bool styled: look.style !== undefined && look.style !== "none"
    readonly property bool badged: !styled && !dark && badge.length > 0

    implicitWidth: 320
    implicitHeight: Math.max(52, titleText.implicitHeight + 16)

    Rectangle {
        anchors.fill: parent
        color: (Theme.revision, Theme.textPrimaryColor)
        opacity: area.pressed ? 0.06 : 0
    }

    Rectangle {
        id: badgeBox
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        radius: (Theme.revision, Theme.remapRadius(10))
        color: tile.badged ? tile.badge : "transparent"
        KitIcon {
            anchors.centerIn: parent
            icon: tile.icon
            size: tile.badged ? 20 : 22
            // Two tints keep their hue (moved only as far as they must to read on the card);
            // the others follow the skin's tokens.
            color: (Theme.revision, !tile.styled && tile.tint.length > 0
                    ? (["#FF00897B", "#FF9C27B0", "#FF5A6478"].indexOf(tile.tint) >= 0
                       ? Theme.readableOn(tile.tint, tile.badged ? Qt.tint(Theme.cardColor, tile.badge)
                                                                 : Theme.cardColor, 3)
                       : Theme.remapColor(tile.tint))
                    : Theme.textSecondaryColor)
        }
    }

    Text {
        id: titleText
        anchors.left: badgeBox.right
        anchors.leftMargin: 12
        anchors.right: valueLabel.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: tile.title
        font.pixelSize: 15
        // A long title in a narrow window takes a second line (the tile grows to hold it).
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: (Theme.revision, Theme.textPrimaryColor)
    }

    Text {
        id: valueLabel
        objectName: "mineTileValue"
        anchors.right: chevron.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, tile.width * 0.4)
        visible: tile.valueText.length > 0
        text: tile.valueText
        font.pixelSize: 12
        elide: Text.ElideLeft
        color: (Theme.revision, Theme.textSecondaryColor)
    }

    KitIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: "chevron_right"
        size: tile.look.chevronSize !== undefined ? tile.look.chevronSize : 20
        color: tile.look.chevronColor !== undefined ? tile.look.chevronColor : "#BCC3CE"
    }

    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
}
