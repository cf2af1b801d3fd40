import QtQuick
import Vusk.UiKit

// One row of the about page's cards: the icon, the label in a fixed-width column and the value
// cut with an ellipsis after its line limit.
Item {
    id: row

    property string icon
    property string label
    property string value
    property int lines: 1
    property real labelWidth: 128

    implicitWidth: 320
    implicitHeight: Math.max(48, valueText.implicitHeight + 24)

    KitIcon {
        id: glyph
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: row.icon
        size: 20
        color: Theme.accentColor
    }
    Text {
        id: labelText
        objectName: "aboutRowLabel"
        anchors.left: glyph.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.labelWidth
        text: row.label
        color: Theme.textSecondaryColor
        font.pixelSize: 14
        elide: Text.ElideRight
    }
    Text {
        id: valueText
        objectName: "aboutRowValue"
        anchors.left: labelText.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: row.value
        color: Theme.textPrimaryColor
        font.pixelSize: 14
        horizontalAlignment: Text.AlignRight
        wrapMode: row.lines > 1 ? Text.Wrap : Text.NoWrap
        maximumLineCount: row.lines
        elide: Text.ElideRight
    }
}
