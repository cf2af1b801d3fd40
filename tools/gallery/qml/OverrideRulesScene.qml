import QtQuick
import Vusk.UiKit
import Vusk.Screens.Settings

// The custom rules page as the custom-rules tile opens it: in the kit's page scaffold under its
// title, with the root navigator's dialog layer above it for the rule dialog.
Item {
    id: scene

    // {page: OverrideRulesPageModel, navigator: RootNavigatorState}
    required property QtObject model

    // As the app pushes it: on the skin's backdrop where the skin has one.
    Rectangle {
        id: backdrop
        anchors.fill: parent
        color: (Theme.revision, Theme.wrapsPages) ? "transparent" : Theme.pageBackgroundColor
        ShieldPageWrapper {
            anchors.fill: parent
            visible: (Theme.revision, Theme.wrapsPages)
        }
        OverrideRulesSheet {
            anchors.fill: parent
            page: scene.model.page
        }
    }
    RootNavigator {
        anchors.fill: parent
        navigator: scene.model.navigator
        backdrop: backdrop
    }
}
