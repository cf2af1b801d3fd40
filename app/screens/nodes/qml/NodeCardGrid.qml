import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Nodes

// The grid of one group's nodes: `columns` columns, 8 apart, every cell exactly one card high
// (the card height follows the measured text lines), padded 16 at the sides and top and 96 at
// the foot for the page's floating buttons. It lays out lazily: only cells in view are made.
GridView {
    id: grid
    objectName: "nodeCardGrid"

    // NodeCardGridModel.
    required property QtObject gridModel
    // The cell, used as the grid's delegate: it is given the row's roles as required
    // properties (index, name, type, now, key, favorite, delay) and sizes itself to
    // `GridView.view.cardWidth` by `GridView.view.cardExtent`; the group's name, type and test
    // URL are those of `GridView.view.gridModel`.
    property Component card: grid.services ? nodeCardComponent : plainCardComponent
    // NodeCardServices: the cells are node cards; none: the grid's plain cell.
    property QtObject services: null
    // The grid's own cell: a node card with services, else a plain one.
    readonly property Component plainCard: grid.services ? nodeCardComponent : plainCardComponent

    readonly property int columnCount: Math.max(1, grid.gridModel ? grid.gridModel.columns : 1)
    readonly property real cardExtent: grid.gridModel
        ? grid.gridModel.cellExtent(bodyMedium.height, bodySmall.height, labelSmall.height) : 0
    readonly property real cardWidth: Math.max(0, cellWidth - 8)

    FontMetrics { id: bodyMedium; font.pixelSize: 14 }
    FontMetrics { id: bodySmall; font.pixelSize: 12 }
    FontMetrics { id: labelSmall; font.pixelSize: 11 }

    model: grid.gridModel
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    leftMargin: 16
    rightMargin: 8
    topMargin: 16
    bottomMargin: 96
    // A cell is the card and the gap after it; the last column's gap lies in the margin.
    cellWidth: Math.max(1, (width - 16 - 8) / columnCount)
    cellHeight: cardExtent + 8
    delegate: grid.card
    ScrollBar.vertical: KitScrollBar {
        visible: grid.contentHeight + grid.topMargin + grid.bottomMargin > grid.height
    }

    Component {
        id: nodeCardComponent
        Item {
            id: cardCell
            objectName: "nodeCell"
            required property int index
            required property string name
            required property string type
            readonly property GridView view: GridView.view

            width: cardCell.view ? cardCell.view.cardWidth : 0
            height: cardCell.view ? cardCell.view.cardExtent : 0
            NodeCard {
                anchors.fill: parent
                services: cardCell.view.services
                groupName: cardCell.view.gridModel.groupName
                groupType: cardCell.view.gridModel.groupType
                nodeName: cardCell.name
                nodeType: cardCell.type
                testUrl: cardCell.view.gridModel.testUrl
            }
        }
    }

    Component {
        id: plainCardComponent
        Rectangle {
            id: cell
            objectName: "nodeCell"
            required property int index
            required property string name
            required property string type
            required property string key
            required property bool favorite
            required property var delay

            width: GridView.view.cardWidth
            height: GridView.view.cardExtent
            radius: 14
            color: Theme.cardColor
            border.width: 1
            border.color: Theme.borderColor
            Column {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 6
                Text {
                    width: parent.width
                    text: (cell.favorite ? "★ " : "") + cell.name
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    font.weight: 600
                    color: Theme.textPrimaryColor
                }
                Text {
                    width: parent.width
                    text: cell.type
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: Theme.textSecondaryColor
                }
                Text {
                    objectName: "cellDelay"
                    width: parent.width
                    text: cell.delay === undefined || cell.delay === null ? ""
                          : (cell.delay > 0 ? cell.delay + " ms" : (cell.delay === 0 ? "…" : "—"))
                    font.pixelSize: 11
                    color: Theme.textSecondaryColor
                }
            }
        }
    }
}
