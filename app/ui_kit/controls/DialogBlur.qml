import QtQuick
import Qt5Compat.GraphicalEffects

// The page behind an open dialog, blurred; only made on a scene graph that runs shaders.
Item {
    id: root

    property Item sourceItem: null

    ShaderEffectSource {
        id: snapshot
        anchors.fill: parent
        sourceItem: root.sourceItem
        live: true
        visible: false
    }
    FastBlur {
        objectName: "dialogBlur"
        anchors.fill: parent
        source: snapshot
        radius: 24
    }
}
