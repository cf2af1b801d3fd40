import QtQuick
import Vusk.UiKit

// A panel markdown text in the theme's body style: raw HTML in it shows as text, the markdown
// style sheet lies over its blocks and fragments, pictures come from the notice image cache only
// (a failed one is left out), taps on links go to the document's link opener. Read-only; the text
// can be selected and copied.
TextEdit {
    id: view

    // The markdown text.
    property string markdown: ""
    // The document behind the text (its link handler and picture state).
    readonly property alias contentDocument: holder

    readOnly: true
    selectByMouse: true
    activeFocusOnPress: false
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    color: Theme.textPrimaryColor
    selectionColor: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.3)
    font.pixelSize: 14

    onLinkActivated: link => holder.openLink(link)

    HoverHandler {
        cursorShape: view.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
    }

    ContentDocument {
        id: holder
        document: view.textDocument
        text: view.markdown
        markdown: true
        availableWidth: view.width
        bodySize: view.font.pixelSize
        textColor: Theme.textPrimaryColor
        accentColor: Theme.accentColor
        outlineColor: Theme.borderColor
        // Opaque: the HTML styles write colours without their alpha.
        codeSurfaceColor: Qt.tint(Theme.cardColor, Qt.rgba(Theme.textPrimaryColor.r,
                                                           Theme.textPrimaryColor.g,
                                                           Theme.textPrimaryColor.b, 0.08))
    }
}
