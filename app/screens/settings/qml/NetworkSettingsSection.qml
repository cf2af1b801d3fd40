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
    readonly property string styleName: (Theme.revision, Controls.iconStyle())
    readonly property var frame: (Theme.revision, Theme.sectionFrame(styleName === "none" ? "system" : styleName, dark))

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

        // ---- the grouped form ----
        Item {
            visible: section.grouped
            width: section.width
            height: visible ? groupedHeader.implicitHeight : 0
            SectionHeader {
                id: groupedHeader
                x: 16
                width: parent.width - 32
                title: section.title
                dark: section.dark
            }
        }
        Rectangle {
            objectName: "networkSectionCard_" + section.key
            visible: section.grouped
            x: section.frame.inset !== undefined ? section.frame.inset : 16
            width: section.width - 2 * x
            height: visible ? cardRows.implicitHeight : 0
            radius: section.frame.radius !== undefined ? section.frame.radius : 12
            color: section.frame.fill !== undefined ? section.frame.fill : Theme.cardColor
            clip: true
            Column {
                id: cardRows
                width: parent.width
                Repeater {
                    model: section.grouped ? section.rows : []
                    Column {
                        required property var modelData
                        required property int index
                        width: cardRows.width
                        Rectangle {
                            visible: index > 0 && cardRow.rowShown
                            x: 16
                            width: parent.width - 16
                            height: 0.5
                            color: (Theme.revision, Theme.borderColor)
                        }
                        NetworkSettingsRow {
                            id: cardRow
                            width: parent.width
                            row: modelData
                            page: section.page
                        }
                    }
                }
            }
        }
    }
}
