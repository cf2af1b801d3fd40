import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The settings page's body: General, Network, Core / Diagnostics and About in one list, clear of
// the shell's bottom inset. The model is a SettingsPageModel.
Item {
    id: root

    required property QtObject model
    property bool paintsBackground: true

    Rectangle {
        anchors.fill: parent
        visible: root.paintsBackground
        color: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
    }

    ListView {
        id: list
        objectName: "settingsSections"
        anchors.fill: parent
        model: root.model.sections
        bottomMargin: root.model.bottomSpace
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        ScrollBar.vertical: KitScrollBar {}
        delegate: NetworkSettingsSection {
            required property string sectionKey
            required property string sectionTitle
            required property bool sectionShown
            required property var sectionRows
            width: ListView.view.width
            key: sectionKey
            title: sectionTitle
            shown: sectionShown
            rows: sectionRows
            grouped: root.model.grouped
            page: root.model
        }
    }
}
