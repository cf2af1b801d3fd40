import QtQuick
import Vusk.UiKit

// The aurora skin's backdrop: the palette's background under a soft radial glow of its accent
// from above the top edge (26 % in the dark look, 14 % in the light one, fading to nothing),
// with the content on top. The glow is painted, so it draws on every scene-graph backend.
Item {
    id: root
    objectName: "auroraBackdrop"

    property color background: Theme.backgroundColor
    property color accent: Theme.accentColor
    property bool dark: Theme.drawsDark
    default property alias content: holder.data

    readonly property real glowOpacity: dark ? 0.26 : 0.14

    Rectangle {
        anchors.fill: parent
        color: root.background
    }

    // Alignment (0, -0.62) is the point 19 % down from the top, centred; the radius is 0.95 of
    // the shorter side.
    RadialGradientBox {
        objectName: "auroraGlow"
        anchors.fill: parent
        center: Qt.point(0.5, (1 - 0.62) / 2)
        radius: 0.95
        stops: [
            { "position": 0, "color": Qt.rgba(root.accent.r, root.accent.g, root.accent.b, root.glowOpacity) },
            { "position": 1, "color": Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0) }
        ]
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
