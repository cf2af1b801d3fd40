import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// One node of the chain node picker. An own node shows its "Custom" tag, its type and server, and
// rename and delete buttons; a subscription node a chevron. A disabled row (the node in the other
// slot, or a subscription node an own node shadows) is drawn at 35 % and takes no taps.
Rectangle {
    id: row

    property string name
    property string subtitle
    property bool own: false
    property bool rowEnabled: true
    property string badgeText
    property string renameText
    signal picked(string name)
    signal renameRequested(string name)
    signal deleteRequested(string name)

    implicitHeight: Math.max(52, content.implicitHeight + 20)
    radius: Theme.remapRadius(12)
    color: Theme.cardColor
    border.width: 1
    border.color: Theme.borderColor
    opacity: rowEnabled ? 1 : 0.35
    // A disabled row is disabled as a whole (its texts too), not only its tap areas.
    enabled: rowEnabled

    MouseArea {
        objectName: "chainNodeRowTap"
        anchors.fill: parent
        enabled: row.rowEnabled
        onClicked: row.picked(row.name.trim())
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 6
        spacing: 6

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    objectName: "chainNodeRowName"
                    Layout.fillWidth: implicitWidth > parent.width - badge.width - 6
                    text: row.name
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: Theme.textPrimaryColor
                }
                Rectangle {
                    id: badge
                    objectName: "chainNodeRowBadge"
                    visible: row.own
                    implicitWidth: badgeLabel.implicitWidth + 10
                    implicitHeight: badgeLabel.implicitHeight + 4
                    radius: 4
                    color: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.15)
                    Text {
                        id: badgeLabel
                        anchors.centerIn: parent
                        text: row.badgeText
                        font.pixelSize: 10
                        color: Theme.accentColor
                    }
                }
                Item { Layout.fillWidth: true }
            }
            Text {
                objectName: "chainNodeRowSubtitle"
                Layout.fillWidth: true
                visible: row.own
                text: row.subtitle
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.textSecondaryColor
            }
        }
        ToolButton {
            objectName: "chainNodeRowRename"
            visible: row.own
            enabled: row.rowEnabled
            implicitWidth: 36
            implicitHeight: 36
            ToolTip.visible: hovered
            ToolTip.text: row.renameText
            background: null
            contentItem: KitIcon { icon: "edit_outlined"; size: 18; color: Theme.textSecondaryColor }
            onClicked: row.renameRequested(row.name)
        }
        ToolButton {
            objectName: "chainNodeRowDelete"
            visible: row.own
            enabled: row.rowEnabled
            implicitWidth: 36
            implicitHeight: 36
            background: null
            contentItem: KitIcon { icon: "delete_outline"; size: 18; color: Theme.dangerColor }
            onClicked: row.deleteRequested(row.name)
        }
        KitIcon {
            visible: !row.own
            icon: "chevron_right"
            size: 20
            color: Theme.textSecondaryColor
        }
    }
}
