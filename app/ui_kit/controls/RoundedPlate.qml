import QtQuick
import QtQuick.Shapes

// A rounded rectangle drawn as one path: a fill, a corner radius (at most half the shorter
// side) and a border inside the box when `borderWidth` is above 0. The software scene graph
// paints a Rectangle as corners, edges and a middle that, drawn scaled (the home's column in a
// low window), meet a pixel apart or over each other, each seam a 1-px stroke; a path is whole
// at any scale. For plates that may be drawn scaled.
Shape {
    id: plate

    property color color: "transparent"
    property real radius: 0
    property real borderWidth: 0
    property color borderColor: "transparent"

    readonly property real inset: plate.borderWidth > 0 ? plate.borderWidth / 2 : 0
    readonly property real rightEdge: plate.width - plate.inset
    readonly property real bottomEdge: plate.height - plate.inset
    readonly property real corner: Math.max(0, Math.min(plate.radius, plate.width / 2,
                                                        plate.height / 2) - plate.inset)

    antialiasing: true

    ShapePath {
        fillColor: plate.color
        strokeColor: plate.borderWidth > 0 ? plate.borderColor : "transparent"
        strokeWidth: plate.borderWidth > 0 ? plate.borderWidth : -1
        startX: plate.inset + plate.corner
        startY: plate.inset
        PathLine { x: plate.rightEdge - plate.corner; y: plate.inset }
        PathArc {
            x: plate.rightEdge; y: plate.inset + plate.corner
            radiusX: plate.corner; radiusY: plate.corner
        }
        PathLine { x: plate.rightEdge; y: plate.bottomEdge - plate.corner }
        PathArc {
            x: plate.rightEdge - plate.corner; y: plate.bottomEdge
            radiusX: plate.corner; radiusY: plate.corner
        }
        PathLine { x: plate.inset + plate.corner; y: plate.bottomEdge }
        PathArc {
            x: plate.inset; y: plate.bottomEdge - plate.corner
            radiusX: plate.corner; radiusY: plate.corner
        }
        PathLine { x: plate.inset; y: plate.inset + plate.corner }
        PathArc {
            x: plate.inset + plate.corner; y: plate.inset
            radiusX: plate.corner; radiusY: plate.corner
        }
    }
}
