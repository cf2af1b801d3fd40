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
    // Whether a glass scope lies above the bar, and the quality it draws at.
    readonly property Item scope: {
        for (let p = bar.parent; p; p = p.parent)
            if (p.isGlassScope === true)
                return p;
        return null;
    }
    readonly property bool glassOn: bar.scope !== null
    readonly property string quality: bar.scope ? bar.scope.quality : "standard"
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

        GlassSegmentedControl {
            id: control
            objectName: "glassTabControl"
            anchors.horizontalCenter: parent.horizontalCenter
            width: bar.maxControlWidth > 0 ? Math.min(padded.width, bar.maxControlWidth)
                                           : padded.width
            height: padded.height
            tabs: bar.tabs
            selectedIndex: Math.max(bar.selectedIndex, 0)
            glassOn: bar.glassOn
            quality: bar.quality
            textScale: bar.textScale
            trackSurface: Component {
                GlassSurface {}
            }
            highlight: Component {
                GlassHighlight {}
            }
            onActivated: index => bar.select(index)
        }
    }
}
