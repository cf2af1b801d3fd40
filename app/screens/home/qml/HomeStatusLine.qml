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
    readonly property color textColour: Theme.textPrimaryColor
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
        // The stock look (no skin palette) draws it over light glows and tints, where the
        // model's faint opacity would not read: it keeps four fifths of the text colour there.
        opacity: Theme.skinActive ? line.model.statusSubtitleOpacity
                                  : Math.max(line.model.statusSubtitleOpacity, 0.8)
        font.pixelSize: 11
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
