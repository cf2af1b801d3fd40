import QtQuick
import Vusk.UiKit

// The toast host over an empty page, where the root view mounts it.
Item {
    id: scene

    required property QtObject host

    ToastHost {
        anchors.fill: parent
        host: scene.host
    }
}
