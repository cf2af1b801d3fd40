import QtQuick
import Vusk.UiKit

// The shield skin's frame around a page: the backdrop of the shield palette, read afresh on every
// theme refresh so that a new brand colour shows on the next build.
GradientBackdrop {
    id: root

    readonly property var colours: {
        Theme.revision;
        return SkinThemes.shieldBackdrop();
    }

    background: root.colours.background ?? "transparent"
    backgroundAlt: root.colours.backgroundAlt ?? "transparent"
    accent: root.colours.accent ?? "transparent"
}
