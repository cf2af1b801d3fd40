import QtQuick

// A small pill of the aurora plan card: its colour at 14 % behind semi-bold text in that colour.
Rectangle {
    id: chip

    property color tone: "#1976D2"
    property alias text: label.text

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: 8
    color: Qt.rgba(chip.tone.r, chip.tone.g, chip.tone.b, 0.14)

    Text {
        id: label
        anchors.centerIn: parent
        color: chip.tone
        font.pixelSize: 12
        font.weight: Font.DemiBold
        maximumLineCount: 1
    }
}
