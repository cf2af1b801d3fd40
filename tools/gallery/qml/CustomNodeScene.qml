import QtQuick
import Vusk.UiKit
import Vusk.Screens.Nodes

// The own-node sheet on its card as the chain picker opens it, with the toast host its errors
// show on.
Rectangle {
    id: scene

    required property QtObject model

    color: Theme.pageBackgroundColor

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: parent.height * 0.12
        color: Theme.cardColor
        radius: Theme.remapRadius(16)
        CustomNodeForm {
            anchors.fill: parent
            model: scene.model.form
        }
    }
    ToastHost {
        anchors.fill: parent
        host: scene.model.toasts
    }
}
