import QtQuick
import Vusk.UiKit

// One figure of the monitor: the icon in the card's colour and the label, then the value in
// bold. `card` is a map {"key", "icon", "color", "label", "value"}.
CommonCard {
    id: stat

    property var card: ({})

    objectName: "monitorCard_" + (card.key !== undefined ? card.key : "")
    radius: 12
    implicitHeight: content.implicitHeight + 32

    Column {
        id: content
        x: 16
        y: 16
        width: stat.width - 32
        spacing: 8
        // A long label takes a second line rather than being cut in a narrow window.
        Row {
            width: parent.width
            spacing: 6
            KitIcon {
                id: glyph
                icon: stat.card.icon !== undefined ? stat.card.icon : ""
                size: 18
                // The card's colour, moved as far as it must to read on the card.
                color: (Theme.revision, Theme.readableOn(stat.card.color !== undefined
                                                         ? stat.card.color : Theme.accentColor,
                                                         Theme.cardColor, 3))
            }
            Text {
                objectName: "monitorCardLabel"
                width: parent.width - glyph.width - parent.spacing
                text: stat.card.label !== undefined ? stat.card.label : ""
                color: Theme.textSecondaryColor
                font.pixelSize: 13
                lineHeight: 18
                lineHeightMode: Text.FixedHeight
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "monitorCardValue"
            width: parent.width
            text: stat.card.value !== undefined ? stat.card.value : ""
            color: Theme.textPrimaryColor
            font.pixelSize: 18
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
    }
}
