import QtQuick
import Vusk.UiKit
import Vusk.Screens.Nodes

// The proxy-chain page's body on the page background.
Rectangle {
    id: scene

    required property QtObject model

    color: Theme.pageBackgroundColor

    ProxyChainPage {
        anchors.fill: parent
        model: scene.model
    }
}
