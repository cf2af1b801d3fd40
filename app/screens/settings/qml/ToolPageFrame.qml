import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// A page pushed from the settings page (the settings page itself, the network settings page,
// the tool pages): the kit's page scaffold titled by the entry, a back button, and the entry's
// body made with its model. The model is a ToolPageEntry (title, bodyView, body,
// bodyProperties).
Item {
    id: frame
    objectName: "toolPageFrame"

    required property QtObject model
    // A pushed page shows a back button that asks its host to close it.
    property bool backShown: false
    signal backRequested()

    AdaptivePage {
        id: adaptive
        anchors.fill: parent
        scaffold: PageScaffoldState { title: frame.model.title }
        backgroundColor: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
        onCloseRequested: frame.backRequested()
        leading: Component {
            AppBarIconButton {
                objectName: "toolPageBack"
                visible: frame.backShown
                icon: "arrow_back"
                onClicked: frame.backRequested()
            }
        }
        body: Component {
            Loader {
                objectName: "toolPageBody"
                Component.onCompleted: {
                    const props = Object.assign({ model: frame.model.body },
                                                frame.model.bodyProperties)
                    setSource(frame.model.bodyView, props)
                }
            }
        }
    }
}
