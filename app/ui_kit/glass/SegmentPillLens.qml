import QtQuick
import Vusk.UiKit

// The content again, clipped to the pill at `rect`, so that it reads through the glass; on glass
// a glass layer (the theme's default look faded in by t) lies inside the clip with the content
// drawn on it (a glass shape captures only what lies behind the control, so laid over the
// content it would hide it). At t ≤ 0 the layer is not drawn at all: faded out, it would show
// the page behind the control unblurred inside the pill, over the track that hides it
// elsewhere. It takes no pointer input.
Item {
    id: lens

    property rect rect
    property real t: 0
    property bool onGlass: false
    property bool dark: Theme.drawsDark
    // The content, laid out in the lens's parent's coordinates.
    property Component content
    // The pill's cut of the content; the labels around the pill draw the rest of it.
    property bool cutCopy: true

    x: rect.x
    y: rect.y
    width: rect.width
    height: rect.height
    clip: true
    enabled: false

    Loader {
        anchors.fill: parent
        active: lens.onGlass && lens.visible && lens.t > 0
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
