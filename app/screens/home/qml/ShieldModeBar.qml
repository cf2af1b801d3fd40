import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The shield skin's outbound-mode bar: Rule, Global and TUN on a translucent badge. `mode` is
// the current mode's name ("rule", "global", "direct"; direct marks neither); a tap on Rule or
// Global emits `select` with that mode, also when it is the current one. The TUN segment shows
// `tunOn` and hands its tap to `segments`.
Item {
    id: bar

    property string mode: "rule"
    property bool tunOn: false
    property bool tunWorking: false
    property var segments: null

    signal select(string mode)

    implicitWidth: 330
    implicitHeight: 38 + 8

    GlassBadgeDecoration {
        anchors.fill: parent
        radius: 24
    }

    Row {
        id: row
        anchors.fill: parent
        anchors.margins: 4

        Repeater {
            model: ["rule", "global"]
            GlassSegment {
                id: seg
                required property string modelData
                readonly property var look: (Theme.revision,
                                             ShieldLooks.modeSegment(bar.mode, modelData,
                                                                     Theme.accentColor,
                                                                     Theme.onAccentColor,
                                                                     Theme.textSecondaryColor))
                objectName: "shieldModeSegment_" + modelData
                width: row.width / 3
                height: 38
                selected: look.selected
                activeColor: Theme.accentColor
                tint: look.tint
                radius: 20
                Accessible.role: Accessible.Button
                Accessible.name: look.label
                Accessible.checkable: true
                Accessible.checked: look.selected
                Accessible.onPressAction: seg.tapped()
                onTapped: bar.select(modelData)

                Row {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, seg.width - 8)
                    spacing: 6
                    KitIcon {
                        id: modeIcon
                        anchors.verticalCenter: parent.verticalCenter
                        icon: seg.look.icon
                        size: 16
                        color: seg.look.content
                    }
                    Text {
                        readonly property real room: seg.width - 8 - modeIcon.width - 6
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, room)
                        text: seg.look.label
                        // 13.5 rounded (pixel sizes are whole); a long mode name in a narrow
                        // window takes the whole size that fits its third of the bar, down to
                        // the smallest readable one.
                        font.pixelSize: Math.max(HomeShells.smallestText,
                                                 Math.min(14, Math.floor(
                                                     14 * room / Math.max(1, fullSize.advanceWidth))))
                        font.weight: 600
                        color: seg.look.content
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        TextMetrics {
                            id: fullSize
                            font.pixelSize: 14
                            font.weight: 600
                            text: seg.look.label
                        }
                    }
                }
            }
        }
        ShieldTunSegment {
            width: row.width / 3
            height: 38
            tunOn: bar.tunOn
            tunWorking: bar.tunWorking
            segments: bar.segments
        }
    }
}
