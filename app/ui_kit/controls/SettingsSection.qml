import QtQuick
import Vusk.UiKit

// The header above a group of settings rows: under a skin icon style and without a subtitle,
// that style's section header; otherwise a muted title (and subtitle) with the action views
// at the end.
Item {
    id: section

    property string title
    property string subtitle
    property list<Component> actions
    property real actionSpacing: 8
    property bool dark: Theme.drawsDark

    readonly property bool styled: (Theme.revision, Controls.iconStyle() !== "none") && subtitle.length === 0

    implicitWidth: 360
    implicitHeight: styled ? styledHeader.implicitHeight : plain.implicitHeight + 24 + 8

    SectionHeader {
        id: styledHeader
        visible: section.styled
        x: 16
        width: parent.width - 32
        title: section.title
        trailing: section.actions
        trailingSpacing: section.actionSpacing
        dark: section.dark
    }

    Row {
        id: plain
        visible: !section.styled
        x: 16
        y: 24
        width: parent.width - 16 - 8
        Column {
            width: plain.width - plainActions.width
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "sectionTitle"
                width: parent.width
                elide: Text.ElideRight
                text: section.title
                font.pixelSize: 16
                font.weight: 600
                // The muted tone whole: a fainter one falls under a small text's 4.5:1.
                color: Theme.textSecondaryColor
            }
            Text {
                objectName: "sectionSubtitle"
                visible: section.subtitle.length > 0
                width: parent.width
                wrapMode: Text.Wrap
                text: section.subtitle
                font.pixelSize: 13
                color: Theme.textSecondaryColor
            }
        }
        Row {
            id: plainActions
            anchors.verticalCenter: parent.verticalCenter
            spacing: section.actionSpacing
            Repeater {
                model: section.actions
                Loader { sourceComponent: modelData }
            }
        }
    }
}
