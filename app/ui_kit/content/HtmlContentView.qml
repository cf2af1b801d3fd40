import QtQuick
import Vusk.UiKit

// A panel HTML text, already sanitised, in the theme's body style: the notice styles by tag,
// pictures from the notice image cache only (a failed one is left out), taps on links to the
// document's link opener. Read-only; the text can be selected and copied.
TextEdit {
    id: view

    // The sanitised HTML.
    property string html: ""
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
        text: view.html
        markdown: false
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
