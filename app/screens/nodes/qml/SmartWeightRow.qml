import QtQuick
import Vusk.UiKit

// The description row of a grid card in a Smart group: the node's rank and weight from the
// core's ranking, or its type as reported while the node has none.
Text {
    id: row

    required property QtObject model
    // The card's text colour; shown at 80 %.
    property color ink: Theme.textPrimaryColor

    objectName: "smartRank"
    text: row.model.smartRank
    elide: Text.ElideRight
    maximumLineCount: 1
    font.pixelSize: 12
    color: Qt.rgba(ink.r, ink.g, ink.b, 204 / 255)
}
