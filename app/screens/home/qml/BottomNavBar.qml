import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Home

// The classic skin's bottom bar: one destination per tab, the selected one marked by an
// indicator behind its icon and by the accent (the plan-tag accent in the light look).
Item {
    id: bar
    objectName: "bottomNavBar"

    property int currentIndex: 0
    property bool logsEnabled: false
    property real textScale: 1.0
    property real safeAreaBottom: 0
    // The classic bar builds its tabs itself.
    readonly property var destinations: (Theme.revision, ShellBars.tabs(bar.logsEnabled))
    readonly property var style: (Theme.revision, ShellBars.barStyle("classic", Theme.drawsDark))
    readonly property int shownIndex: Math.max(bar.currentIndex, 0)

    signal select(int index)

    implicitHeight: 72 + bar.safeAreaBottom

    Rectangle {
        anchors.fill: parent
        color: bar.style.surface
    }
    Rectangle {
        width: parent.width
        height: 1
        color: bar.style.border
    }

    Row {
        id: row
        y: 1
        width: parent.width
        height: 71

        Repeater {
            model: bar.destinations
            delegate: Item {
                id: destination
                required property var modelData
                required property int index
                readonly property bool selected: destination.index === bar.shownIndex
                readonly property color colour: destination.selected ? bar.style.selected
                                                                     : bar.style.idle
                readonly property bool showsTooltip: label.truncated && hover.hovered
                objectName: "navTab_" + destination.index
                width: row.width / Math.max(1, bar.destinations.length)
                height: row.height

                Accessible.role: Accessible.Button
                Accessible.name: destination.modelData.label
                Accessible.checkable: true
                Accessible.checked: destination.selected
                Accessible.onPressAction: bar.select(destination.index)

                Rectangle {
                    objectName: "navIndicator"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 10
                    width: 56
                    height: 30
                    radius: 15
                    color: bar.style.hasIndicator ? bar.style.indicator
                                                  : Qt.rgba(bar.style.selected.r, bar.style.selected.g,
                                                            bar.style.selected.b, 0.12)
                    opacity: destination.selected ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 200 } }
                }
                KitIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 14
                    icon: destination.selected && destination.modelData.selectedIcon
                          ? destination.modelData.selectedIcon : destination.modelData.icon
                    size: 22
                    color: destination.colour
                }
                Text {
                    id: label
                    objectName: "navTabLabel"
                    // One line that ends in an ellipsis when the share is too narrow; the whole
                    // label is the destination's tooltip and accessible name.
                    property bool mayElide: true
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 44
                    width: parent.width - 8
                    horizontalAlignment: Text.AlignHCenter
                    text: destination.modelData.label
                    color: destination.colour
                    font.pixelSize: 11 * Math.min(1.1, bar.textScale)
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                HoverHandler {
                    id: hover
                }
                TapHandler {
                    onTapped: bar.select(destination.index)
                }

                ToolTip.visible: destination.showsTooltip
                ToolTip.text: destination.modelData.label
                ToolTip.delay: 500
            }
        }
    }
}
