import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// Wraps a dialog's or sheet's content in the accent colours: under "classic" the content keeps
// the stock palette; under any other skin the highlight roles of the palette take the accent
// and the scope's colours are there for the content to bind.
Pane {
    id: root

    // The brightness of the wrapped screen and the background the tint is laid over.
    property bool dark: Theme.dark
    property color surfaceColor: Theme.backgroundColor

    readonly property var scope: {
        Theme.revision;
        return Theme.accentScope(root.dark, root.surfaceColor);
    }
    readonly property bool wrapped: root.scope.wrapped === true
    readonly property color primary: root.wrapped ? root.scope.primary : "transparent"
    readonly property color secondary: root.wrapped ? root.scope.secondary : "transparent"
    readonly property color foreground: root.wrapped ? root.scope.foreground : "transparent"
    readonly property color tint: root.wrapped ? root.scope.primaryContainer : "transparent"

    padding: 0
    background: null

    // Undefined resets a role, so under "classic" the content inherits the stock palette.
    palette.highlight: root.wrapped ? root.primary : undefined
    palette.highlightedText: root.wrapped ? root.foreground : undefined
    palette.button: root.wrapped ? root.tint : undefined
    palette.buttonText: root.wrapped ? root.scope.onPrimaryContainer : undefined
}
