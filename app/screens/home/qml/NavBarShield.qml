import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The shield skin's navigation bar: a compact black capsule, only as wide as its round items,
// centred above the bottom edge.
Item {
    id: bar
    objectName: "skinNavBar_shield"

    property int currentIndex: 0
    // [{"icon", "selectedIcon", "label"}]
    property var tabs: []
    property bool logsEnabled: false
    property real textScale: 1.0
    property real safeAreaBottom: 0
    readonly property var style: (Theme.revision, ShellBars.barStyle("shield", Theme.drawsDark))
    readonly property int shownIndex: Math.max(bar.currentIndex, 0)

    signal select(int index)

    implicitHeight: bar.style.topMargin + body.height + bar.style.bottomMargin + bar.safeAreaBottom

    BoxShadows {
        anchors.fill: body
        shadows: bar.style.shadows
        radius: body.radius
    }

    Rectangle {
        id: body
        objectName: "skinNavBarBody"
        x: (bar.width - width) / 2
        y: bar.style.topMargin
        width: row.width + 2 * bar.style.itemPadding
        height: 52 + 2 * bar.style.itemPadding
        radius: bar.style.radius
        color: bar.style.surface

        Row {
            id: row
            x: bar.style.itemPadding
            y: bar.style.itemPadding

            Repeater {
                model: bar.tabs
                delegate: ShieldNavItem {
                    required property var modelData
                    required property int index
                    objectName: "navTab_" + index
                    width: 52
                    height: 52
                    icon: modelData.icon ?? ""
                    selectedIcon: modelData.selectedIcon ?? ""
                    label: modelData.label ?? ""
                    selected: index === bar.shownIndex
                    onTapped: bar.select(index)
                }
            }
        }
    }
}
