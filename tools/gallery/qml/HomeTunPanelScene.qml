import QtQuick
import Vusk.Screens.Home
import Vusk.Screens.Tools

// The home page as the home route shows it with the header's TUN panel open, the panel showing
// the DNS-tools view over a model made for this opening (`screen` is the page's gallery model:
// `home.page` the page's model, `dnsTools` the view's models).
Item {
    id: scene

    required property QtObject screen

    HomePage {
        id: page
        anchors.fill: parent
        model: scene.screen.home.page
        dnsTools: toolsView
    }

    // The header tile's action, as the user's press runs it.
    function openPanel() { page.openTunQuickPanel(); }

    Component {
        id: toolsView
        DnsToolsHost {
            views: scene.screen.dnsTools
        }
    }
}
