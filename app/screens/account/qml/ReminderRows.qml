import QtQuick
import Vusk.UiKit

// The expiry and the traffic reminder switches of a RemindersSheetModel: each row is disabled
// while its change is saved. Shown in the reminders sheet and in the user centre's card.
Column {
    id: rows

    required property QtObject model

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
            // Named by its row and telling whether it is on, for assistive technology.
            Accessible.name: row.title
            Accessible.checked: toggle.checked
            value: row.value
            enabled: !row.busy
            opacity: row.busy ? 0.6 : 1
            onValueToggled: (value) => row.flipped(value)
        }
    }

    ReminderRow {
        objectName: "reminderExpiry"
        icon: "mark_email_read_outlined"
        title: rows.model.texts.expiry
        description: rows.model.texts.expiryDesc
        value: rows.model.expiryOn
        busy: rows.model.expiryBusy
        onFlipped: (value) => rows.model.setExpiry(value)
    }
    Rectangle {
        width: parent.width
        height: 1
        color: (Theme.revision, Theme.dividerColor)
    }
    ReminderRow {
        objectName: "reminderTraffic"
        icon: "data_usage"
        title: rows.model.texts.traffic
        description: rows.model.texts.trafficDesc
        value: rows.model.trafficOn
        busy: rows.model.trafficBusy
        onFlipped: (value) => rows.model.setTraffic(value)
    }
}
