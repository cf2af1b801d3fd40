import QtQuick
import Vusk.UiKit

// The current download and upload rates in a rounded pill; shown only while connected, and
// keeping its size when hidden so that nothing below it moves.
Item {
    id: pill
    objectName: "trafficSpeedPill"

    // HomePageModel: connected, downRate, upRate.
    required property QtObject model

    readonly property bool dark: Theme.drawsDark
    readonly property color textColour: dark ? "#FFFFFF" : "#2A2550"
    readonly property color startColour: Theme.skinActive ? Theme.cardColor
        : (dark ? Styling.accentTint(Theme.accentColor, Qt.rgba(0x29 / 255, 0xC9 / 255, 0xF2 / 255, 51 / 255), 51)
                : "#F1F4FA")
    readonly property color endColour: Theme.skinActive ? Theme.cardColor
        : (dark ? Qt.rgba(0x7C / 255, 0x5C / 255, 0xFF / 255, 0.2) : "#FFFFFF")

    // The arrows are muted, yet as graphics they reach 3:1 where the pill lies over the home
    // backdrop's brighter glow.
    readonly property real arrowOpacity: 0.7

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 14
    opacity: model.connected ? 1 : 0
    enabled: model.connected

    Rectangle {
        anchors.fill: parent
        radius: Theme.remapRadius(20)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: pill.startColour }
            GradientStop { position: 1; color: pill.endColour }
        }
    }
    Row {
        id: row
        anchors.centerIn: parent
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: "arrow_downward_rounded"
            size: 13
            color: pill.textColour
            opacity: pill.arrowOpacity
        }
        Item { width: 4; height: 1 }
        Text {
            objectName: "downRate"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.model.downRate
            color: pill.textColour
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Item { width: 12; height: 1 }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 12
            color: pill.textColour
            opacity: 0.2
        }
        Item { width: 12; height: 1 }
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: "arrow_upward_rounded"
            size: 13
            color: pill.textColour
            opacity: pill.arrowOpacity
        }
        Item { width: 4; height: 1 }
        Text {
            objectName: "upRate"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.model.upRate
            color: pill.textColour
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
}
