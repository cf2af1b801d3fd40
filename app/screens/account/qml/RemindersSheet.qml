import QtQuick
import Vusk.UiKit

// The e-mail reminders sheet: the expiry and the traffic reminder, each a switch row that is
// disabled while its change is saved.
AccountSheetFrame {
    id: sheet
    objectName: "remindersSheet"

    // RemindersSheetModel
    required property QtObject model
    property bool backShown: false
    signal backRequested()

    title: sheet.model.texts.title
    onCloseRequested: sheet.backRequested()

    ReminderRows {
        width: parent.width
        model: sheet.model
    }
}
