import QtQuick
import Vusk.UiKit

// The selection pill's glass at `rect`: the pill's glass look faded in by t, with its shadow
// outside the capsule. Nothing at t ≤ 0; it takes no pointer input.
Item {
    id: pill

    property rect rect
    property real t: 0
    property bool dark: Theme.drawsDark
    // The glass shape drawn with `glassSettings` (a map of the settings record's fields); its
    // root fills this item. None: only the shadow.
    property Component shape: null

    readonly property real amount: Math.max(0, Math.min(1, t))
    readonly property var colours: (Theme.revision, SegmentedLooks.pillColours(pill.dark))
    readonly property var glassSettings: SegmentedLooks.pillGlass(pill.dark, pill.amount)

    x: rect.x
    y: rect.y
    width: rect.width
    height: rect.height
    visible: t > 0
    enabled: false

    BoxShadows {
        anchors.fill: parent
        shadows: pill.visible ? SegmentedLooks.pillShadows(pill.dark, pill.colours.shadow,
                                                            pill.amount) : []
        radius: Math.min(pill.width, pill.height) / 2
        cutOut: true
    }
    Loader {
        id: shapeLoader
        anchors.fill: parent
        active: pill.visible && pill.shape !== null
        sourceComponent: pill.shape
    }
    Binding {
        target: shapeLoader.item
        property: "glassSettings"
        value: pill.glassSettings
        when: shapeLoader.item !== null
    }
}
