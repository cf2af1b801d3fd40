import QtQuick
import Vusk.UiKit
import Vusk.Screens.Support

// The notice strip where the home page places it: across the top of the page, inset from the
// window's edges.
Rectangle {
    id: scene

    required property QtObject model

    color: Theme.pageBackgroundColor

    NoticeBanner {
        objectName: "sceneBanner"
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 32, 640)
        model: scene.model
    }
}
