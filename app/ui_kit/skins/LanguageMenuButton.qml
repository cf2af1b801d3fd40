import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The language button of an app bar (the sign-in page and the other account-entry pages, the
// gallery): a tap opens the four languages, the stored one marked with a heavier name and a
// check. The model is the settings screens' LanguageMenuModel.
Item {
    id: root

    required property QtObject model
    // The gallery draws the menu's list in place, open, below the button.
    property bool showsListInline: false
    // The menu's entries are made when it first opens, just before it shows: their flags and
    // the languages' own names take fonts (colour emoji, CJK) that the page itself does not.
    property bool menuWanted: false

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    AppBarIconButton {
        id: button
        objectName: "languageMenuButton"
        icon: "language"
        onClicked: {
            root.menuWanted = true;
            menu.open();
        }
        ToolTip.visible: hover.hovered
        ToolTip.text: root.model ? root.model.tooltip : ""
        HoverHandler { id: hover }
    }

    Menu {
        id: menu
        objectName: "languageMenu"
        y: button.height
        x: button.width - width
        Repeater {
            model: root.menuWanted && root.model ? root.model.items : []
            delegate: MenuItem {
                id: entry
                required property var modelData
                objectName: "languageItem_" + modelData.code
                contentItem: Row {
                    spacing: 12
                    Label {
                        text: entry.modelData.flag
                        font.pixelSize: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        objectName: "languageName_" + entry.modelData.code
                        text: entry.modelData.name
                        font.weight: entry.modelData.selected ? Font.DemiBold : Font.Normal
                        color: Theme.textPrimaryColor
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KitIcon {
                        visible: entry.modelData.selected
                        icon: "check"
                        size: 18
                        color: Theme.accentColor
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                onTriggered: if (root.model) root.model.choose(entry.modelData.code)
            }
        }
    }

    Rectangle {
        objectName: "languageInlineList"
        visible: root.showsListInline
        y: button.height + 4
        x: button.width - width
        width: 200
        height: inlineColumn.implicitHeight + 16
        radius: 8
        color: Theme.cardColor
        border.color: Theme.dividerColor
        Column {
            id: inlineColumn
            x: 16
            y: 8
            Repeater {
                model: root.showsListInline && root.model ? root.model.items : []
                delegate: Row {
                    id: inlineEntry
                    required property var modelData
                    height: 40
                    spacing: 12
                    Label {
                        text: inlineEntry.modelData.flag
                        font.pixelSize: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: inlineEntry.modelData.name
                        font.weight: inlineEntry.modelData.selected ? Font.DemiBold : Font.Normal
                        color: Theme.textPrimaryColor
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KitIcon {
                        visible: inlineEntry.modelData.selected
                        icon: "check"
                        size: 18
                        color: Theme.accentColor
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
