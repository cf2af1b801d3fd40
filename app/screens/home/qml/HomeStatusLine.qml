import QtQuick
import Vusk.UiKit

// The two centred lines under the connect button: the state or the connected node's country
// (with the chosen route), and the session time.
Column {
    id: line
    objectName: "homeStatusLine"

    // HomePageModel: statusTitle, statusSubtitle, statusTone, statusSubtitleOpacity.
    required property QtObject model

    readonly property bool dark: Theme.drawsDark
    // What the line is drawn on: the home page's background, unless a shell puts it elsewhere.
    property color backdrop: (Theme.revision, Theme.homeBackground(line.dark))
    // The text colour, or the backdrop's own foreground where the text colour cannot read (a
    // skin whose home page lies on its accent).
    readonly property color textColour: (Theme.revision, Theme.inkReadingOn(Theme.textPrimaryColor,
                                                                     line.backdrop))
    readonly property color titleColour: {
        switch (line.model.statusTone) {
        case "direct":
            return line.dark ? "#FFB74D" : "#EF6C00";
        case "unnamed":
            return line.dark ? "#81C784" : "#388E3C";
        }
        return line.textColour;
    }

    spacing: 2

    // Node names carry flags: drawn with the client's emoji font, centred while it fits.
    EmojiText {
        objectName: "homeStatusTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, line.width)
        height: implicitHeight
        text: line.model.statusTitle
        color: line.titleColour
        font.pixelSize: 18
        font.weight: Font.Bold
        maximumLineCount: 1
        overflow: EmojiText.Ellipsis
    }
    Text {
        objectName: "homeStatusSubtitle"
        width: line.width
        horizontalAlignment: Text.AlignHCenter
        text: line.model.statusSubtitle
        color: line.textColour
        // Without a skin palette the line lies over light glows and tints, where the model's
        // faint opacity would not read: it keeps at least four fifths of the text colour there.
        // From there the opacity rises as far as it must to read on the backdrop (a little
        // over 4.5:1, as the blended glyph edges read a little less).
        opacity: (Theme.revision, Theme.readableOpacity(
                      line.textColour, line.backdrop,
                      Theme.skinActive ? line.model.statusSubtitleOpacity
                                       : Math.max(line.model.statusSubtitleOpacity, 0.8),
                      4.6))
        font.pixelSize: 11
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
