import QtQuick
import Vusk.UiKit

// A rounded panel on the active skin's surface: under a skin with an icon style that style's
// own card holds the content; otherwise a raised surface in the dark theme, and in the light
// theme a white panel with a hairline border and a soft blue shadow.
Item {
    id: panel

    property bool dark: Theme.drawsDark
    default property alias content: holder.data

    readonly property string styleName: (Theme.revision, Controls.iconStyle())
    readonly property var frame: (Theme.revision, styleName === "none" ? ({}) : Theme.sectionFrame(styleName, dark))
    readonly property bool skinned: frame.fill !== undefined

    implicitWidth: holder.childrenRect.width + 24
    implicitHeight: holder.childrenRect.height

    BoxShadows {
        anchors.fill: surface
        visible: !panel.skinned && !panel.dark
        radius: surface.radius
        shadows: [{ "color": "#0A1565C0", "dx": 0, "dy": 4, "blur": 16, "spread": 0 }]
    }
    Rectangle {
        id: surface
        objectName: "raisedPanelSurface"
        anchors.fill: parent
        antialiasing: true
        radius: panel.skinned ? panel.frame.radius : (Theme.revision, Theme.remapRadius(20))
        color: panel.skinned ? panel.frame.fill
                             : (panel.dark ? Theme.surfaceVariantColor : "#FFFFFF")
        border.width: !panel.skinned && !panel.dark ? 0.5 : 0
        border.color: (Theme.revision, Theme.dividerOrColor("#E0E5EC"))
        clip: true
        Item {
            id: holder
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
        }
    }
}
