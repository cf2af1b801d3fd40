import QtQuick
import Vusk.UiKit

// A grouped section in the active icon style: the header (or a gap when there is none), then a
// card of the rows with a hairline indented 16 px before every row but the first.
Column {
    id: card

    property string header
    property list<Component> rows
    // Or rows made from data: `rowDelegate` once for each entry of `rowData`, the entry given to
    // the row as its `modelData`. A row of no height gets no hairline.
    property var rowData: []
    property Component rowDelegate: null
    property bool dark: Theme.drawsDark

    readonly property string styleName: (Theme.revision, Controls.iconStyle())
    readonly property var frame: (Theme.revision, Theme.sectionFrame(styleName === "none" ? "system" : styleName, dark))
    readonly property var palette: (Theme.revision, Controls.menuTile(false, dark))

    width: 360

    Item {
        width: card.width
        height: card.header.length > 0 ? headerView.implicitHeight : Controls.sectionGap()
        SectionHeader {
            id: headerView
            visible: card.header.length > 0
            x: 16
            width: parent.width - 32
            title: card.header
            dark: card.dark
        }
    }
    Rectangle {
        objectName: "sectionCardSurface"
        x: card.frame.inset !== undefined ? card.frame.inset : 16
        width: card.width - 2 * x
        height: rowsColumn.implicitHeight
        radius: card.frame.radius !== undefined ? card.frame.radius : 12
        color: card.frame.fill !== undefined ? card.frame.fill : Theme.cardColor
        clip: true
        Column {
            id: rowsColumn
            width: parent.width
            Repeater {
                model: card.rowDelegate ? card.rowData : card.rows
                Column {
                    id: rowSlot
                    required property var modelData
                    required property int index
                    property Item madeRow: null
                    readonly property Item rowItem: card.rowDelegate ? madeRow : loadedRow.item
                    width: rowsColumn.width
                    Rectangle {
                        objectName: "sectionHairline"
                        visible: rowSlot.index > 0 && rowSlot.rowItem !== null
                                 && rowSlot.rowItem.height > 0
                        x: 16
                        width: parent.width - 16
                        height: 0.5
                        color: (Theme.revision, Theme.borderColor)
                    }
                    Loader {
                        id: loadedRow
                        active: !card.rowDelegate
                        width: parent.width
                        sourceComponent: card.rowDelegate ? null : rowSlot.modelData
                    }
                    // A row made from data gets its entry as its modelData when it is made.
                    Component.onCompleted: {
                        if (card.rowDelegate)
                            madeRow = card.rowDelegate.createObject(rowSlot, { modelData: rowSlot.modelData });
                    }
                }
            }
        }
    }
}
