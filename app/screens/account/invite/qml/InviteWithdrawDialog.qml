import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// "Withdraw Commission": the status, the insufficient-balance line, the method chooser, the
// account field and the notice, then Cancel and Submit Request while idle. The model is the
// page's InviteDialogHandle; its dialog is the WithdrawSheetModel.
DialogFrame {
    id: frame
    objectName: "inviteWithdrawDialog"

    required property QtObject model
    readonly property QtObject dialog: model.dialog
    readonly property var texts: model.texts
    readonly property bool idle: !dialog.busy && !dialog.succeeded
    readonly property var entries: (dialog.methods, model.methodEntries())
    readonly property color accent: (Theme.revision, Theme.drawsDark ? Theme.accentColor
                                                                     : Theme.remapColor("#29C9F2"))
    readonly property color fieldFill: Theme.drawsDark ? "transparent" : Theme.remapColor("#F5F7FA")

    title: texts.withdrawTitle
    dialogWidth: 380
    background: Rectangle {
        color: Theme.drawsDark ? Theme.cardColor : Theme.remapColor("white")
        radius: Theme.remapRadius(24)
    }

    InviteDialogStatus {
        Layout.fillWidth: true
        busy: frame.dialog.busy
        succeeded: frame.dialog.succeeded
        idleText: frame.model.amountLine
        busyText: frame.texts.submitting
        successText: frame.texts.withdrawSubmitted
    }
    Text {
        objectName: "withdrawInsufficient"
        Layout.fillWidth: true
        visible: frame.dialog.available <= 0 && !frame.dialog.succeeded
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: frame.texts.insufficient
        font.pixelSize: 13
        color: (Theme.revision, Theme.dangerColor)
    }
    Text {
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: frame.idle
        text: frame.texts.withdrawMethod
        font.pixelSize: 13
        color: (Theme.revision, Theme.textSecondaryColor)
    }
    ComboBox {
        id: method
        objectName: "withdrawMethod"
        Layout.fillWidth: true
        visible: frame.idle
        model: frame.entries
        textRole: "label"
        valueRole: "method"
        displayText: currentIndex < 0 ? frame.texts.selectWithdrawMethod : currentText
        currentIndex: {
            for (let i = 0; i < frame.entries.length; ++i)
                if (frame.entries[i].method === frame.dialog.selectedMethod)
                    return i;
            return -1;
        }
        onActivated: (index) => frame.dialog.selectedMethod = frame.entries[index].method
        indicator: KitIcon {
            x: method.width - width - 10
            y: (method.height - height) / 2
            icon: "expand_more"
            size: 20
            color: (Theme.revision, Theme.textSecondaryColor)
        }
        background: Rectangle {
            implicitHeight: 44
            radius: 12
            color: frame.fieldFill
            border.width: 1
            border.color: method.activeFocus ? frame.accent
                                             : (Theme.drawsDark ? Theme.borderColor
                                                                : Theme.remapColor("#E0E5EC"))
        }
    }
    Text {
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: frame.idle
        text: frame.texts.withdrawAccount
        font.pixelSize: 13
        color: (Theme.revision, Theme.textSecondaryColor)
    }
    TextField {
        id: account
        objectName: "withdrawAccountField"
        Layout.fillWidth: true
        visible: frame.idle
        placeholderText: frame.texts.enterYourAccount
        text: frame.dialog.accountText
        onTextEdited: frame.dialog.accountText = text
        color: (Theme.revision, Theme.textPrimaryColor)
        topPadding: 12
        bottomPadding: 12
        background: Rectangle {
            implicitHeight: 44
            radius: 12
            color: frame.fieldFill
            border.width: 1
            border.color: account.activeFocus ? frame.accent
                                              : (Theme.drawsDark ? Theme.borderColor
                                                                 : Theme.remapColor("#E0E5EC"))
        }
    }
    Text {
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: frame.idle
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: frame.texts.withdrawNotice
        font.pixelSize: 12
        color: "#9E9E9E"
    }

    actions: [
        DialogButton {
            objectName: "withdrawCancel"
            visible: frame.idle
            text: frame.texts.cancel
            onClicked: frame.model.cancel()
        },
        DialogButton {
            objectName: "withdrawSubmit"
            visible: frame.idle
            enabled: frame.dialog.available > 0
            opacity: enabled ? 1 : 0.4
            text: frame.texts.submitRequest
            highlighted: true
            onClicked: frame.dialog.submit()
        }
    ]
}
