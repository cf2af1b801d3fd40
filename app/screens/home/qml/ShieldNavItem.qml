import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Home

// The round icon button of the shield skin's navigation bar: the (selected) icon at 23 in a
// 52 × 52 circle, white when selected and white at 60 % otherwise; the label is its tooltip.
GlassSegment {
    id: item

    property string icon
    property string selectedIcon
    property string label

    readonly property var look: ShieldLooks.navItem(item.selected, item.icon, item.selectedIcon)

    implicitWidth: 52
    implicitHeight: 52
    activeColor: Qt.rgba(1, 1, 1, 0.18)
    tint: Qt.rgba(1, 1, 1, 0.22)
    circle: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: item.tapped()
    ToolTip.visible: hovered && label.length > 0
    ToolTip.text: label
    ToolTip.delay: 500

    KitIcon {
        anchors.centerIn: parent
        icon: item.look.icon
        size: 23
        color: item.look.colour
    }
}
