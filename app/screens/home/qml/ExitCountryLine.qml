import QtQuick
import Vusk.UiKit

// Which country the traffic leaves from: one centred line, 1.4 × the font size high, empty
// when there is nothing to tell. `model` is an ExitCountryLineModel.
Item {
    id: line

    required property QtObject model
    property color color: Theme.textSecondaryColor
    property real fontSize: 12

    implicitWidth: label.implicitWidth
    implicitHeight: line.model.text === "" ? 0 : 1.4 * line.fontSize

    Text {
        id: label
        objectName: "exitCountryText"
        anchors.fill: parent
        visible: text !== ""
        text: line.model.text
        color: line.color
        opacity: line.model.dimmed ? 0.6 : 1
        font.pixelSize: line.fontSize
        // A long message (the failure hint in some languages) shrinks to stay on its one line.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.min(line.fontSize, 9)
        lineHeight: 1.0
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
