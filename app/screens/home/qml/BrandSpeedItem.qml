import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// One rate of the brand shell's speeds row: the arrow on a 34 px disc in its colour, and the
// rate over its label.
Item {
    id: item

    property string icon
    property color colour
    property string label
    property string value
    property color textColour

    implicitHeight: 36

    Row {
        anchors.centerIn: parent
        spacing: 10
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            radius: 17
            color: item.colour
            KitIcon {
                anchors.centerIn: parent
                icon: item.icon
                size: 18
                color: HomeShells.foregroundFor(item.colour)
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                width: Math.min(implicitWidth, item.width - 50)
                text: item.value
                color: item.textColour
                font.pixelSize: 15
                font.weight: 700
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                width: Math.min(implicitWidth, item.width - 50)
                text: item.label
                color: ConnectLooks.at(item.textColour, 0.7)
                font.pixelSize: 11
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
