import QtQuick
import Vusk.UiKit

// The root navigator's dialog layer over a page, where the root view mounts it.
Item {
    id: scene

    required property QtObject navigator
    required property var texts

    Rectangle {
        id: page
        anchors.fill: parent
        color: Theme.pageBackgroundColor

        Text {
            x: 24
            y: 24
            width: parent.width - 48
            text: scene.texts.page
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: Theme.textPrimaryColor
            wrapMode: Text.Wrap
        }
    }
    RootNavigator {
        anchors.fill: parent
        navigator: scene.navigator
        backdrop: page
    }
}
