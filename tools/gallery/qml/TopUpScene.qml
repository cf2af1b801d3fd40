import QtQuick
import Vusk.UiKit
import Vusk.Screens.Account

// The top-up page with the toast host above it, where the root view mounts it.
Item {
    id: scene

    required property QtObject model
    required property QtObject toasts

    TopUpPage {
        anchors.fill: parent
        model: scene.model
    }
    ToastHost {
        anchors.fill: parent
        host: scene.toasts
    }
}
