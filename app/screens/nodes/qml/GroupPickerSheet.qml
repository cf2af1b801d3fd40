import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The group picker: one choice chip per group, the current group's selected. It comes up from
// the bottom on a narrow window and from the right (at most 360 wide) otherwise. A chip of a
// group that vanished meanwhile leaves the sheet open and changes nothing.
ModalSheet {
    id: sheet
    objectName: "groupPickerSheet"

    // ProxiesPageModel.
    required property QtObject model
    // A bottom sheet (the narrow layout) rather than a side sheet.
    property bool bottom: sheet.model.mobileView

    parent: Overlay.overlay
    dim: true
    padding: 0
    width: parent ? (sheet.bottom ? parent.width : Math.min(360, parent.width)) : 0
    height: parent ? (sheet.bottom ? Math.min(parent.height * 0.8, body.implicitHeight)
                                   : parent.height) : 0
    x: parent ? (sheet.bottom ? 0 : parent.width - width) : 0
    y: parent ? (sheet.bottom ? parent.height - height : 0) : 0

    Overlay.modal: Rectangle { color: "#8A000000" }
    background: Rectangle {
        color: Theme.cardColor
        radius: sheet.bottom ? 16 : 0
        Rectangle {
            visible: sheet.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Flickable {
        id: body
        clip: true
        contentHeight: column.implicitHeight
        implicitHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: body.width
            Item {
                width: parent.width
                height: 56
                Text {
                    objectName: "groupPickerTitle"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: closeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.model.pickerTitle
                    elide: Text.ElideRight
                    font.pixelSize: 18
                    font.weight: 700
                    color: Theme.textPrimaryColor
                }
                AppBarIconButton {
                    id: closeButton
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "close"
                    onClicked: sheet.close()
                }
            }
            Flow {
                objectName: "groupPickerChips"
                x: 16
                width: parent.width - 32
                spacing: 8
                bottomPadding: 16
                Repeater {
                    model: sheet.model.pickerChips
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        objectName: "groupChip-" + chip.modelData.name
                        readonly property bool selected: chip.modelData.selected
                        implicitHeight: 34
                        implicitWidth: Math.min(label.implicitWidth + 28, column.width - 32)
                        radius: 10
                        color: chip.selected ? Controls.alpha(Theme.accentColor, 46)
                                             : (tap.pressed ? Controls.alpha(Theme.textPrimaryColor, 20)
                                                            : "transparent")
                        border.width: 1
                        border.color: chip.selected ? Theme.accentColor : Theme.borderColor
                        Text {
                            id: label
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, chip.width - 28)
                            text: (chip.selected ? "✓ " : "") + chip.modelData.name
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            font.weight: chip.selected ? 700 : 500
                            color: Theme.textPrimaryColor
                        }
                        MouseArea {
                            id: tap
                            anchors.fill: parent
                            onClicked: {
                                if (!sheet.opened)
                                    return;
                                if (sheet.model.pickGroup(chip.modelData.name))
                                    sheet.close();
                            }
                        }
                    }
                }
            }
        }
    }
}
