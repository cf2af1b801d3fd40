import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The sign-in page's body: scrolls vertically, clipped to its bounds, inside horizontal
// padding `hPadding` and vertical padding 16, its column centred and at most 400 wide (or the
// full width with `fullWidth`). On a window too low for the whole page the layout's logo block
// (its item named "signInLogo" and the spacer just above it) gives way, so that the form, its
// button and the register row come first.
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

    property bool logoShown: true

    function logoParts() {
        const parts = [];
        const visit = (item, depth) => {
            const kids = item.children;
            for (let i = 0; i < kids.length; ++i) {
                const c = kids[i];
                if (c.objectName === "signInLogo") {
                    parts.push(c);
                    const before = i > 0 ? kids[i - 1] : null;
                    if (before && before.objectName === "" && before.width === 1)
                        parts.push(before);
                } else if (depth < 2) {
                    visit(c, depth + 1);
                }
            }
        };
        visit(column, 0);
        return parts;
    }
    function placeLogo() {
        const parts = logoParts();
        let room = 0;
        for (const p of parts)
            room += p.height;
        const whole = column.implicitHeight + (fullWidth ? 0 : 32) + (logoShown ? 0 : room);
        const show = body.height <= 0 || body.height >= whole;
        if (show === logoShown)
            return;
        logoShown = show;
        for (const p of parts)
            p.visible = show;
    }
    onHeightChanged: Qt.callLater(body.placeLogo)
    Connections {
        target: column
        function onImplicitHeightChanged() { Qt.callLater(body.placeLogo); }
    }

    Column {
        id: column
        objectName: "signInColumn"
        y: body.fullWidth ? 0 : 16
        width: body.fullWidth ? body.width : Math.min(400, body.width - 2 * body.hPadding)
        x: (body.width - width) / 2
    }
}
