import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// A skin's own bottom bar (the plain frame's, with glass off), drawn from that skin's style:
// a floating rounded bar (at most 560 wide, centred, 16 from the sides, 4 above and 10 below)
// or a full-width one with a line along its top, one item per tab in equal shares. The item of
// index max(0, currentIndex) is selected; pressing an item asks for its index.
Item {
    id: bar

    property string skinId
    property int currentIndex: 0
    // [{"icon", "selectedIcon", "label"}]
    property var tabs: []
    property bool logsEnabled: false
    property real textScale: 1.0
    property real safeAreaBottom: 0
    readonly property var style: (Theme.revision, ShellBars.barStyle(bar.skinId, Theme.drawsDark))
    readonly property bool floating: bar.style.shape === "floating"
    readonly property int shownIndex: Math.max(bar.currentIndex, 0)
    readonly property real barHeight: Math.max(bar.style.minHeight, row.implicitHeight + 8)

    signal select(int index)

    objectName: "skinNavBar_" + bar.skinId
    implicitHeight: bar.floating
                    ? bar.style.topMargin + bar.barHeight + bar.style.bottomMargin + bar.safeAreaBottom
                    : bar.barHeight + bar.safeAreaBottom

    BoxShadows {
        anchors.fill: body
        shadows: bar.style.shadows
        radius: body.radius
    }

    Rectangle {
        id: body
        objectName: "skinNavBarBody"
        x: bar.floating ? (bar.width - width) / 2 : 0
        y: bar.floating ? bar.style.topMargin : 0
        width: bar.floating ? Math.min(bar.style.maxWidth, bar.width - 2 * bar.style.sideMargin)
                            : bar.width
        height: bar.floating ? bar.barHeight : bar.height
        radius: bar.floating ? bar.style.radius : 0
        color: bar.style.surface
        border.width: bar.floating ? bar.style.borderWidth : 0
        border.color: bar.style.border

        Rectangle {
            visible: !bar.floating && bar.style.borderWidth > 0
            width: parent.width
            height: bar.style.borderWidth
            color: bar.style.border
        }

        Row {
            id: row
            x: bar.floating ? 6 : 0
            y: 4
            width: parent.width - 2 * x
            height: bar.barHeight - 8
            readonly property real implicitHeight: 56

            Repeater {
                model: bar.tabs
                delegate: Loader {
                    id: slot
                    required property var modelData
                    required property int index
                    objectName: "navTab_" + slot.index
                    width: row.width / Math.max(1, bar.tabs.length)
                    height: row.height
                    sourceComponent: bar.style.item === "plain" ? plainItem : pillItem

                    Component {
                        id: pillItem
                        TabItemPill {
                            tab: slot.modelData
                            selected: slot.index === bar.shownIndex
                            accent: bar.style.selected
                            idleColour: bar.style.idle
                            selectedBackground: bar.style.hasSelectedTint ? bar.style.selectedTint
                                                                          : "transparent"
                            filledIcon: bar.style.filledIcon
                            radius: bar.style.itemRadius
                            textScale: bar.textScale
                            onTapped: bar.select(slot.index)
                        }
                    }
                    Component {
                        id: plainItem
                        TabItemPlain {
                            tab: slot.modelData
                            selected: slot.index === bar.shownIndex
                            selectedColour: bar.style.selected
                            idleColour: bar.style.idle
                            textScale: bar.textScale
                            onTapped: bar.select(slot.index)
                        }
                    }
                }
            }
        }
    }
}
