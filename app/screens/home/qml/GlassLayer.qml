import QtQuick
import Vusk.UiKit

// A glass layer without a backdrop of its own: one glass capsule drawn from `glassSettings`
// with its shadows (the glass refracts what lies behind it in the scope above), and whatever
// the layer holds on top. Its progress comes from a 360 ms ease-out tween toward 0, so it stays
// 0 and the renderer is told it animates; with reduced motion the tween takes no time.
Item {
    id: layer
    objectName: "glassLayer"

    // {GlassSettings fields}; a field left out keeps the value a new shape starts from.
    property var glassSettings: ({})
    // [{color, dx, dy, blur, spread}]
    property var shadows: []
    property bool reducedMotion: false
    readonly property bool animating: true
    default property alias content: contentSlot.data
    readonly property alias shape: shape

    property real progress: 0
    Behavior on progress {
        NumberAnimation {
            duration: layer.reducedMotion ? 0 : 360
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    GlassSurfaceView {
        id: shape
        objectName: "glassLayerShape"
        anchors.fill: parent
        glassSettings: layer.glassSettings
        shadows: layer.shadows
        progress: layer.progress
        animated: layer.animating
    }

    Item {
        id: contentSlot
        anchors.fill: parent
    }
}
