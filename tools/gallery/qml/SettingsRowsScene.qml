import QtQuick
import Vusk.UiKit

// A settings page's rows of every kind in a section card, a radio group and a menu tile, drawn
// in the look of the active skin's icon style.
Item {
    id: scene

    required property var texts

    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        Column {
            id: column
            width: parent.width
            spacing: 8
            SettingsSection {
                width: parent.width
                title: scene.texts.section
                subtitle: scene.texts.sectionSubtitle
            }
            SectionCard {
                width: parent.width
                header: scene.texts.card
                rows: [
                    Component {
                        SettingsRow { kind: "switch"; title: scene.texts.switchRow; checked: true }
                    },
                    Component {
                        SettingsRow { kind: "input"; title: scene.texts.inputRow; subtitle: "7890" }
                    },
                    Component {
                        SettingsRow { kind: "options"; title: scene.texts.optionsRow; subtitle: scene.texts.optionsValue }
                    },
                    Component {
                        SettingsRow { kind: "subPage"; title: scene.texts.subPageRow; subtitle: scene.texts.subPageSubtitle }
                    }
                ]
            }
            SettingsRow {
                width: parent.width
                kind: "radio"
                title: scene.texts.radioOn
                checked: true
            }
            SettingsRow {
                width: parent.width
                kind: "radio"
                title: scene.texts.radioOff
            }
            MenuTile {
                width: parent.width
                leadingIcon: "language"
                title: scene.texts.menuTile
                valueText: scene.texts.menuValue
            }
        }
    }
}
