import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// One end of the chain: its numbered badge and a box that opens the node picker. Empty: a dashed
// invitation; set: the node's name with a button that clears the slot.
RowLayout {
    id: root

    property bool isEntry: true
    property string node
    property string emptyText
    signal openPicker()
    signal clearRequested()

    spacing: 10

    Rectangle {
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: 36
        implicitHeight: 36
        radius: Theme.remapRadius(8)
        color: Theme.surfaceVariantColor
        Text {
            anchors.centerIn: parent
            text: root.isEntry ? "➊" : "➋"
            font.pixelSize: 18
            color: Theme.accentColor
        }
    }
    Rectangle {
        id: slotBox
        objectName: root.isEntry ? "chainSlotEntry" : "chainSlotExit"
        Layout.fillWidth: true
        implicitHeight: Math.max(56, slotRow.implicitHeight + 16)
        radius: Theme.remapRadius(12)
        readonly property bool filled: root.node.length > 0
        color: filled ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.08)
                      : "transparent"
        border.width: 1
        border.color: filled
            ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.35)
            : Qt.rgba(Theme.borderColor.r, Theme.borderColor.g, Theme.borderColor.b, 0.6)

        MouseArea {
            anchors.fill: parent
            onClicked: root.openPicker()
        }
        RowLayout {
            id: slotRow
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 4
            spacing: 8
            KitIcon {
                visible: !slotBox.filled
                icon: "add"
                size: 18
                color: Theme.textSecondaryColor
            }
            Text {
                objectName: "chainSlotText"
                Layout.fillWidth: true
                text: slotBox.filled ? root.node : root.emptyText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                font.weight: slotBox.filled ? 600 : Font.Normal
                color: slotBox.filled ? Theme.textPrimaryColor : Theme.textSecondaryColor
            }
            ToolButton {
                objectName: "chainSlotClear"
                visible: slotBox.filled
                implicitWidth: 36
                implicitHeight: 36
                background: null
                contentItem: KitIcon { icon: "close"; size: 18; color: Theme.textSecondaryColor }
                onClicked: root.clearRequested()
            }
        }
    }
}
