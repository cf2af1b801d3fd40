import QtQuick
import Vusk.UiKit

// A section of the about page: its title above a card that holds the rows in a column.
Column {
    id: section

    property string title
    // The rows (AboutInfoRow or any other item), in order.
    default property alias rows: rowColumn.data

    spacing: 0
    width: 360

    Text {
        objectName: "aboutSectionTitle"
        x: 4
        width: section.width - 4
        bottomPadding: 8
        text: section.title
        elide: Text.ElideRight
        color: (Theme.revision, Theme.textSecondaryColor)
        font.pixelSize: 14
        font.weight: Font.DemiBold
        font.letterSpacing: 0.5
    }
    Rectangle {
        id: card
        objectName: "aboutSectionCard"
        width: section.width
        height: rowColumn.implicitHeight
        radius: (Theme.revision, Theme.remapRadius(16))
        color: (Theme.revision, Theme.cardColor)
        clip: true
        Column {
            id: rowColumn
            width: parent.width
        }
    }
}
