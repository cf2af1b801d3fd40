import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The confirmation before the waited order is cancelled: an orange header with a warning, the
// warning text in a pale orange box, "Return" and the orange "Continue Cancel". The model is a
// PaymentCancelConfirmModel.
Pane {
    id: dialog

    required property QtObject model
    readonly property int dialogWidth: 360
    readonly property real cardRadius: Theme.remapRadius(16)

    width: Window.width > 0 ? Math.min(dialogWidth, Window.width - 48) : dialogWidth
    padding: 0
    background: Rectangle {
        color: Theme.drawsDark ? Theme.cardColor : "white"
        radius: dialog.cardRadius
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "cancelHeader"
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 32
            color: "#FF9800"
            radius: dialog.cardRadius
            // Square lower corners: only the top ones follow the card.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: dialog.cardRadius
                color: parent.color
            }
            RowLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 16
                spacing: 10
                KitIcon {
                    icon: "warning_amber_rounded"
                    size: 28
                    color: "white"
                }
                Text {
                    objectName: "cancelTitle"
                    Layout.fillWidth: true
                    text: dialog.model.title
                    wrapMode: Text.Wrap
                    font.pixelSize: 18
                    font.weight: 700
                    color: "white"
                }
            }
        }

        Rectangle {
            objectName: "cancelBody"
            Layout.fillWidth: true
            Layout.margins: 16
            implicitHeight: body.implicitHeight + 24
            radius: Theme.remapRadius(8)
            color: "#FFF3E0"
            RowLayout {
                id: body
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
                KitIcon {
                    Layout.alignment: Qt.AlignTop
                    icon: "info_outline"
                    size: 18
                    color: "#F57C00"
                }
                Text {
                    objectName: "cancelText"
                    Layout.fillWidth: true
                    text: dialog.model.content
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    lineHeight: 1.5
                    // On the fixed pale orange in either theme.
                    color: "#3E2723"
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            spacing: 8
            Button {
                objectName: "cancelReturn"
                flat: true
                implicitHeight: 40
                onClicked: dialog.model.answer(false)
                contentItem: Text {
                    text: dialog.model.returnLabel
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.textSecondaryColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: Theme.remapRadius(10)
                    color: parent.down || parent.hovered
                           ? Qt.rgba(Theme.textSecondaryColor.r, Theme.textSecondaryColor.g,
                                     Theme.textSecondaryColor.b, 0.12)
                           : "transparent"
                }
            }
            Button {
                objectName: "cancelContinue"
                implicitHeight: 40
                onClicked: dialog.model.answer(true)
                contentItem: Text {
                    text: dialog.model.continueLabel
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: Theme.remapRadius(10)
                    color: parent.down ? "#F57C00" : "#FF9800"
                }
            }
        }
    }
}
