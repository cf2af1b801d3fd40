import QtQuick
import Vusk.UiKit

// The selection pill's tint: a stadium at `rect`. On glass it fades out as the pill turns to
// glass (t → 1); off glass it is the deeper surface with the highlight blended in by t.
Rectangle {
    id: tint

    property rect rect
    property real t: 0
    property bool onGlass: false
    property bool dark: Theme.drawsDark

    readonly property var colours: (Theme.revision, SegmentedLooks.pillColours(tint.dark))

    x: rect.x
    y: rect.y
    width: rect.width
    height: rect.height
    radius: Math.min(width, height) / 2
    color: SegmentedLooks.tintFill(colours.base, onGlass, colours.deeperSurface,
                                   colours.highlight, t)
}
