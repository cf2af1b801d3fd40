import QtQuick
import Vusk.UiKit

// The form column six sign-in layouts share: the e-mail label and field, 16, the password
// label and field, 10, the options row, then 10 and the notice when there is one, 18, the
// skin's primary button, 18, the footer. Its children take its full width; it takes only the
// height it needs. The form never validates by itself: the page does, through `formKey`.
Column {
    id: form
    objectName: "signInForm"

    // SignInPageParts.
    required property QtObject parts
    // The skin's primary button.
    required property Component primaryButton
    readonly property var formKey: parts.formKey
    // In a window this low (the smallest is 400) the labels over the fields stay out, each
    // field naming itself inside, and the gaps halve: the login control stays in the first
    // screen.
    readonly property bool compact: Window.height > 0 && Window.height < 480

    component Gap: Item {
        property real size
        width: 1
        height: form.compact ? size / 2 : size
    }
    component Part: Loader {
        width: form.width
    }

    Part {
        objectName: "emailLabelSlot"
        visible: !form.compact
        sourceComponent: form.parts.emailLabel
    }
    Part { objectName: "emailFieldSlot"; sourceComponent: form.parts.emailField }
    Gap { size: 16 }
    Part {
        objectName: "passwordLabelSlot"
        visible: !form.compact
        sourceComponent: form.parts.passwordLabel
    }
    Part { objectName: "passwordFieldSlot"; sourceComponent: form.parts.passwordField }
    Gap { size: 10 }
    Part { objectName: "optionsRowSlot"; sourceComponent: form.parts.optionsRow }
    Gap { objectName: "noticeGap"; size: 10; visible: form.parts.notice !== null }
    Part {
        objectName: "noticeSlot"
        visible: form.parts.notice !== null
        sourceComponent: form.parts.notice
    }
    Gap { size: 18 }
    Part { objectName: "primaryButtonSlot"; sourceComponent: form.primaryButton }
    Gap { size: 18 }
    Part { objectName: "footerSlot"; sourceComponent: form.parts.footer }
}
