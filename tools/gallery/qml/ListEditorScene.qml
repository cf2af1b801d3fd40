import QtQuick
import Vusk.UiKit

// The list editor filling a page, as the settings pages open it.
Item {
    id: scene

    required property QtObject editor

    KeyValueEditor {
        anchors.fill: parent
        model: scene.editor
    }
}
