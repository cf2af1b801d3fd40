import QtQuick
import Vusk.UiKit

// The content again, clipped to the pill at `rect`, so that what lies under the glass shows
// through it; on glass the theme's default glass look (faded in by t) lies under it inside the
// clip. A glass shape refracts its host's backdrop, not the content drawn beside it: laid over
// the content it would hide it, so the content is drawn on top of it. The clip needs no layer
// of its own (a layer here drew nothing of the content on the software scene graph). It takes
// no pointer input.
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

    Loader {
        anchors.fill: parent
        active: lens.onGlass && lens.visible
        sourceComponent: GlassSurfaceView {
            objectName: "lensGlassSurface"
            glassSettings: SegmentedLooks.lensGlass(lens.dark, Math.max(0, Math.min(1, lens.t)))
        }
    }
    Loader {
        objectName: "lensContent"
        x: -lens.x
        y: -lens.y
        width: lens.parent ? lens.parent.width : 0
        height: lens.parent ? lens.parent.height : 0
        sourceComponent: lens.content
    }
}
