import QtQuick
import Vusk.UiKit
import Vusk.Screens.Settings

// The network settings page as the settings page opens it: in the kit's page scaffold under
// its title, the Reset action in the title bar.
Item {
    id: scene

    required property QtObject model

    AdaptivePage {
        anchors.fill: parent
        scaffold: PageScaffoldState { title: scene.model.title }
        backgroundColor: Theme.pageBackgroundColor
        body: Component {
            NetworkSettingsPage { model: scene.model; paintsBackground: false }
        }
    }
}
