import QtQuick
import Vusk.UiKit

// The delay row of a grid card, one line high: the delay text in fixed colours (green to 599,
// amber from 600, red for failures) that re-tests on a tap, a bolt button before the first
// test, or a spinner while one runs.
Item {
    id: button

    required property QtObject model
    // The small label style's line height.
    property real lineHeight: 16
    // The colour of the bolt and the spinner (the card's text colour).
    property color ink: Theme.textSecondaryColor

    objectName: "nodeDelayButton"
    implicitWidth: button.model.delayState === "value" ? valueText.implicitWidth : lineHeight
    implicitHeight: lineHeight

    Text {
        id: valueText
        objectName: "nodeDelayText"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, button.width)
        visible: button.model.delayState === "value"
        text: button.model.delayText
        // On the selected card's pale fill the delay's hue goes deep enough to be read.
        // On the card's own fill the hue moves as far as it must to read.
        color: button.model.selected
               ? Qt.darker(button.model.cardDelayColor, 2.6)
               : (Theme.revision, Theme.readableOn(button.model.cardDelayColor, Theme.cardColor))
        elide: Text.ElideRight
        font.pixelSize: 11
        font.weight: Font.Medium
        MouseArea {
            anchors.fill: parent
            enabled: valueText.visible
            onClicked: button.model.testDelay()
        }
    }
    Item {
        width: button.lineHeight
        height: button.lineHeight
        visible: button.model.delayState !== "value"

        KitIcon {
            objectName: "nodeDelayIdle"
            anchors.centerIn: parent
            visible: button.model.delayState === "none"
            icon: "bolt"
            size: button.lineHeight
            color: button.ink
            MouseArea {
                anchors.fill: parent
                onClicked: button.model.testDelay()
            }
        }
        NodeDelaySpinner {
            objectName: "nodeDelayRunning"
            anchors.fill: parent
            running: button.model.delayState === "running"
            stroke: 2
            color: button.ink
        }
    }
}
