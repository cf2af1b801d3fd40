import QtQuick
import QtQuick.Controls

// The theme wrapper of the plans, docs and user-centre pages. Under a skin with a glass page
// style the page turns translucent: white at 20/255 behind it, the container levels white at
// 26, 18, 16 and 20 (of 255), the window and tool-tip colours transparent, and glass cards
// (`cardFill`, `cardBorder`, `cardRadius`) for the page's cards to read. Without that style
// (every built-in skin) the child shows exactly as without the wrapper.
Pane {
    id: wrapper
    objectName: "glassPageTheme"

    property bool glassStyle: false
    // The theme's card corner radius (16 when the card shape has none of its own).
    property real themeCardRadius: 0
    readonly property real cardRadius: themeCardRadius > 0 ? themeCardRadius : 16
    readonly property color cardFill: Qt.rgba(1, 1, 1, 20 / 255)
    readonly property color cardBorder: Qt.rgba(1, 1, 1, 31 / 255)

    padding: 0
    background: Rectangle {
        objectName: "glassPageFill"
        visible: wrapper.glassStyle
        color: Qt.rgba(1, 1, 1, 20 / 255)
    }

    // Undefined resets a role, so the surrounding palette shows through.
    palette.base: wrapper.glassStyle ? Qt.rgba(1, 1, 1, 26 / 255) : undefined
    palette.alternateBase: wrapper.glassStyle ? Qt.rgba(1, 1, 1, 18 / 255) : undefined
    palette.button: wrapper.glassStyle ? Qt.rgba(1, 1, 1, 16 / 255) : undefined
    palette.light: wrapper.glassStyle ? Qt.rgba(1, 1, 1, 20 / 255) : undefined
    palette.window: wrapper.glassStyle ? "transparent" : undefined
    palette.toolTipBase: wrapper.glassStyle ? "transparent" : undefined
    palette.shadow: wrapper.glassStyle ? "transparent" : undefined
}
