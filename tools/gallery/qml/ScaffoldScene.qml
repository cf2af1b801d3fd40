import QtQuick
import Vusk.UiKit

// A secondary page in the kit's scaffold: its bar with an action, the keyword chips and a list
// of rows as its body.
Item {
    id: scene

    required property QtObject scaffold
    required property var texts

    AdaptivePage {
        anchors.fill: parent
        scaffold: scene.scaffold
        body: Component {
            Column {
                Repeater {
                    model: scene.texts.rows
                    SettingsRow {
                        required property string modelData
                        width: parent.width
                        kind: "plain"
                        title: modelData
                    }
                }
            }
        }
    }
    Component {
        id: addAction
        AppBarIconButton { icon: "add" }
    }
    Component.onCompleted: scene.scaffold.pageActions = [addAction]
}
