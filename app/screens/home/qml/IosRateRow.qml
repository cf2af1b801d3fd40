import QtQuick
import Vusk.UiKit

// A rate row of the ios home body: the arrow on its coloured tile, the title and the rate.
Item {
    id: row

    property string icon
    property color tile
    property string title
    property string value
    property color titleColour
    property color valueColour

    height: 44

    ColorIconTile {
        id: glyph
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: row.icon
        colour: row.tile
    }
    Text {
        anchors.left: glyph.right
        anchors.leftMargin: 12
        anchors.right: rate.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        font.pixelSize: 17
        color: row.titleColour
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Text {
        id: rate
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: row.value
        font.pixelSize: 17
        color: row.valueColour
    }
}
