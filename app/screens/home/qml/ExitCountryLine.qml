import QtQuick
import Vusk.UiKit

// Which country the traffic leaves from: one centred line, 1.4 × the font size high, empty
// when there is nothing to tell. A message too long for its line (the failure hint in some
// languages) takes a second one rather than a size under 10 px. `model` is an
// ExitCountryLineModel.
Item {
    id: line

    required property QtObject model
    property color color: Theme.textSecondaryColor
    property real fontSize: 12

    implicitWidth: label.implicitWidth
    implicitHeight: line.model.text === "" ? 0 : Math.max(1.4 * line.fontSize, label.implicitHeight)

    Text {
        id: label
        objectName: "exitCountryText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: text !== ""
        text: line.model.text
        color: line.color
        opacity: line.model.dimmed ? 0.6 : 1
        font.pixelSize: line.fontSize
        lineHeight: 1.0
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
