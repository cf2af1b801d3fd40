import QtQuick
import Vusk.UiKit
import Vusk.Screens.Tools

// The logs page as the tools page opens it: in the kit's page scaffold under its title.
Item {
    id: scene

    required property QtObject model

    AdaptivePage {
        anchors.fill: parent
        scaffold: PageScaffoldState { title: scene.model.texts.title }
        backgroundColor: Theme.pageBackgroundColor
        body: Component {
            LogsPage { model: scene.model }
        }
    }
}
