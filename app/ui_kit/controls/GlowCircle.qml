import QtQuick
import QtQuick.Shapes

// A soft light spot: a circle of `diameter` whose radial fill runs from `colour` at `strength`
// in the centre to the same colour fully transparent at the rim.
Shape {
    id: glow

    property color colour: "white"
    property real diameter: 200
    property real strength: 0.2

    width: diameter
    height: diameter

    ShapePath {
        strokeWidth: -1
        fillGradient: RadialGradient {
            centerX: glow.diameter / 2
            centerY: glow.diameter / 2
            centerRadius: glow.diameter / 2
            focalX: centerX
            focalY: centerY
            GradientStop {
                position: 0
                color: Qt.rgba(glow.colour.r, glow.colour.g, glow.colour.b, glow.strength)
            }
            GradientStop {
                position: 1
                color: Qt.rgba(glow.colour.r, glow.colour.g, glow.colour.b, 0)
            }
        }
        PathAngleArc {
            centerX: glow.diameter / 2
            centerY: glow.diameter / 2
            radiusX: glow.diameter / 2
            radiusY: glow.diameter / 2
            startAngle: 0
            sweepAngle: 360
        }
    }
}
