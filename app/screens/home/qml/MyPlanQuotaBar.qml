import QtQuick

// A quota bar: the track and, clipped inside it, the bar whose width follows `value` (0..1).
Rectangle {
    id: track

    property real value: 1
    property color barColor: "#1976D2"

    implicitHeight: 7
    radius: height / 2
    clip: true

    Rectangle {
        objectName: "quotaBarFill"
        height: track.height
        width: track.width * Math.max(0, Math.min(1, track.value))
        radius: track.radius
        color: track.barColor
    }
}
