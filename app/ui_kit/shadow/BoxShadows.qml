import QtQuick
import Vusk.UiKit

// A box's list of shadows, painted in list order behind whatever is placed over the same
// rectangle. Each entry is {color, dx, dy, blur, spread} (dx, dy: the offset); a missing
// number is 0.
Item {
    id: root

    property var shadows: []
    property real radius: 0
    property bool cutOut: false

    Repeater {
        model: root.shadows
        ShadowBox {
            required property var modelData
            anchors.fill: parent
            color: modelData.color ?? "transparent"
            offsetX: modelData.dx ?? 0
            offsetY: modelData.dy ?? 0
            blur: modelData.blur ?? 0
            spread: modelData.spread ?? 0
            radius: root.radius
            cutOut: root.cutOut
        }
    }
}
