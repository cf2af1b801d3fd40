import QtQuick
import Vusk.UiKit
import Vusk.Screens.Account

// The invite page with the root navigator's dialog layer and the toast host above it, where the
// root view mounts them.
Item {
    id: scene

    required property QtObject model
    required property QtObject navigator
    required property QtObject toasts

    InvitePage {
        id: page
        anchors.fill: parent
        model: scene.model
    }
    RootNavigator {
        anchors.fill: parent
        navigator: scene.navigator
        backdrop: page
    }
    ToastHost {
        anchors.fill: parent
        host: scene.toasts
    }
}
