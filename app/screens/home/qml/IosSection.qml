import QtQuick

// One grouped section of the ios home body: its rows on a rounded surface, 16 in from the sides.
Item {
    id: section

    property color surface: "white"
    default property alias rows: rowsColumn.data

    width: parent ? parent.width : 0
    height: visible ? rowsColumn.height : 0

    Rectangle {
        x: 16
        width: parent.width - 32
        height: rowsColumn.height
        radius: 10
        color: section.surface
        clip: true
        Column {
            id: rowsColumn
            width: parent.width
        }
    }
}
