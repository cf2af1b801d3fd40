import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The header's drop-down TUN panel: a 260 wide panel at the window's top right corner over a
// transparent barrier; a press outside closes it. Its whole content is the DNS-tools view, made
// anew each time the panel opens; on a window too low for it the content scrolls.
Popup {
    id: panel
    objectName: "headerMenuPanel"

    // The DNS-tools view; while none is given, the panel shows its heading alone.
    property Component content: null
    property string heading

    readonly property bool dark: Theme.drawsDark
    // The room below the panel's top that the window leaves it.
    readonly property real room: Math.max(0, (parent ? parent.height : 0) - y - 8)

    parent: Overlay.overlay
    x: (parent ? parent.width : 0) - width - 8
    y: 64
    width: 260
    height: Math.min(implicitHeight, panel.room)
    padding: 0
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: Rectangle {
        radius: Theme.remapRadius(16)
        color: panel.dark ? Theme.backgroundColor : "#FFFFFF"
        border.width: Theme.skinActive ? 1 : 0
        border.color: Theme.borderColor
    }

    contentItem: AccentScope {
        dark: panel.dark
        surfaceColor: panel.dark ? Theme.backgroundColor : "#FFFFFF"
        clip: true
        implicitHeight: body.implicitHeight

        Flickable {
            objectName: "headerMenuScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height + 1
            clip: true
            ScrollBar.vertical: KitScrollBar {}

            Loader {
                id: body
                objectName: "headerMenuContent"
                width: parent.width
                // A fresh view (and with it a fresh model) on every opening.
                active: panel.visible
                sourceComponent: panel.content ? panel.content : emptyContent
            }
        }
    }

    Component {
        id: emptyContent
        Item {
            implicitHeight: 52
            Text {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                verticalAlignment: Text.AlignVCenter
                text: panel.heading
                color: Theme.textPrimaryColor
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
    }
}
