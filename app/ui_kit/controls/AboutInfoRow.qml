import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// One row of an about section: an icon, a label in a box 76 wide (a page may widen it to fit
// its longest label) and the value, which wraps to at most `maxLines` lines and ends in an
// ellipsis; a value cut that way shows whole in a tooltip.
Item {
    id: row

    property string icon
    property string label
    property string value
    property int maxLines: 1
    property real labelWidth: 76

    readonly property color accentText: (Theme.revision, Theme.accentColor)

    width: parent ? parent.width : 360
    implicitHeight: Math.max(valueText.implicitHeight, labelText.implicitHeight, 20) + 28
    height: implicitHeight

    KitIcon {
        objectName: "aboutRowIcon"
        x: 16
        y: 14
        icon: row.icon
        size: 20
        color: row.accentText
    }
    Text {
        id: labelText
        objectName: "aboutRowLabel"
        x: 16 + 20 + 14
        y: 14
        width: row.labelWidth
        text: row.label
        wrapMode: Text.Wrap
        color: (Theme.revision, Theme.textSecondaryColor)
        font.pixelSize: 14
    }
    Text {
        id: valueText
        objectName: "aboutRowValue"
        x: labelText.x + row.labelWidth + 12
        y: 14
        width: Math.max(0, row.width - x - 16)
        text: row.value
        wrapMode: Text.Wrap
        maximumLineCount: Math.max(1, row.maxLines)
        elide: Text.ElideRight
        color: row.accentText
        font.pixelSize: 14
        font.weight: Font.Medium

        // A value cut after its lines shows whole under the pointer.
        HoverHandler {
            id: valueHover
        }
        ToolTip.visible: valueText.truncated && valueHover.hovered
        ToolTip.text: row.value
        ToolTip.delay: 500
    }
}
