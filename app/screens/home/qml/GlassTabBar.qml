import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The floating glass tab bar: h + 8 + d high (h = 10 t + 52 the control, d the bottom space),
// padded 21 at the sides, 8 on top and d below; the segmented control sits centred in it,
// at most 86 per tab and 16 wide with fewer than five tabs.
Item {
    id: bar
    objectName: "glassTabBar"

    // [{"icon", "selectedIcon", "label"}]
    property var tabs: []
    property int selectedIndex: 0
    property bool glassOn: true
    property real textScale: 1.0
    property real safeAreaBottom: 0
    readonly property real controlHeight: ShellBars.controlHeight(bar.textScale)
    readonly property real bottomSpace: ShellBars.bottomSpace(bar.safeAreaBottom)
    readonly property real maxControlWidth: ShellBars.controlMaxWidth(bar.tabs.length)

    signal select(int index)

    implicitHeight: bar.controlHeight + 8 + bar.bottomSpace

    Item {
        id: padded
        x: 21
        y: 8
        width: bar.width - 42
        height: bar.controlHeight

        GlassSurface {
            id: control
            objectName: "glassTabControl"
            anchors.horizontalCenter: parent.horizontalCenter
            width: bar.maxControlWidth > 0 ? Math.min(padded.width, bar.maxControlWidth)
                                           : padded.width
            height: padded.height
            glassOn: bar.glassOn

            Rectangle {
                anchors.fill: parent
                anchors.margins: 4
                radius: height / 2
                color: bar.glassOn ? "transparent"
                                   : (Theme.revision, Theme.drawsDark ? Theme.surfaceVariantColor
                                                                      : Theme.cardColor)
            }

            Row {
                id: row
                x: 4
                y: 4
                width: control.width - 8
                height: control.height - 8

                Repeater {
                    model: bar.tabs
                    delegate: TabItemPill {
                        required property var modelData
                        required property int index
                        objectName: "navTab_" + index
                        width: row.width / Math.max(1, bar.tabs.length)
                        height: row.height
                        tab: modelData
                        selected: index === Math.max(bar.selectedIndex, 0)
                        accent: (Theme.revision, Theme.accentColor)
                        idleColour: (Theme.revision, Theme.textSecondaryColor)
                        selectedBackground: Qt.rgba(accent.r, accent.g, accent.b, 0.14)
                        radius: height / 2
                        textScale: bar.textScale
                        onTapped: bar.select(index)
                    }
                }
            }
        }
    }
}
