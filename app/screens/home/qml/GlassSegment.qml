import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// One tappable segment of a glass bar: filled with `activeColor` while selected (changes over
// 180 ms), with feedback clipped to its shape (white at 6 % under the pointer, `tint` while
// pressed; 200 ms) and its content on top. `circle` makes the shape round, else a rounded
// rectangle of `radius`. Without `tappable` it takes no tap.
Item {
    id: segment

    property bool selected: false
    property color activeColor: "transparent"
    property color tint: Qt.rgba(1, 1, 1, 0.2)
    property bool circle: false
    property real radius: 20
    property bool tappable: true
    default property alias content: holder.data

    signal tapped()

    readonly property real shapeRadius: circle ? Math.min(width, height) / 2 : radius
    readonly property bool pressed: tap.pressed
    readonly property bool hovered: hover.hovered

    // Plates, whole when the bar is drawn scaled (see RoundedPlate).
    RoundedPlate {
        objectName: "segmentFill"
        anchors.fill: parent
        radius: segment.shapeRadius
        color: segment.selected ? segment.activeColor : "transparent"
        Behavior on color { ColorAnimation { duration: 180 } }
    }
    RoundedPlate {
        objectName: "segmentFeedback"
        anchors.fill: parent
        radius: segment.shapeRadius
        color: segment.pressed ? segment.tint
                               : segment.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    Item {
        id: holder
        anchors.fill: parent
    }
    HoverHandler {
        id: hover
        enabled: segment.tappable
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        id: tap
        enabled: segment.tappable
        onTapped: segment.tapped()
    }
}
