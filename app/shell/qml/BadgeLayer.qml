import QtQuick

// The badge layer: while the build is a pre-release, a "PRE" ribbon across the top-end corner
// over the screen; otherwise the screen alone.
Item {
    id: badge

    required property bool preRelease
    default property alias content: screenSlot.data

    Item {
        id: screenSlot
        objectName: "screenSlot"
        anchors.fill: parent
    }

    Item {
        objectName: "ribbon"
        visible: badge.preRelease
        anchors.top: parent.top
        anchors.right: parent.right
        width: 56
        height: 56
        clip: true

        Rectangle {
            // Centred on the corner's diagonal, 20 in from the top end.
            width: 80
            height: 16
            x: -2
            y: 10
            rotation: 45
            color: Qt.rgba(0xB7 / 255, 0x1C / 255, 0x1C / 255, 0.63)

            // A soft black shadow under the text.
            Text {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: 1
                text: "PRE"
                color: Qt.rgba(0, 0, 0, 0.5)
                font.pixelSize: 10
                scale: 1.02
                font.weight: Font.Black
            }
            Text {
                objectName: "ribbonText"
                anchors.centerIn: parent
                text: "PRE"
                color: "white"
                font.pixelSize: 10
                scale: 1.02
                font.weight: Font.Black
            }
        }
    }
}
