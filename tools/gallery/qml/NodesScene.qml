import QtQuick
import Vusk.Screens.Nodes

// The nodes screens over the screen the gallery built: the proxies page, or the group node list
// under the node list body.
Item {
    id: scene

    required property QtObject screen

    function openGroupPicker() {
        if (pageLoader.item)
            pageLoader.item.openGroupPicker();
    }

    Loader {
        id: pageLoader
        anchors.fill: parent
        active: scene.screen.view === "page"
        sourceComponent: ProxiesPage {
            model: scene.screen.page
            cardServices: scene.screen.services
        }
    }
    Loader {
        anchors.fill: parent
        active: scene.screen.view === "list"
        sourceComponent: NodeListBody {
            nodeView: GroupNodeList {
                // The body's row is the one on top.
                routeSelector: null
                model: scene.screen.list
                services: scene.screen.services
            }
        }
    }
}
