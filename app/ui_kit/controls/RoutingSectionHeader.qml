import QtQuick
import Vusk.UiKit

// A section title of the per-app routing page and its target picker: one line in the small
// title style and the secondary text colour.
Text {
    id: header

    width: parent ? parent.width : 360
    leftPadding: 16
    rightPadding: 16
    topPadding: 16
    bottomPadding: 4
    elide: Text.ElideRight
    maximumLineCount: 1
    color: (Theme.revision, Theme.textSecondaryColor)
    font.pixelSize: 14
    font.weight: Font.Medium
}
