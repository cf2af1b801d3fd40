import QtQuick
import QtQuick.Layouts
import Vusk.Foundation.Controls

// The title row above a group of settings items: the title takes the width left over (two
// lines at most, cut with an ellipsis), the trailing element stays whole at the row's end.
Item {
    id: root
    property string title
    property string skin: "plain"
    // The palette's secondary text colour (bound by the theme).
    property color textSecondary: "#6B7280"
    property Component trailing: null
    readonly property alias titleItem: titleText
    readonly property alias trailingItem: trailingLoader

    implicitWidth: row.implicitWidth + style.leftPadding + style.rightPadding
    implicitHeight: row.implicitHeight + style.topPadding + style.bottomPadding

    SectionHeaderStyleInfo {
        id: style
        skin: root.skin
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: style.leftPadding
        anchors.topMargin: style.topPadding
        anchors.rightMargin: style.rightPadding
        anchors.bottomMargin: style.bottomPadding
        spacing: 0

        Text {
            id: titleText
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: root.title
            color: root.textSecondary
            font.pixelSize: style.fontSize
            font.weight: style.weight
            lineHeight: style.lineHeight
            lineHeightMode: Text.ProportionalHeight
            wrapMode: Text.Wrap
            maximumLineCount: style.maxLines
            elide: Text.ElideRight
        }
        Loader {
            id: trailingLoader
            Layout.alignment: Qt.AlignVCenter
            active: root.trailing !== null
            visible: active
            sourceComponent: root.trailing
        }
    }
}
