import QtQuick
import Vusk.UiKit
import Vusk.Screens.Settings

// The settings page as the user centre opens it: in the kit's page scaffold titled "Tools".
Item {
    id: scene

    required property QtObject model

    AdaptivePage {
        anchors.fill: parent
        scaffold: PageScaffoldState { title: scene.model.title }
        backgroundColor: Theme.pageBackgroundColor
        body: Component {
            SettingsPage { model: scene.model; paintsBackground: false }
        }
    }
}
