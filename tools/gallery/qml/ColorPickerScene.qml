import QtQuick
import Vusk.UiKit
import Vusk.Screens.Settings

// The brand colour picker as the theme-colour tile opens it, over the page colour.
Rectangle {
    id: scene

    required property QtObject model

    color: Theme.pageBackgroundColor

    ColorPickerDialog {
        anchors.centerIn: parent
        width: Math.min(360, scene.width - 48)
        navigator: null
        props: ({})
        model: scene.model
    }
}
