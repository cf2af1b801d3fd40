import QtQuick
import Vusk.UiKit
import Vusk.Screens.Account

// The plan purchase page with the root navigator's dialog layer above it, where the root view
// mounts it.
Item {
    id: scene

    required property QtObject model
    required property QtObject navigator

    PlanPurchasePage {
        id: page
        anchors.fill: parent
        model: scene.model
    }
    RootNavigator {
        anchors.fill: parent
        navigator: scene.navigator
        backdrop: page
    }
}
