import QtQuick
import Vusk.UiKit

// One rate of the plain shell's status hero: the arrow, and the rate over its label.
Row {
    id: rate

    property string icon
    property string label
    property string value
    property color valueColour
    property color mutedColour

    spacing: 6

    KitIcon {
        anchors.verticalCenter: parent.verticalCenter
        icon: rate.icon
        size: 18
        color: rate.mutedColour
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: rate.width - 24
        Text {
            width: parent.width
            text: rate.value
            color: rate.valueColour
            font.pixelSize: 18
            font.weight: 600
            lineHeight: 1.3
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            text: rate.label
            color: rate.mutedColour
            font.pixelSize: 12
            lineHeight: 1.3
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
