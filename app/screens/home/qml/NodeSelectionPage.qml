import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Nodes
import Vusk.Screens.Settings

// The page the node card pushes: "Node" over the node list, with the quick actions as its only
// action. It slides up from one height below; after a pick its model asks once to close it.
Item {
    id: page
    objectName: "nodeSelectionPage"

    // NodeSelectionPageModel.
    required property QtObject model
    // NodeCardServices for the list's node tiles; by default the model's, none: plain rows.
    property QtObject services: page.model.services
    // The host pops the page (its back button, or once after a pick).
    signal backRequested()

    clip: true
    Component.onCompleted: {
        page.model.refreshTexts();
        slide.start();
    }

    Connections {
        target: page.model
        function onCloseRequested() { page.backRequested() }
    }

    AdaptivePage {
        id: frame
        width: page.width
        height: page.height
        backgroundColor: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
        scaffold: PageScaffoldState {
            title: page.model.title
            pageActions: [quickActions]
        }
        leading: Component {
            AppBarIconButton {
                objectName: "nodeSelectionBack"
                icon: "arrow_back"
                onClicked: page.backRequested()
            }
        }
        // The skin's own node list, else the stock body: the nodes page under the route row.
        body: page.model.stockBody ? stockBody : skinBody
        onCloseRequested: page.backRequested()

        NumberAnimation on y {
            id: slide
            running: false
            from: page.height
            to: 0
            duration: 320
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1]
        }
    }

    Component {
        id: skinBody
        GroupNodeList {
            model: page.model.list
            services: page.services
            hasNodeLines: page.model.nodeLine ? page.model.nodeLine.shown : false
            chosenLine: page.model.nodeLine ? page.model.nodeLine.choiceName : ""
            onOpenNodeLinePicker: if (page.model.nodeLine) page.model.nodeLine.open()
        }
    }
    Component {
        id: stockBody
        NodeListBody {
            routeSelector: page.model.nodeLine ? lineCard : null
            nodeView: Component {
                ProxiesPage {
                    model: page.model.proxies
                    cardServices: page.services
                }
            }
        }
    }
    Component {
        id: lineCard
        NodeLineCard {
            model: page.model.nodeLine
        }
    }

    Component {
        id: quickActions
        HomeQuickActions {
            model: page.model.quickActions
        }
    }
}
