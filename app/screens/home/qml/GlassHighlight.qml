import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The hover and press highlight of one segment: a stadium of the on-surface colour at
// intensity x 8 %, inset 5 from the segment, laid out in the reading direction.
Item {
    id: highlight
    objectName: "glassHighlight"

    // The segment: its start from the reading edge and its width.
    property real segmentLeft: 0
    property real segmentWidth: width
    property real intensity: 0
    readonly property var look: ShellBars.highlight(highlight.segmentLeft, highlight.segmentWidth,
                                                    highlight.intensity, highlight.height,
                                                    highlight.width,
                                                    Qt.application.layoutDirection === Qt.RightToLeft)

    Rectangle {
        visible: highlight.look.visible
        x: highlight.look.x ?? 0
        y: highlight.look.y ?? 0
        width: highlight.look.width ?? 0
        height: highlight.look.height ?? 0
        radius: height / 2
        color: Qt.rgba(Theme.textPrimaryColor.r, Theme.textPrimaryColor.g,
                       Theme.textPrimaryColor.b, highlight.look.alpha)
    }
}
