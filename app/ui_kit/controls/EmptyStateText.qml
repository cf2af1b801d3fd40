import QtQuick
import Vusk.UiKit

// A text centred in the space it is given, in a bold title style (empty lists and pages).
Item {
    id: empty

    property string text

    // It takes the space it is given; the text wraps within it.
    implicitHeight: label.implicitHeight

    Text {
        id: label
        objectName: "emptyStateText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: empty.text
        font.pixelSize: 20
        font.weight: 700
        color: Theme.textPrimaryColor
    }
}
