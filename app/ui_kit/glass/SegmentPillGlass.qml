import QtQuick
import Vusk.UiKit

// The selection pill's glass at `rect`: the pill's glass look faded in by t, with its shadow
// outside the capsule. Nothing at t ≤ 0; it takes no pointer input.
Item {
    id: pill

    property rect rect
    property real t: 0
    property bool dark: Theme.drawsDark

    readonly property real amount: Math.max(0, Math.min(1, t))
    readonly property var colours: (Theme.revision, SegmentedLooks.pillColours(pill.dark))
    readonly property var glassSettings: SegmentedLooks.pillGlass(pill.dark, pill.amount)

    x: rect.x
    y: rect.y
    width: rect.width
    height: rect.height
    visible: t > 0
    enabled: false

    Loader {
        anchors.fill: parent
        active: pill.visible
        sourceComponent: GlassSurfaceView {
            objectName: "pillGlassSurface"
            glassSettings: pill.glassSettings
            shadows: SegmentedLooks.pillShadows(pill.dark, pill.colours.shadow, pill.amount)
        }
    }
}
