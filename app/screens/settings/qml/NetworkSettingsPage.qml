import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The network settings page's body inside its page scaffold: the five sections in one list and
// the Reset action in the title bar. The model is a NetworkSettingsPageModel.
Item {
    id: root

    required property QtObject model
    // The gallery and a page without a scaffold of its own paint the page colour.
    property bool paintsBackground: true

    Rectangle {
        anchors.fill: parent
        visible: root.paintsBackground
        color: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
    }

    Component {
        id: resetAction
        AppBarIconButton {
            objectName: "networkReset"
            icon: "replay"
            onClicked: root.model.reset()
            ToolTip.visible: hovered
            ToolTip.text: root.model.resetText
            readonly property bool hovered: resetHover.hovered
            HoverHandler { id: resetHover }
        }
    }

    // The scaffold is set up once the page is in it.
    Component.onCompleted: Qt.callLater(() => {
        if (root.model)
            root.model.attachScaffold(root, [resetAction])
    })

    ListView {
        id: list
        objectName: "networkSections"
        anchors.fill: parent
        model: root.model.sections
        bottomMargin: 24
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
