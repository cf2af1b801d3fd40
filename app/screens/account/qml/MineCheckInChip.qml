import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The daily check-in chip: a gift icon and "Daily Check-in" while it may be used, a ticked
// circle once done today, a ring while it runs; the hint on hover or long press. Where the
// label does not fit whole the chip shows its icon alone rather than a few cut letters.
Item {
    id: chip

    // CheckInEntryModel, or null (no chip).
    property QtObject entry: null
    property string label
    property string hint
    // The widest the chip may grow; its label shows only when it fits within that whole.
    property real maxWidth: 1000
    signal tapped()

    readonly property bool shownChip: entry !== null && entry.enabled
    readonly property color tone: (Theme.revision, entry && entry.canCheckIn
                                   ? Theme.accentColor : Theme.textSecondaryColor)

    visible: shownChip
    implicitWidth: shownChip ? row.implicitWidth + 12 : 0
    implicitHeight: shownChip ? 28 : 0

    Rectangle {
        anchors.fill: parent
        radius: (Theme.revision, Theme.remapRadius(8))
        color: area.containsMouse ? Qt.rgba(chip.tone.r, chip.tone.g, chip.tone.b, 0.10) : "transparent"
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        KitProgressRing {
            visible: chip.entry !== null && chip.entry.busy
            width: 16
            height: 16
            stroke: 2
            color: (Theme.revision, Theme.accentColor)
            anchors.verticalCenter: parent.verticalCenter
        }
        KitIcon {
            objectName: "checkInIcon"
            visible: !(chip.entry !== null && chip.entry.busy)
            anchors.verticalCenter: parent.verticalCenter
            icon: chip.entry && chip.entry.checkedToday ? "check_circle" : "card_giftcard"
            size: 16
            color: chip.tone
        }
        Text {
            objectName: "checkInLabel"
            visible: chip.entry !== null && !chip.entry.checkedToday && !chip.entry.busy
                     && Math.ceil(implicitWidth) <= chip.maxWidth - 12 - 16 - 4
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: chip.tone
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: chip.entry && chip.entry.canCheckIn ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: chip.tapped()
        onPressAndHold: tip.visible = true
    }

    ToolTip {
        id: tip
        visible: area.containsMouse && chip.hint.length > 0
        text: chip.hint
        delay: 400
    }
}
