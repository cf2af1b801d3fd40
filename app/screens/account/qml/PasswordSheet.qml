import QtQuick
import QtQuick.Layouts
import Vusk.UiKit

// The change-password sheet: current, new and confirmation fields, each with its own eye, and
// Confirm Change (a ring while the change and the session check run).
AccountSheetFrame {
    id: sheet
    objectName: "passwordSheet"

    // PasswordSheetModel
    required property QtObject model
    property bool backShown: false
    signal backRequested()

    property bool currentHidden: true
    property bool nextHidden: true
    property bool confirmationHidden: true

    title: sheet.model.texts.title
    onCloseRequested: sheet.backRequested()

    Connections {
        target: sheet.model
        function onCloseRequested() { sheet.backRequested() }
    }

    ColumnLayout {
        width: parent.width
        // Closer in a low window, as the sheet's own gaps are.
        spacing: sheet.low ? 10 : 16
        AuthTextField {
            objectName: "passwordCurrent"
            Layout.fillWidth: true
            label: sheet.model.texts.current
            prefixIcon: "lock_outline"
            obscured: sheet.currentHidden
            text: sheet.model.current
            onTextChanged: sheet.model.current = text
            suffix: Component {
                EntryEyeToggle {
                    visibleText: !sheet.currentHidden
                    onToggled: sheet.currentHidden = !sheet.currentHidden
                }
            }
        }
        AuthTextField {
            objectName: "passwordNext"
            Layout.fillWidth: true
            label: sheet.model.texts.next
            prefixIcon: "lock_reset_outlined"
            obscured: sheet.nextHidden
            input.placeholderText: sheet.model.texts.nextHint
            input.placeholderTextColor: (Theme.revision, FormLooks.mutedTextColor())
            text: sheet.model.next
            onTextChanged: sheet.model.next = text
            suffix: Component {
                EntryEyeToggle {
                    visibleText: !sheet.nextHidden
                    onToggled: sheet.nextHidden = !sheet.nextHidden
                }
            }
        }
        AuthTextField {
            objectName: "passwordConfirmation"
            Layout.fillWidth: true
            label: sheet.model.texts.confirmation
            prefixIcon: "lock_reset_outlined"
            obscured: sheet.confirmationHidden
            text: sheet.model.confirmation
            onTextChanged: sheet.model.confirmation = text
            suffix: Component {
                EntryEyeToggle {
                    visibleText: !sheet.confirmationHidden
                    onToggled: sheet.confirmationHidden = !sheet.confirmationHidden
                }
            }
        }
    }

    footer: FilledActionButton {
        objectName: "passwordConfirm"
        width: parent ? parent.width : 0
        label: sheet.model.texts.button
        isLoading: sheet.model.busy
        action: sheet.model.busy ? null : function() { sheet.model.submit() }
    }
}
