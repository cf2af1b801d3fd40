import QtQuick
import Vusk.UiKit

// One side of a traffic card: the arrow and the label in one row over the rate.
Column {
    id: column

    property string icon
    property color iconColor
    property string label
    property string value
    property color labelColor
    property color valueColor
    property bool alignEnd: false

    spacing: 2

    Row {
        anchors.right: column.alignEnd ? parent.right : undefined
        spacing: 4
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: column.icon
            size: 12
            color: column.iconColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, column.width - 16)
            text: column.label
            font.pixelSize: 11
            color: column.labelColor
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    Text {
        width: column.width
        horizontalAlignment: column.alignEnd ? Text.AlignRight : Text.AlignLeft
        text: column.value
        font.pixelSize: 14
        font.weight: 700
        color: column.valueColor
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
