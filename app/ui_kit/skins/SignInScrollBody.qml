import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The sign-in page's body: scrolls vertically, clipped to its bounds, inside horizontal
// padding `hPadding` and vertical padding 16, its column centred and at most 400 wide (or the
// full width with `fullWidth`).
Flickable {
    id: body
    objectName: "signInBody"

    property real hPadding: 24
    property bool fullWidth: false
    default property alias content: column.data
    readonly property real columnWidth: column.width

    clip: true
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + (fullWidth ? 0 : 32))
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: KitScrollBar {}

    Column {
        id: column
        objectName: "signInColumn"
        y: body.fullWidth ? 0 : 16
        width: body.fullWidth ? body.width : Math.min(400, body.width - 2 * body.hPadding)
        x: (body.width - width) / 2
    }
}
