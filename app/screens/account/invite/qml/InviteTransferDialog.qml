import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// "Transfer to Wallet": the status, the amount field with its "¥" mark and the note, Cancel and
// Confirm Transfer while idle. The model is the page's InviteDialogHandle; its dialog is the
// TransferDialogModel.
DialogFrame {
    id: frame
    objectName: "inviteTransferDialog"

    required property QtObject model
    readonly property QtObject dialog: model.dialog
    readonly property var texts: model.texts
    readonly property bool idle: !dialog.busy && !dialog.succeeded
    readonly property color accent: (Theme.revision, Theme.drawsDark ? Theme.accentColor
                                                                     : Theme.remapColor("#29C9F2"))

    title: texts.transferTitle
    dialogWidth: 360
    background: Rectangle {
        color: Theme.drawsDark ? Theme.cardColor : Theme.remapColor("white")
        radius: Theme.remapRadius(24)
    }

    InviteDialogStatus {
        Layout.fillWidth: true
        busy: frame.dialog.busy
        succeeded: frame.dialog.succeeded
        idleText: frame.model.amountLine
        busyText: frame.texts.transferring
        successText: frame.texts.transferSuccess
    }
    Text {
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: frame.idle
        text: frame.texts.transferAmount
        font.pixelSize: 13
        color: (Theme.revision, Theme.textSecondaryColor)
    }
    TextField {
        id: amount
        objectName: "transferAmountField"
        Layout.fillWidth: true
        visible: frame.idle
        leftPadding: 30
        placeholderText: frame.texts.enterTransferAmount
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        text: frame.dialog.amountText
        onTextEdited: frame.dialog.amountText = text
        color: (Theme.revision, Theme.textPrimaryColor)
        topPadding: 12
        bottomPadding: 12
        background: Rectangle {
            implicitHeight: 44
            radius: 12
            color: Theme.drawsDark ? "transparent" : Theme.remapColor("#F5F7FA")
            border.width: 1
            border.color: amount.activeFocus ? frame.accent
                                             : (Theme.drawsDark ? Theme.borderColor
                                                                : Theme.remapColor("#E0E5EC"))
        }
        Text {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "¥"
            font.pixelSize: 15
            color: (Theme.revision, Theme.textPrimaryColor)
        }
    }
    Text {
        Layout.fillWidth: true
        Layout.topMargin: 4
        visible: frame.idle
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: frame.texts.transferNote
        font.pixelSize: 14
        color: "#9E9E9E"
    }

    actions: [
        DialogButton {
            objectName: "transferCancel"
            visible: frame.idle
            text: frame.texts.cancel
            onClicked: frame.model.cancel()
        },
        DialogButton {
            objectName: "transferConfirm"
            visible: frame.idle
            text: frame.texts.confirmTransfer
            highlighted: true
            onClicked: frame.dialog.submit()
        }
    ]
}
