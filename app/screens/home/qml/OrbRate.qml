import QtQuick

// One rate of the orb shell's top row: the label over the rate, at the start or the end.
Column {
    id: rate

    property string label
    property string value
    property color labelColour
    property color valueColour
    property bool alignEnd: false

    spacing: 2

    Text {
        width: rate.width
        horizontalAlignment: rate.alignEnd ? Text.AlignRight : Text.AlignLeft
        text: rate.label
        color: rate.labelColour
        font.pixelSize: 12
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Text {
        width: rate.width
        horizontalAlignment: rate.alignEnd ? Text.AlignRight : Text.AlignLeft
        text: rate.value
        color: rate.valueColour
        font.pixelSize: 14
        font.weight: 600
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
