import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The header's drop-down TUN panel: a 260 wide panel at the page's top right corner, just below
// its 64 high header, over a transparent barrier; a press outside closes it. Its whole content
// is the DNS-tools view, made anew each time the panel opens; on a window too low for it the
// content scrolls. The panel is placed over the item it is declared in (the home page).
ModalSheet {
    id: panel
    objectName: "headerMenuPanel"

    // The DNS-tools view; while none is given, the panel shows its heading alone.
    property Component content: null
    property string heading

    readonly property bool dark: Theme.drawsDark
    // The room below the panel's top that the page leaves it.
    readonly property real room: Math.max(0, (parent ? parent.height : 0) - y - 8)

    x: (parent ? parent.width : 0) - width - 8
    y: 64
    width: 260
    height: Math.min(implicitHeight, panel.room)
    padding: 0
    dim: false

    // Raised (elevation 8) unless a skin is active; a skin's panel has a hairline border instead.
    background: Item {
        BoxShadows {
            anchors.fill: parent
            visible: !Theme.skinActive
            radius: surface.radius
            shadows: [{ "color": "#33000000", "dx": 0, "dy": 5, "blur": 10, "spread": -5 },
                      { "color": "#24000000", "dx": 0, "dy": 8, "blur": 10, "spread": 1 },
                      { "color": "#1F000000", "dx": 0, "dy": 3, "blur": 14, "spread": 2 }]
        }
        Rectangle {
            id: surface
            anchors.fill: parent
            radius: Theme.remapRadius(16)
            color: panel.dark ? Theme.backgroundColor : "#FFFFFF"
            border.width: Theme.skinActive ? 1 : 0
            border.color: Theme.borderColor
        }
    }

    contentItem: AccentScope {
        dark: panel.dark
        surfaceColor: panel.dark ? Theme.backgroundColor : "#FFFFFF"
        clip: true
        implicitHeight: body.implicitHeight

        Flickable {
            id: scroll
            objectName: "headerMenuScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height + 1
            clip: true
            ScrollBar.vertical: KitScrollBar {
                policy: scroll.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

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
