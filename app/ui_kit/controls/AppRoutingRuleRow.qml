import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// One per-app routing rule: a desktop-window icon, the label (else the process name) and the
// target with the process name, or, when the target is gone, the notice in the error colour; a
// trailing delete button. A tap on the row asks for a new target (`picked`), the button
// `deleted`.
Rectangle {
    id: row

    property string processName
    property string label
    property string target
    property bool targetGone: false

    signal picked()
    signal deleted()

    objectName: "appRoutingRuleRow"
    implicitWidth: 360
    implicitHeight: Math.max(56, texts.implicitHeight + 20)
    color: area.pressed ? Qt.rgba(Theme.textPrimaryColor.r, Theme.textPrimaryColor.g,
                                  Theme.textPrimaryColor.b, 0.06) : "transparent"

    AppRoutingRuleRowModel {
        id: vm
        processName: row.processName
        label: row.label
        target: row.target
        targetGone: row.targetGone
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: row.picked()
    }
    KitIcon {
        id: icon
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: "desktop_windows_outlined"
        size: 22
        color: Theme.textSecondaryColor
    }
    Column {
        id: texts
        anchors.left: icon.right
        anchors.leftMargin: 14
        anchors.right: removeButton.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "appRoutingRuleTitle"
            width: parent.width
            text: vm.title
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 15
            color: Theme.textPrimaryColor
        }
        Text {
            objectName: "appRoutingRuleSubtitle"
            width: parent.width
            text: vm.subtitle
            wrapMode: Text.Wrap
            maximumLineCount: vm.subtitleLines
            elide: Text.ElideRight
            // A notice a little too long for its lines in a narrow row takes a smaller size.
            font.pixelSize: fullSize.lineCount > vm.subtitleLines ? 11 : 12
            color: vm.warning ? Theme.dangerColor : Theme.textSecondaryColor
            Text {
                id: fullSize
                visible: false
                width: parent.width
                text: vm.subtitle
                wrapMode: Text.Wrap
                font.pixelSize: 12
            }
        }
    }
    Item {
        id: removeButton
        objectName: "appRoutingRuleDelete"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        KitIcon {
            anchors.centerIn: parent
            icon: "delete_outline"
            size: 22
            color: Theme.textSecondaryColor
        }
        MouseArea {
            id: removeArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: row.deleted()
        }
        ToolTip.visible: removeArea.containsMouse
        ToolTip.text: vm.deleteText
        ToolTip.delay: 600
    }
}
