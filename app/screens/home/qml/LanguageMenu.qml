import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The app-language menu of the sign-in pages' title bars: an icon button whose menu lists the
// four languages with flag and name, the stored one ticked. Its model is a LanguageMenuModel;
// a choice stores the language's code there.
ToolButton {
    id: root

    required property QtObject model

    objectName: "languageMenuButton"
    padding: 4
    implicitWidth: 36
    implicitHeight: 36
    ToolTip.visible: hovered
    ToolTip.text: root.model.tooltip
    ToolTip.delay: 500
    Accessible.name: root.model.tooltip

    contentItem: KitIcon {
        icon: "language"
        size: 20
        color: (Theme.revision, Theme.textPrimaryColor)
    }
    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "languageMenu"
        y: root.height

        Instantiator {
            model: root.model.languages
            delegate: MenuItem {
                required property var modelData
                objectName: "language_" + modelData.code
                checkable: true
                checked: modelData.current
                text: modelData.flag + "  " + modelData.name
                onTriggered: root.model.choose(modelData.code)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
