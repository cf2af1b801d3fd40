import QtQuick
import Vusk.UiKit

// The top bar of the account entry pages: a back arrow and the page's title.
Item {
    id: bar

    property string title
    // The language menu's model (LanguageMenuModel); none: no language button.
    property QtObject languageMenu: null
    signal backClicked()

    implicitHeight: 56

    AppBarIconButton {
        id: backButton
        objectName: "entryBack"
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        icon: "arrow_back"
        onClicked: bar.backClicked()
    }
    Text {
        objectName: "entryTitle"
        anchors.left: backButton.right
        anchors.leftMargin: 8
        anchors.right: language.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        elide: Text.ElideRight
        font.pixelSize: 20
        font.weight: Font.Medium
        color: (Theme.revision, Theme.textPrimaryColor)
    }
    Loader {
        id: language
        objectName: "entryLanguageSlot"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: active && item ? item.implicitWidth : 0
        active: bar.languageMenu !== null
        sourceComponent: LanguageMenuButton {
            model: bar.languageMenu
        }
    }
}
