import QtQuick
import Vusk.UiKit

// The delay chip of a node tile: a bolt before the first test, a small spinner while one runs,
// else a dot and the delay text in the state colour (accent below 300, warning below 800,
// danger above and for failures), moved as far as the small text needs on the chip's tint over
// `surface`. A tap tests the node again.
Rectangle {
    id: chip

    required property QtObject model
    // What the chip lies on.
    property color surface: (Theme.revision, Theme.cardColor)

    readonly property color toneColor: {
        Theme.revision;
        switch (chip.model.chipTone) {
        case "accent": return Theme.accentColor;
        case "warning": return Theme.warningColor;
        case "danger": return Theme.dangerColor;
        }
        return Theme.textSecondaryColor;
    }

    objectName: "nodeDelayChip"
    implicitWidth: Math.max(34, content.implicitWidth + 18)
    implicitHeight: 26
    radius: height / 2
    readonly property color ink: (Theme.revision, Theme.readableOn(chip.toneColor,
                                                                   Qt.tint(chip.surface, chip.color),
                                                                   4.6))
    color: Qt.rgba(toneColor.r, toneColor.g, toneColor.b, 0.14)

    Item {
        id: content
        anchors.centerIn: parent
        implicitWidth: chip.model.delayState === "value" ? valueRow.implicitWidth
                       : chip.model.delayState === "running" ? 12 : 14
        implicitHeight: 14
        width: implicitWidth
        height: implicitHeight

        KitIcon {
            objectName: "nodeDelayIdle"
            anchors.centerIn: parent
            visible: chip.model.delayState === "none"
            icon: "bolt"
            size: 14
            color: Theme.textSecondaryColor
        }
        NodeDelaySpinner {
            objectName: "nodeDelayRunning"
            anchors.centerIn: parent
            running: chip.model.delayState === "running"
            stroke: 1.6
            color: Theme.textSecondaryColor
        }
        Row {
            id: valueRow
            anchors.centerIn: parent
            visible: chip.model.delayState === "value"
            spacing: 5
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 5
                height: 5
                radius: 2.5
                color: chip.toneColor
            }
            Text {
                objectName: "nodeDelayText"
                anchors.verticalCenter: parent.verticalCenter
                text: chip.model.delayText
                color: chip.ink
                font.pixelSize: 12
                font.weight: Font.Bold
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: chip.model.testDelay()
    }
}
