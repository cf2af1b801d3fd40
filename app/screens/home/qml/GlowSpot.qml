import QtQuick
import Vusk.UiKit

// A soft round glow of a colour, strongest in the middle and fading to nothing at the rim,
// painted so it draws on every scene-graph backend.
RadialGradientBox {
    id: spot

    property real diameter: 400
    property color colour: Theme.accentColor
    property real strength: 0.4

    width: diameter
    height: diameter
    center: Qt.point(0.5, 0.5)
    radius: 0.5
    stops: [
        { "position": 0, "color": Qt.rgba(spot.colour.r, spot.colour.g, spot.colour.b, spot.strength) },
        { "position": 1, "color": Qt.rgba(spot.colour.r, spot.colour.g, spot.colour.b, 0) }
    ]
}
