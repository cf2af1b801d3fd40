import QtQuick
import Vusk.UiKit

// A page painted over the brand backdrop: the vertical gradient from `background` to
// `backgroundAlt`, the accent's glow, and the content on top.
Item {
    id: root

    property color background: "transparent"
    property color backgroundAlt: "transparent"
    property color accent: "transparent"
    default property alias content: holder.data

    GradientBackdropPaint {
        anchors.fill: parent
        background: root.background
        backgroundAlt: root.backgroundAlt
        accent: root.accent
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
