import QtQuick
import Vusk.UiKit

// One section of the network settings page. Under a skin with its own settings-list style the
// rows sit in one card below the style's header (the grouped form); otherwise a plain header
// and the rows one under the other. A section without rows shows nothing.
Item {
    id: section

    property string key
    property string title
    property bool shown: true
    property var rows: []
    property bool grouped: false
    property QtObject page

    readonly property bool dark: Theme.drawsDark

    objectName: "networkSection_" + key
    visible: shown
    implicitHeight: shown ? body.implicitHeight : 0
    height: implicitHeight

    Column {
        id: body
        width: section.width

        // ---- the plain form ----
        SettingsSection {
            objectName: "networkSectionHeader_" + section.key
            visible: !section.grouped
            width: section.width
            title: section.title
        }
        Repeater {
            model: section.grouped ? [] : section.rows
            NetworkSettingsRow {
                required property var modelData
                width: body.width
                row: modelData
                page: section.page
            }
        }

        // ---- the grouped form: the kit's section card in the skin's frame ----
        SectionCard {
            objectName: "networkSectionCard_" + section.key
            visible: section.grouped
            width: section.width
            height: (section.grouped) ? implicitHeight : 0
            header: section.title
            dark: section.dark
            rowData: section.grouped ? section.rows : []
            rowDelegate: Component {
                NetworkSettingsRow {
                    required property var modelData
                    width: parent ? parent.width : 0
                    row: modelData
                    page: section.page
                }
            }
        }
    }
}
