import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// Puts the skinned theme into the Quick Controls palette of its content. Under a skin without a
// palette the content keeps the stock palette; `theme` is there for the kit's own controls to
// read their styles from either way.
Pane {
    id: root

    property bool dark: Theme.dark

    readonly property var theme: {
        Theme.revision;
        return SkinThemes.theme(root.dark);
    }
    readonly property bool restyled: root.theme.restyled === true
    readonly property var roles: root.theme.palette

    padding: 0
    background: null

    // Undefined resets a role, so the stock palette shows through.
    palette.window: root.restyled ? root.roles.window : undefined
    palette.windowText: root.restyled ? root.roles.windowText : undefined
    palette.base: root.restyled ? root.roles.base : undefined
    palette.alternateBase: root.restyled ? root.roles.alternateBase : undefined
    palette.text: root.restyled ? root.roles.text : undefined
    palette.placeholderText: root.restyled ? root.roles.placeholderText : undefined
    palette.button: root.restyled ? root.roles.button : undefined
    palette.buttonText: root.restyled ? root.roles.buttonText : undefined
    palette.highlight: root.restyled ? root.roles.highlight : undefined
    palette.highlightedText: root.restyled ? root.roles.highlightedText : undefined
    palette.mid: root.restyled ? root.roles.mid : undefined
    palette.dark: root.restyled ? root.roles.dark : undefined
    palette.light: root.restyled ? root.roles.light : undefined
    palette.toolTipBase: root.restyled ? root.roles.toolTipBase : undefined
    palette.toolTipText: root.restyled ? root.roles.toolTipText : undefined
    palette.link: root.restyled ? root.roles.link : undefined
}
