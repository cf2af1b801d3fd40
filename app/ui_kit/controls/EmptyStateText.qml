import QtQuick
import Vusk.UiKit

// A text centred in the space it is given, in a bold title style (empty lists and pages).
Item {
    id: empty

    property string text

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        objectName: "emptyStateText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, empty.width)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: empty.text
        font.pixelSize: 20
        font.weight: 700
        color: Theme.textPrimaryColor
    }
}
