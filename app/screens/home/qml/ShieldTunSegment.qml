import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The shield mode bar's TUN segment: the LAN icon and "TUN", selected while TUN is on, an
// hourglass for the icon while TUN is asked for and not yet in force (`tunWorking`); a tap asks
// for the opposite of what it shows through `segments` (a HomeModeSegmentsModel).
GlassSegment {
    id: tun

    property bool tunOn: false
    property bool tunWorking: false
    property var segments: null

    readonly property var look: (Theme.revision,
                                 ShieldLooks.tunSegment(tun.tunOn, Theme.accentColor,
                                                        Theme.onAccentColor,
                                                        Theme.textSecondaryColor))

    objectName: "shieldModeSegment_tun"
    implicitHeight: 38
    selected: look.selected
    activeColor: Theme.accentColor
    tint: look.tint
    radius: 20
    Accessible.role: Accessible.Button
    Accessible.name: "TUN"
    Accessible.checkable: true
    Accessible.checked: tunOn
    Accessible.onPressAction: tun.tapped()
    onTapped: if (tun.segments) tun.segments.tapTun(tun.tunOn)

    Row {
        anchors.centerIn: parent
        spacing: 6
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: tun.tunWorking && !tun.tunOn ? "hourglass_top_outlined" : "lan_outlined"
            size: 16
            color: tun.look.content
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "TUN"
            font.pixelSize: 14  // 13.5 rounded: pixel sizes are whole
            font.weight: 600
            color: tun.look.content
        }
    }
}
