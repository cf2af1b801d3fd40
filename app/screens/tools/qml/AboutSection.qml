import QtQuick
import Vusk.UiKit

// A titled card of the about page's rows (maps {"icon", "label", "value", "lines"}).
Column {
    id: section

    property string title
    property var rows: []
    property real labelWidth: 128

    spacing: 8

    Text {
        x: 4
        width: section.width - 8
        text: section.title
        color: Theme.textSecondaryColor
        font.pixelSize: 13
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
    Rectangle {
        width: section.width
        height: rowsColumn.implicitHeight
        radius: Theme.remapRadius(12)
        color: Theme.cardColor
        border.width: 1
        border.color: Theme.borderColor
        clip: true
        Column {
            id: rowsColumn
            width: parent.width
            Repeater {
                model: section.rows
                Column {
                    required property var modelData
                    required property int index
                    width: rowsColumn.width
                    Rectangle {
                        visible: index > 0
                        x: 16
                        width: parent.width - 16
                        height: 1
                        color: Theme.dividerColor
                    }
                    AboutInfoRow {
                        width: parent.width
                        icon: modelData.icon
                        label: modelData.label
                        value: modelData.value
                        lines: modelData.lines
                        labelWidth: section.labelWidth
                    }
                }
            }
        }
    }
}
