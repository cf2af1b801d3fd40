import QtQuick
import Vusk.UiKit

// A node's description in the small body style at 80 %: its type, or for a group node its
// kind and current member ("Selector(HK 01)"); one line, cut with an ellipsis.
Text {
    id: row

    objectName: "nodeDescRow"
    elide: Text.ElideRight
    // A node's description of any length: cut at its end by design.
    property bool mayElide: true
    maximumLineCount: 1
    font.pixelSize: 12
    color: {
        Theme.revision;
        const c = Theme.textPrimaryColor;
        return Qt.rgba(c.r, c.g, c.b, 0.8);
    }
}
