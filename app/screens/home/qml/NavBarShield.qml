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

    // The round icon button of one tab (white when selected, white at 60 % otherwise).
    component RoundNavItem: Item {
        id: round
        property var item: ({})
        property bool selected: false
        signal tapped()
        width: 52
        height: 52
        Accessible.role: Accessible.Button
        Accessible.name: round.item.label ?? ""
        Accessible.checkable: true
        Accessible.checked: round.selected
        Accessible.onPressAction: round.tapped()
        Rectangle {
            anchors.fill: parent
            radius: 26
            color: round.selected ? Qt.rgba(1, 1, 1, 0.18) : "transparent"
            Behavior on color { ColorAnimation { duration: 180 } }
        }
        KitIcon {
            anchors.centerIn: parent
            icon: round.selected && round.item.selectedIcon ? round.item.selectedIcon
                                                            : (round.item.icon ?? "")
            size: 23
            color: round.selected ? "#FFFFFF" : Qt.rgba(1, 1, 1, 0.6)
        }
        TapHandler {
            onTapped: round.tapped()
        }
    }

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
                delegate: RoundNavItem {
                    required property var modelData
                    required property int index
                    objectName: "navTab_" + index
                    item: modelData
                    selected: index === bar.shownIndex
                    onTapped: bar.select(index)
                }
            }
        }
    }
}
