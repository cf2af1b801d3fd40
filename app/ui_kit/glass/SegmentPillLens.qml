import QtQuick
import Vusk.UiKit

// The content again, clipped to the pill at `rect`, so that what lies under the glass shows
// through it; on glass a glass layer (the theme's default look faded in by t) lies over it
// inside the clip. Drawn as a layer of its own; it takes no pointer input.
Item {
    id: lens

    property rect rect
    property real t: 0
    property bool onGlass: false
    property bool dark: Theme.drawsDark
    // The content, laid out in the lens's parent's coordinates.
    property Component content

    x: rect.x
    y: rect.y
    width: rect.width
    height: rect.height
    clip: true
    enabled: false
    layer.enabled: onGlass && visible
    layer.smooth: true

    Loader {
        objectName: "lensContent"
        x: -lens.x
        y: -lens.y
        width: lens.parent ? lens.parent.width : 0
        height: lens.parent ? lens.parent.height : 0
        sourceComponent: lens.content
    }
    Loader {
        anchors.fill: parent
        active: lens.onGlass && lens.visible
        sourceComponent: GlassSurfaceView {
            objectName: "lensGlassSurface"
            glassSettings: SegmentedLooks.lensGlass(lens.dark, Math.max(0, Math.min(1, lens.t)))
        }
    }
}
