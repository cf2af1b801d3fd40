import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The mode tile: an ActionTile showing the mode in force; its tap opens the mode sheet, a
// bottom sheet with one row per offered mode. `model` is a BoardOutboundModeModel, `sheet` the
// QuickModeSheetPresenter it opens the sheet through.
Item {
    id: board

    required property QtObject model
    required property QtObject sheet

    implicitWidth: tile.implicitWidth
    implicitHeight: tile.implicitHeight

    ActionTile {
        id: tile
        objectName: "boardOutboundModeTile"
        anchors.fill: parent
        icon: "swap_horiz_rounded"
        title: board.model.title
        subtitle: board.model.subtitle
        trailingIcon: "keyboard_arrow_down_rounded"
        onTapped: board.model.tap()
    }

    Connections {
        target: board.model
        function onCloseSheetRequested() { board.sheet.close() }
    }

    ModalSheet {
        id: popup
        objectName: "modeSheet"
        parent: Overlay.overlay
        visible: board.sheet.open
        dim: true
        width: parent ? parent.width : 0
        x: 0
        y: parent ? parent.height - height : 0
        padding: 0
        onClosed: board.sheet.close()

        background: Rectangle {
            color: Theme.cardColor
            radius: Theme.remapRadius(board.sheet.topCornerRadius)
            // Only the top corners are rounded.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: parent.radius
                color: parent.color
            }
        }

        contentItem: AccentScope {
            implicitHeight: body.implicitHeight
            // The sheet's own close, at its top right beside the centred title.
            AppBarIconButton {
                objectName: "modeSheetClose"
                z: 1
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: 8
                anchors.rightMargin: 8
                icon: "close"
                colour: Theme.textSecondaryColor
                onClicked: board.sheet.close()
            }
            ColumnLayout {
                id: body
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 0

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 10
                    width: 40
                    height: 4
                    radius: Theme.remapRadius(2)
                    color: Theme.dividerColor
                }
                Text {
                    objectName: "modeSheetTitle"
                    Layout.topMargin: 12
                    Layout.alignment: Qt.AlignHCenter
                    text: board.sheet.title
                    font.pixelSize: 16
                    font.weight: 700
                    color: Theme.textPrimaryColor
                }
                Item { Layout.preferredHeight: 10 }
                Repeater {
                    model: board.model.sheetRows
                    delegate: Item {
                        id: sheetRow
                        required property var modelData
                        readonly property color accent: {
                            Theme.revision;
                            return Styling.accentColorOf(sheetRow);
                        }
                        objectName: "modeSheetRow_" + modelData.mode
                        Layout.fillWidth: true
                        Layout.preferredHeight: 56
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.label

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            spacing: 12
                            Rectangle {
                                Layout.preferredWidth: 38
                                Layout.preferredHeight: 38
                                radius: 19
                                color: sheetRow.modelData.current
                                       ? Qt.rgba(sheetRow.accent.r, sheetRow.accent.g, sheetRow.accent.b, 0.15)
                                       : Qt.rgba(Theme.surfaceVariantColor.r, Theme.surfaceVariantColor.g,
                                                 Theme.surfaceVariantColor.b, 0.5)
                                KitIcon {
                                    anchors.centerIn: parent
                                    icon: sheetRow.modelData.icon
                                    size: 20
                                    color: sheetRow.modelData.current ? sheetRow.accent
                                                                      : Theme.textSecondaryColor
                                }
                            }
                            Text {
                                Layout.fillWidth: true
                                text: sheetRow.modelData.label
                                font.pixelSize: 15
                                font.weight: sheetRow.modelData.current ? 700 : 500
                                color: sheetRow.modelData.current ? sheetRow.accent : Theme.textPrimaryColor
                                elide: Text.ElideRight
                            }
                            KitIcon {
                                objectName: "modeSheetCheck"
                                visible: sheetRow.modelData.current
                                icon: "check_circle_rounded"
                                size: 22
                                color: sheetRow.accent
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: board.model.pickRow(sheetRow.modelData.mode)
                        }
                    }
                }
                Item { Layout.preferredHeight: 8 }
            }
        }
    }
}
