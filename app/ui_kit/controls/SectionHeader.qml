import QtQuick
import Vusk.UiKit

// The header row of a grouped section in the active icon style: the title, wrapping to a
// second line before it is cut, then the trailing views.
Item {
    id: header

    property string title
    property list<Component> trailing
    property real trailingSpacing: 8
    property bool dark: Theme.drawsDark

    readonly property var s: (Theme.revision, Controls.sectionHeader(dark))

    implicitWidth: 320
    implicitHeight: Math.max(titleText.implicitHeight, trailingRow.implicitHeight) + s.padTop + s.padBottom

    Text {
        id: titleText
        objectName: "sectionHeaderTitle"
        x: header.s.padLeft
        y: header.s.padTop
        width: header.width - header.s.padLeft - header.s.padRight
               - (trailingRow.width > 0 ? trailingRow.width + 8 : 0)
        wrapMode: Text.Wrap
        maximumLineCount: header.s.maxLines
        elide: Text.ElideRight
        text: header.title
        color: header.s.color
        font.pixelSize: header.s.fontSize
        font.weight: header.s.weight
        lineHeight: header.s.lineHeight
    }
    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.rightMargin: header.s.padRight
        anchors.verticalCenter: titleText.verticalCenter
        spacing: header.trailingSpacing
        Repeater {
            model: header.trailing
            Loader { sourceComponent: modelData }
        }
    }
}
