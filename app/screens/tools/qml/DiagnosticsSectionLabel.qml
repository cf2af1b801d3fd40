import QtQuick
import Vusk.UiKit

// The heading above one group of diagnostics results: small muted text, 4 at the sides and 8
// above and below.
Text {
    id: label

    required property string label

    text: label.label
    color: (Theme.revision, Theme.textSecondaryColor)
    font.pixelSize: 12
    leftPadding: 4
    rightPadding: 4
    topPadding: 8
    bottomPadding: 8
    wrapMode: Text.Wrap
}
