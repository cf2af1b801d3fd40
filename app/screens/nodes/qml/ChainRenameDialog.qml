import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// "chainRename": the rename of a chain (its label, with a hint) or of an own node (its name).
// One outlined field, focused on open, one line and limited in length; submitting the field or
// Confirm closes with its text, Cancel with none.
DialogFrame {
    id: dialog

    required property QtObject navigator
    required property var props
    property QtObject model: null

    function prop(name, fallback) {
        const v = props[name];
        return v === undefined || v === null ? fallback : v;
    }

    title: prop("title", "")
    dialogWidth: 340
    Component.onCompleted: field.forceActiveFocus()

    Label {
        objectName: "chainRenameLabel"
        text: dialog.prop("fieldLabel", "")
        color: Theme.textSecondaryColor
        font.pixelSize: 12
    }
    KitTextField {
        id: field
        objectName: "chainRenameInput"
        Layout.fillWidth: true
        text: dialog.prop("value", "")
        placeholderText: dialog.prop("hint", "")
        maximumLength: dialog.prop("maxLength", 30)
        onAccepted: dialog.navigator.finish(field.text)
    }

    actions: [
        DialogButton {
            objectName: "chainRenameCancel"
            text: dialog.prop("cancelText", "")
            onClicked: dialog.navigator.finish(undefined)
        },
        DialogButton {
            objectName: "chainRenameConfirm"
            highlighted: true
            text: dialog.prop("confirmText", "")
            onClicked: dialog.navigator.finish(field.text)
        }
    ]
}
