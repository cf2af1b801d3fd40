import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The client's busy ring: the stock indicator drawn in the theme's text colour under every skin
// and in both themes, where the stock palette's dark ink would vanish on a dark page. A ring on
// a fill of its own (a tile, an accent button) is given that fill's ink in `color`. Every spinner
// of the client is this one, so that its colour is set here alone; the ring keeps its ink inside
// a disabled control too, which would grey the stock ring out.
BusyIndicator {
    id: ring

    property color color: (Theme.revision, Theme.textPrimaryColor)

    // The stock styles draw the ring in one of these roles (Fusion the text, Basic the dark).
    palette.text: ring.color
    palette.dark: ring.color
    palette.disabled.text: ring.color
    palette.disabled.dark: ring.color
}
