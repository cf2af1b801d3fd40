import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The confirmation of signing out every other device: the title, the text, the tick box that
// also resets the subscription (unticked at first), "Cancel" and the red confirm button. The
// model is a KickOthersDialogModel.
Pane {
    id: dialog

    required property QtObject model
    readonly property int dialogWidth: 380
    readonly property real cardRadius: Theme.remapRadius(16)
    // The tick and the confirm label on the danger fill: white, or the dark ink on a light
    // danger tone (the dark looks').
    readonly property color onDanger: (Theme.revision, Styling.inkOn(Theme.dangerColor, "white",
                                                                     false))

    width: Window.width > 0 ? Math.min(dialogWidth, Window.width - 48) : dialogWidth
    padding: 20
    background: Rectangle {
        color: Theme.drawsDark ? Theme.cardColor : "white"
        radius: dialog.cardRadius
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        Text {
            objectName: "kickOthersTitle"
            Layout.fillWidth: true
            text: dialog.model.title
            wrapMode: Text.Wrap
            font.pixelSize: 18
            font.weight: 700
            color: Theme.textPrimaryColor
        }
        Text {
            Layout.fillWidth: true
            text: dialog.model.content
            wrapMode: Text.Wrap
            font.pixelSize: 14
            lineHeight: 1.3
            color: Theme.textSecondaryColor
        }
        RowLayout {
            objectName: "kickOthersOption"
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                implicitWidth: 20
                implicitHeight: 20
                radius: 4
                color: dialog.model.checked ? Theme.dangerColor : "transparent"
                border.width: dialog.model.checked ? 0 : 2
                border.color: Theme.textSecondaryColor
                KitIcon {
                    anchors.centerIn: parent
                    visible: dialog.model.checked
                    icon: "check"
                    size: 16
                    color: dialog.onDanger
                }
            }
            Text {
                Layout.fillWidth: true
                text: dialog.model.optionLabel
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: Theme.textPrimaryColor
            }
            TapHandler { onTapped: dialog.model.checked = !dialog.model.checked }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "kickOthersCancel"
                flat: true
                implicitHeight: 40
                onClicked: dialog.model.answer(false)
                contentItem: Text {
                    text: dialog.model.cancelLabel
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
                objectName: "kickOthersConfirm"
                implicitHeight: 40
                onClicked: dialog.model.answer(true)
                contentItem: Text {
                    text: dialog.model.confirmLabel
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: dialog.onDanger
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: Theme.remapRadius(10)
                    color: Theme.dangerColor
                    opacity: parent.down ? 0.85 : 1
                }
            }
        }
    }
}
