import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The sign-in page's body: scrolls vertically, clipped to its bounds, inside horizontal
// padding `hPadding` and vertical padding 16, its column centred and at most 400 wide (or the
// full width with `fullWidth`). On a window too low for the whole page the layout's spacers
// shrink first, then its logo (its item named "signInLogo") is drawn smaller, and only then does
// the logo block (with the spacer just above it) give way, so that the form, its button and
// the register row come first. Where even that is
// not enough (a failure card over the button in the smallest window), the body opens scrolled
// just far enough down that the login control (the item named "primaryButtonSlot") lies in
// the first screen, with what is above it right over it, and the register row below it (named
// "footerSlot") whole or not at all.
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
    // The share of their own height the layout's spacers keep (1: all of it).
    property real spacerScale: 1
    // Below this share the spacers shrink no further and the logo shrinks instead.
    readonly property real minSpacerScale: 0.25
    // The logo's share of its own size (1: all of it); below the least the logo block gives way.
    property real logoScale: 1
    readonly property real minLogoScale: 0.4
    // The logo block's own height.
    property real logoOwn: 0
    // The spacers (empty items one pixel wide) with their own heights, found once.
    property var spacers: null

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
    // The column's own spacers (empty items one pixel wide, straight in the column).
    function findSpacers() {
        const found = [];
        const kids = column.children;
        for (let i = 0; i < kids.length; ++i) {
            const c = kids[i];
            if (c.objectName === "" && c.width === 1 && c.children.length === 0)
                found.push({ item: c, own: c.height });
        }
        return found;
    }
    // Lays out the positioners of the column's blocks (a few levels down, inner ones first), so
    // that every block's height is the one it will draw at: a block whose fields or rows have
    // just changed size would otherwise still report its old height until the next frame.
    function settleBlocks(item, depth) {
        const kids = item.children;
        for (let i = 0; i < kids.length; ++i) {
            if (depth > 0)
                body.settleBlocks(kids[i], depth - 1);
        }
        if (typeof item.forceLayout === "function")
            item.forceLayout();
    }
    // On a window too low for the whole page the spacers shrink first (down to a quarter of
    // their height), then the logo (down to 40 % of its size, from its top edge); only when that
    // is not enough does the logo block go, the spacers then taking what room is left.
    function placeLogo() {
        body.settleBlocks(column, 4);
        // Looked for until the layout's column holds them (it may still be empty at first).
        if (body.spacers === null || body.spacers.length === 0)
            body.spacers = body.findSpacers();
        const parts = body.logoParts();
        const logo = parts.length > 0 ? parts[0] : null;
        const logoSpacer = parts.length > 1 ? parts[1] : null;
        const spacerItems = body.spacers.map(s => s.item);
        // What the page needs besides the spacers and the logo: its other blocks' heights.
        let fixed = 0;
        const kids = column.children;
        for (let i = 0; i < kids.length; ++i) {
            const c = kids[i];
            if (c === logo || spacerItems.indexOf(c) >= 0 || !c.visible)
                continue;
            fixed += c.height;
        }
        let ownSpacers = 0;
        let ownLogoSpacer = 0;
        for (const s of body.spacers) {
            ownSpacers += s.own;
            if (s.item === logoSpacer)
                ownLogoSpacer = s.own;
        }
        // The logo block's own height, followed while it is drawn at its own size.
        const logoNow = logo ? logo.height : 0;
        if (logo && body.logoScale === 1)
            body.logoOwn = logoNow;
        const logoOwn = logo ? body.logoOwn : 0;
        let logoExtra = 0;
        // A logo inside a block of the column (with its spacer there): that block's height
        // holds it while it shows; the two go together.
        if (logo && logo.parent !== column) {
            logoExtra = logoSpacer ? logoSpacer.height : 0;
            if (body.logoShown)
                fixed -= logoNow + logoExtra;
        }
        const room = body.height - (body.fullWidth ? 0 : 32) - fixed;
        const fit = (left, own) => own <= 0 ? 1 : Math.max(body.minSpacerScale,
                                                           Math.min(1, left / own));
        // The least the spacers take.
        const least = ownSpacers * body.minSpacerScale;
        let show = true;
        let scale = 1;
        let logoScale = 1;
        if (body.height > 0 && logo === null) {
            scale = fit(room, ownSpacers);
        } else if (body.height > 0) {
            const whole = logoOwn + logoExtra;
            if (room - whole >= least) {
                scale = fit(room - whole, ownSpacers);
            } else if (room - least - logoExtra >= logoOwn * body.minLogoScale) {
                scale = body.minSpacerScale;
                logoScale = (room - least - logoExtra) / logoOwn;
            } else {
                show = false;
                scale = fit(room, ownSpacers - ownLogoSpacer);
            }
        }
        for (const s of body.spacers) {
            const h = Math.floor(s.own * scale);
            if (s.item.height !== h)
                s.item.height = h;
        }
        body.spacerScale = scale;
        if (logo && (logoScale < 1 || body.logoScale < 1)) {
            logo.transformOrigin = Item.Top;
            logo.scale = logoScale;
            logo.height = logoScale < 1 ? Math.floor(logoOwn * logoScale) : logoOwn;
        }
        body.logoScale = logoScale;
        if (show !== body.logoShown) {
            body.logoShown = show;
            for (const p of parts)
                p.visible = show;
        }
        // The new heights take their places now, so that the scroll range is the page's own.
        body.settleBlocks(column, 4);
    }
    // Once the user has scrolled (or while the caret is in the form), the body stays where it is.
    property bool userScrolled: false
    onMovementStarted: body.userScrolled = true
    // Below the login control, so that its edge and shadow show.
    readonly property real buttonMargin: 8

    function namedItem(item, name, depth) {
        const kids = item.children;
        for (let i = 0; i < kids.length; ++i) {
            if (kids[i].objectName === name)
                return kids[i];
            if (depth > 0) {
                const found = body.namedItem(kids[i], name, depth - 1);
                if (found)
                    return found;
            }
        }
        return null;
    }
    function focusInForm() {
        for (let f = Window.activeFocusItem; f; f = f.parent) {
            if (f === column)
                return true;
        }
        return false;
    }
    // The least scroll that shows the login control whole (none when it shows at the top); the
    // register row under it then shows whole or not at all, a sliver of it at the edge reading
    // as cut.
    function keepButtonInView() {
        // Not before the first arrangement: until the spacers and the logo have their sizes
        // the page is taller than it will be, and a scroll for it would only flash past.
        if (!body.arranged || body.userScrolled || body.height <= 0 || body.focusInForm())
            return;
        const button = body.namedItem(column, "primaryButtonSlot", 3);
        if (!button || !button.visible)
            return;
        const topOf = item => item.mapToItem(column, 0, 0).y + column.y;
        const scrollFor = bottom => Math.max(0, Math.min(bottom + body.buttonMargin - body.height,
                                                         body.contentHeight - body.height));
        let wanted = scrollFor(topOf(button) + button.height);
        const footer = body.namedItem(column, "footerSlot", 3);
        if (footer && footer.visible) {
            const edge = wanted + body.height;
            const top = topOf(footer);
            if (top < edge && top + footer.height > edge)
                wanted = scrollFor(top + footer.height);
        }
        if (Math.abs(body.contentY - wanted) > 0.5)
            body.contentY = wanted;
    }
    property bool arranged: false
    function arrange() {
        body.placeLogo();
        body.arranged = true;
        body.keepButtonInView();
    }
    onHeightChanged: Qt.callLater(body.arrange)
    // The content may grow once more after the arrangement (a nested block laid out late, as
    // the frame is drawn): then the scroll follows at once, in the same frame.
    onContentHeightChanged: body.keepButtonInView()
    Connections {
        target: column
        function onImplicitHeightChanged() { Qt.callLater(body.arrange); }
    }

    Column {
        id: column
        objectName: "signInColumn"
        y: body.fullWidth ? 0 : 16
        width: body.fullWidth ? body.width : Math.min(400, body.width - 2 * body.hPadding)
        x: (body.width - width) / 2
    }
}
