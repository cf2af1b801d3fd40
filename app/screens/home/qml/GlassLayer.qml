import QtQuick
import Vusk.UiKit

// A glass layer without a backdrop of its own: its shadows behind the content, the settings
// handed to the glass below it, and a progress that a 360 ms ease-out tween keeps at 0 (the
// renderer is told it animates). With reduced motion the tween takes no time.
Item {
    id: layer
    objectName: "glassLayer"

    // {GlassSettings fields}: handed to the renderer as they are.
    property var glassSettings: ({})
    // [{color, dx, dy, blur, spread}]
    property var shadows: []
    property real radius: height / 2
    property bool reducedMotion: false
    readonly property bool animating: true
    default property alias content: contentSlot.data

    // The scope above (its quality and pixel ratio), or none.
    readonly property Item scope: {
        for (let p = layer.parent; p; p = p.parent)
            if (p.isGlassScope === true)
                return p;
        return null;
    }
    readonly property string quality: layer.scope ? layer.scope.quality : "standard"

    property real progress: 0
    Behavior on progress {
        NumberAnimation {
            duration: layer.reducedMotion ? 0 : 360
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    BoxShadows {
        anchors.fill: parent
        shadows: layer.shadows
        radius: layer.radius
        cutOut: true
    }

    Item {
        id: contentSlot
        anchors.fill: parent
    }
}
