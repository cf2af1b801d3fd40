import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The bypass domain list editor; once drawn it puts its Reset action into the title bar of
// the page that holds it.
Item {
    id: root
    objectName: "bypassDomainPage"

    // BypassDomainEditor
    required property QtObject page

    Component {
        id: resetAction
        AppBarIconButton {
            objectName: "bypassDomainReset"
            icon: "replay"
            HoverHandler { id: hover }
            ToolTip.visible: hover.hovered
            ToolTip.text: root.page.resetText
            ToolTip.delay: 600
            onClicked: root.page.reset()
        }
    }

    KeyValueEditor {
        anchors.fill: parent
        model: root.page.editor
    }

    // The scaffold is set up once the page is in it; a page closed before then (its editor
    // gone) sets nothing up.
    Component.onCompleted: Qt.callLater(() => {
        if (root && root.page)
            root.page.attachScaffold(root, [resetAction])
    })
}
