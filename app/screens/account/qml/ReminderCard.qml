import QtQuick
import Vusk.UiKit

// The user centre's e-mail reminder card: the two reminder switches on a card like the
// centre's tile cards.
Rectangle {
    id: card
    objectName: "reminderCard"

    // RemindersSheetModel
    required property QtObject model
    // The look drawn, unless the page says otherwise.
    property bool dark: Theme.drawsDark

    implicitHeight: rows.implicitHeight + 16
    radius: (Theme.revision, Theme.remapRadius(20))
    color: (Theme.revision, dark ? Theme.cardColor : "#FFFFFF")
    border.width: dark ? 0 : 1
    border.color: (Theme.revision, Theme.dividerOrColor("#E0E5EC"))

    ReminderRows {
        id: rows
        x: 16
        y: 8
        width: card.width - 32
        model: card.model
    }
}
