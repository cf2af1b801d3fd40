import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// "Add process": one field (placeholder chrome.exe) with the help text under it, Cancel and
// Confirm, over a ProcessNameDialogModel.
DialogFrame {
    id: dialog

    required property QtObject model

    title: model.title
    dialogWidth: 360
    Component.onCompleted: field.forceActiveFocus()

    KitTextField {
        id: field
        objectName: "processNameField"
        Layout.fillWidth: true
        placeholderText: dialog.model.placeholder
        text: dialog.model.text
        onTextEdited: dialog.model.text = text
        onAccepted: dialog.model.confirm()
    }
    Label {
        objectName: "processNameHint"
        Layout.fillWidth: true
        text: dialog.model.hint
        wrapMode: Text.Wrap
        color: (Theme.revision, Theme.textSecondaryColor)
        font.pixelSize: 12
    }

    actions: [
        DialogButton {
            objectName: "processNameCancel"
            text: dialog.model.cancelText
            onClicked: dialog.model.cancel()
        },
        DialogButton {
            objectName: "processNameConfirm"
            highlighted: true
            text: dialog.model.confirmText
            onClicked: dialog.model.confirm()
        }
    ]
}
