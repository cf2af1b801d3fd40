import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// "textInput": one outlined field over an InputDialogForm. The plain form has Submit and, when
// a default differs from the starting text, Reset (closes with the default); the labelled form
// ("required") has Confirm and refuses an empty field. The field's message shows once the user
// has edited it or tried to close; invalid input never closes the dialog.
DialogFrame {
    id: dialog

    required property QtObject navigator
    required property var props
    property QtObject model: null

    function prop(name, fallback) {
        const v = props[name];
        return v === undefined || v === null ? fallback : v;
    }

    readonly property InputDialogForm form: InputDialogForm {
        validator: dialog.prop("validator", null)
        startText: dialog.prop("value", "")
        defaultValue: dialog.prop("resetText", "")
        hasDefault: dialog.prop("hasDefault", dialog.prop("resetText", "").length > 0)
        required: dialog.prop("required", false)
        label: dialog.prop("fieldLabel", "")
    }

    function submit() {
        if (dialog.form.submit(field.text)) dialog.navigator.finish(field.text);
    }

    title: prop("title", "")
    dialogWidth: prop("width", 340)
    Component.onCompleted: {
        form.setUp();
        field.forceActiveFocus();
    }

    Label {
        objectName: "dialogFieldLabel"
        visible: text.length > 0
        text: dialog.form.label
        color: Theme.textSecondaryColor
        font.pixelSize: 12
    }
    KitTextField {
        id: field
        objectName: "dialogInput"
        Layout.fillWidth: true
        text: dialog.form.startText
        invalid: dialog.form.error.length > 0
        onTextEdited: dialog.form.edited(text)
        onAccepted: dialog.submit()
    }
    Label {
        objectName: "dialogInputError"
        Layout.fillWidth: true
        visible: text.length > 0
        text: dialog.form.error
        // On a dark dialog the skin's danger tone, which is light enough to read there.
        color: (Theme.revision, Theme.drawsDark ? Theme.dangerColor : "#DC2626")
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    actions: [
        DialogButton {
            objectName: "dialogInputReset"
            visible: dialog.form.showReset
            text: dialog.form.resetText
            onClicked: dialog.navigator.finish(dialog.form.defaultValue)
        },
        DialogButton {
            objectName: "dialogInputOk"
            highlighted: true
            text: dialog.form.required ? dialog.form.confirmText : dialog.form.submitText
            onClicked: dialog.submit()
        }
    ]
}
