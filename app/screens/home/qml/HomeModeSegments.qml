import QtQuick
import Vusk.UiKit

// One rounded bar of three equal segments: Rule, Global and TUN. The mode segments follow
// `binding` (an OutboundModeBinding: the mode in force and its change); the TUN segment shows
// `tunOn` (the shown TUN state), `tunWorking` (asked for, not yet in force: its switch stands
// half-way on an accent track) and hands its tap to `segments` (a HomeModeSegmentsModel).
Item {
    id: bar

    required property QtObject binding
    property bool tunOn: false
    property bool tunWorking: false
    property QtObject segments: null

    readonly property bool dark: Theme.drawsDark
    readonly property color accent: {
        Theme.revision;
        return Styling.accentColorOf(bar);
    }
    // The scope's ink, or the skin's text that reads where it would not on the accent.
    readonly property color inkOnAccent: {
        Theme.revision;
        return Styling.inkOn(bar.accent, Styling.onAccentColorOf(bar), true);
    }
    readonly property real radius: {
        Theme.revision;
        return Math.min(Styling.radiusLargeOr18(), 16);
    }
    readonly property var gradient: {
        Theme.revision;
        return Styling.cardGradient(dark, accent);
    }

    implicitWidth: 280
    implicitHeight: 36 + 2 * 4 + 2
    width: Math.min(280, parent ? parent.width : 280)

    LinearGradientBox {
        anchors.fill: parent
        cornerRadius: bar.radius
        start: bar.gradient.diagonal ? Qt.point(0, 0) : Qt.point(0, 0.5)
        end: bar.gradient.diagonal ? Qt.point(1, 1) : Qt.point(1, 0.5)
        stops: [{ position: 0, color: bar.gradient.from }, { position: 1, color: bar.gradient.to }]
    }
    Rectangle {
        anchors.fill: parent
        radius: bar.radius
        color: "transparent"
        border.width: 1
        border.color: Theme.skinActive ? Theme.dividerColor
                                       : Qt.rgba(bar.accent.r, bar.accent.g, bar.accent.b,
                                                 bar.dark ? 0.30 : 0.22)
    }

    Row {
        id: row
        anchors.fill: parent
        anchors.margins: 5
        readonly property real segmentWidth: width / 3

        Repeater {
            model: bar.binding.modes
            delegate: segment
        }
        Repeater {
            model: [{ mode: "tun", label: "TUN" }]
            delegate: segment
        }
    }

    Component {
        id: segment
        Rectangle {
            id: seg
            required property var modelData
            readonly property bool isTun: modelData.mode === "tun"
            readonly property bool on: isTun ? bar.tunOn : bar.binding.mode === modelData.mode
            readonly property bool working: isTun && bar.tunWorking && !on

            objectName: "homeModeSegment_" + modelData.mode
            width: row.segmentWidth
            height: Math.max(36, row.height)
            radius: bar.radius - 5
            color: on ? bar.accent : "transparent"
            Behavior on color { ColorAnimation { duration: 180 } }

            Accessible.role: isTun ? Accessible.CheckBox : Accessible.Button
            Accessible.name: modelData.label
            Accessible.checkable: true
            Accessible.checked: on

            Row {
                anchors.centerIn: parent
                width: Math.min(implicitWidth, seg.width - 12)
                spacing: 2
                Text {
                    objectName: "label"
                    width: Math.min(implicitWidth, seg.width - 12 - (tunSwitch.visible ? tunSwitch.width + 2 : 0))
                    anchors.verticalCenter: parent.verticalCenter
                    text: seg.modelData.label
                    font.pixelSize: 14
                    font.weight: seg.on ? 700 : 500
                    color: seg.on ? bar.inkOnAccent : Theme.textPrimaryColor
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 9
                }
                // Mirrors the state at 80 % of a switch's size; the segment takes the taps.
                Rectangle {
                    id: tunSwitch
                    objectName: "tunSwitch"
                    readonly property bool checked: seg.on
                    visible: seg.isTun
                    anchors.verticalCenter: parent.verticalCenter
                    width: (seg.isTun) ? 36 * 0.8 : 0
                    height: 20 * 0.8
                    radius: height / 2
                    color: checked ? Qt.rgba(bar.inkOnAccent.r, bar.inkOnAccent.g, bar.inkOnAccent.b, 0.9)
                                   : seg.working ? Qt.rgba(bar.accent.r, bar.accent.g, bar.accent.b, 0.55)
                                   : Qt.rgba(Theme.textSecondaryColor.r, Theme.textSecondaryColor.g,
                                             Theme.textSecondaryColor.b, 0.35)
                    Rectangle {
                        width: parent.height - 4
                        height: width
                        radius: width / 2
                        y: 2
                        x: tunSwitch.checked ? parent.width - width - 2
                                             : seg.working ? (parent.width - width) / 2 : 2
                        color: tunSwitch.checked ? bar.accent : "white"
                        Behavior on x { NumberAnimation { duration: 180 } }
                    }
                }
            }

            Rectangle {
                id: ripple
                anchors.fill: parent
                radius: parent.radius
                color: seg.on ? bar.inkOnAccent : bar.accent
                opacity: tap.pressed ? 0.28 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }

            MouseArea {
                id: tap
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (seg.isTun) {
                        if (bar.segments)
                            bar.segments.tapTun(bar.tunOn);
                    } else {
                        bar.binding.change(seg.modelData.mode);
                    }
                }
            }
        }
    }
}
