import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The home cards the way a home shell's card column places them: for `view` "fastest" the
// fastest-node panel, the quick actions row and the panel in its tall form, at the height its
// content takes, as the classic shell's card column gives it;
// for "node" the node selection card in its own look and in the tile look; for "page" the
// node selection page the card pushes, filling the window.
Rectangle {
    id: scene

    required property QtObject screen

    color: (Theme.revision, Theme.pageBackgroundColor)

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        width: Math.min(420, scene.width - 32)
        spacing: 12

        Loader {
            width: parent.width
            active: scene.screen.view === "fastest"
            sourceComponent: Column {
                spacing: 12
                FastestNodePanel {
                    width: parent.width
                    model: scene.screen.panel
                }
                HomeQuickActions {
                    anchors.horizontalCenter: parent.horizontalCenter
                    model: scene.screen.quick
                }
                FastestNodePanel {
                    width: parent.width
                    tall: true
                    model: scene.screen.panel
                }
            }
        }
        Loader {
            width: parent.width
            active: scene.screen.view === "node"
            sourceComponent: Column {
                spacing: 12
                NodeSelectionCard {
                    width: parent.width
                    model: scene.screen.card
                }
                NodeSelectionCard {
                    width: parent.width
                    tileLook: true
                    inset: true
                    model: scene.screen.card
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: scene.screen.view === "page"
        sourceComponent: NodeSelectionPage {
            model: scene.screen.page
        }
    }
}
