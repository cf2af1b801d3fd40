import QtQuick
import Vusk.UiKit

// The description line of a node tile: a Smart group's rank and weight ("#2 · 13"), a group
// node's kind and current member, or the node's type; one line, cut with an ellipsis.
Text {
    id: line

    required property QtObject model
    property real fontSize: 10.5
    // Muted (compact tiles): lighter weight.
    property bool muted: false

    objectName: line.model.smartGroup ? "smartRank" : "nodeDescription"
    text: line.model.description
    elide: Text.ElideRight
    maximumLineCount: 1
    font.pixelSize: Math.round(fontSize)
    font.weight: muted ? Font.Medium : Font.Bold
}
