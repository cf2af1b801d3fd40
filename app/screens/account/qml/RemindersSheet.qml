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

    component ReminderRow: Item {
        id: row
        property string icon
        property string title
        property string description
        property bool value
        property bool busy
        signal flipped(bool value)
        width: parent.width
        height: Math.max(56, texts.height + 20)
        KitIcon {
            x: 0
            anchors.verticalCenter: parent.verticalCenter
            icon: row.icon
            size: 22
            color: (Theme.revision, Theme.accentColor)
        }
        Column {
            id: texts
            x: 36
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - x - toggle.width - 12
            spacing: 2
            Text {
                width: parent.width
                text: row.title
                wrapMode: Text.Wrap
                font.pixelSize: 15
                font.weight: 600
                color: (Theme.revision, Theme.textPrimaryColor)
            }
            Text {
                width: parent.width
                text: row.description
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: (Theme.revision, Theme.textSecondaryColor)
            }
        }
        SettingSwitch {
            id: toggle
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            value: row.value
            enabled: !row.busy
            opacity: row.busy ? 0.6 : 1
            onValueToggled: (value) => row.flipped(value)
        }
    }

    Column {
        width: parent.width
        ReminderRow {
            objectName: "reminderExpiry"
            icon: "mark_email_read_outlined"
            title: sheet.model.texts.expiry
            description: sheet.model.texts.expiryDesc
            value: sheet.model.expiryOn
            busy: sheet.model.expiryBusy
            onFlipped: (value) => sheet.model.setExpiry(value)
        }
        Rectangle {
            width: parent.width
            height: 1
            color: (Theme.revision, Theme.dividerColor)
        }
        ReminderRow {
            objectName: "reminderTraffic"
            icon: "data_usage"
            title: sheet.model.texts.traffic
            description: sheet.model.texts.trafficDesc
            value: sheet.model.trafficOn
            busy: sheet.model.trafficBusy
            onFlipped: (value) => sheet.model.setTraffic(value)
        }
    }
}
