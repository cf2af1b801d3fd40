import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The DNS query page: the DNS-tools view on the page colour, scrolling when the window is too
// low for it. The model is a DnsQueryPage.
Item {
    id: root

    required property QtObject model

    Rectangle {
        anchors.fill: parent
        color: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: tools.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height + 1
        clip: true
        ScrollBar.vertical: KitScrollBar {
            policy: scroll.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        DnsToolsView {
            id: tools
            width: parent.width
            model: root.model
        }
    }
}
