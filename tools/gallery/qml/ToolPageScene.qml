import QtQuick
import Vusk.UiKit

// A tool page as the settings page pushes it: in the kit's page scaffold under its title, with
// the back button, the body made from `bodyView` over the model.
Item {
    id: scene

    required property QtObject model
    required property string title
    required property url bodyView

    AdaptivePage {
        anchors.fill: parent
        scaffold: PageScaffoldState { title: scene.title }
        backgroundColor: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
        leading: Component {
            AppBarIconButton { icon: "arrow_back" }
        }
        body: Component {
            Loader {
                Component.onCompleted: setSource(scene.bodyView, { model: scene.model })
            }
        }
    }
}
