import QtQuick
import Vusk.UiKit

// A stock Material icon by name, drawn through the active skin's icon style.
Text {
    id: glyph

    property string icon
    property real size: 18
    // A glyph already resolved ({"glyph", "family", "mirror"}) in place of `icon`'s.
    property var resolvedGlyph: null

    readonly property var resolved: {
        Theme.revision;
        return glyph.resolvedGlyph ? glyph.resolvedGlyph : Theme.icon(glyph.icon);
    }

    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    text: resolved.glyph !== undefined ? resolved.glyph : ""
    font.family: resolved.family !== undefined ? resolved.family : "Material Icons"
    font.pixelSize: size
    // An icon that follows the text direction is flipped in a right-to-left layout.
    transform: Scale {
        origin.x: glyph.width / 2
        xScale: glyph.resolved.mirror === true
                && Qt.application.layoutDirection === Qt.RightToLeft ? -1 : 1
    }
}
