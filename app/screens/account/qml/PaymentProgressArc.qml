import QtQuick
import QtQuick.Shapes

// A turning three-quarter ring: the payment overlay's progress indicator.
Item {
    id: arc

    property color color: "#9E9E9E"
    property real strokeWidth: 3
    property bool running: true

    implicitWidth: 32
    implicitHeight: 32

    Shape {
        id: ring
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeColor: arc.color
            strokeWidth: arc.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: arc.width / 2
                centerY: arc.height / 2
                radiusX: (arc.width - arc.strokeWidth) / 2
                radiusY: (arc.height - arc.strokeWidth) / 2
                startAngle: -90
                sweepAngle: 270
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: arc.running && arc.visible
        }
    }
}
