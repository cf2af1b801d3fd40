import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The language button of an app bar: a tap opens the four languages, the stored one marked with
// a heavier name and a check. The model is a LanguageMenuModel.
Item {
    id: root

    required property QtObject model
    // The gallery shows the menu open.
    property bool openAtStart: false

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    AppBarIconButton {
        id: button
        objectName: "languageMenuButton"
        icon: "language"
        onClicked: menu.open()
        ToolTip.visible: hover.hovered
        ToolTip.text: root.model.tooltip
        HoverHandler { id: hover }
    }

    Menu {
        id: menu
        objectName: "languageMenu"
        y: button.height
        x: button.width - width
        Repeater {
            model: root.model.items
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
                onTriggered: root.model.choose(entry.modelData.code)
            }
        }
    }

    Component.onCompleted: if (openAtStart) menu.open()
}
