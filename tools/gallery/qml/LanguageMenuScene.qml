import QtQuick
import Vusk.UiKit
import Vusk.Screens.Settings

// The language button at the end of an app bar with its menu open.
Rectangle {
    id: scene

    required property QtObject model

    color: Theme.pageBackgroundColor

    LanguageMenuButton {
        x: scene.width - width - 16
        y: 12
        model: scene.model
        showsListInline: true
    }
}
