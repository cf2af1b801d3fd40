import QtQuick

// The selection pill's capsule mask over a layer: keeps what lies inside the capsule, or with
// `invert` 1 what lies outside it. `pill` is in the box's coordinates, the layer reaches
// `margin` beyond the box on every side.
ShaderEffect {
    property rect pill
    property real margin: 0
    property real invert: 0
    readonly property vector4d pillBounds: Qt.vector4d(pill.x + margin, pill.y + margin,
                                                       pill.x + pill.width + margin,
                                                       pill.y + pill.height + margin)
    readonly property size layerSize: Qt.size(width, height)
}
