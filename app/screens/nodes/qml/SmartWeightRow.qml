import QtQuick
import Vusk.UiKit

// The description row of a grid card in a Smart group: the node's rank and weight from the
// core's ranking, or its type as reported while the node has none.
Text {
    id: row

    required property QtObject model

    objectName: "smartRank"
    text: row.model.smartRank
    elide: Text.ElideRight
    maximumLineCount: 1
    font.pixelSize: 12
    color: {
        Theme.revision;
        const c = Theme.textPrimaryColor;
        return Qt.rgba(c.r, c.g, c.b, 204 / 255);
    }
}
