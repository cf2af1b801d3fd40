import QtQuick
import Vusk.UiKit
import Vusk.Screens.Settings

// The node line's two entry controls where their screens place them (the chip in a header
// strip, the card on top of a node list), under the root navigator's dialog layer.
Item {
    id: scene

    // {entry: NodeLineEntryModel, navigator: RootNavigatorState}
    required property QtObject model

    Rectangle {
        id: page
        anchors.fill: parent
        color: (Theme.revision, Theme.pageBackgroundColor)

        Item {
            id: header
            width: parent.width
            height: 64
            NodeLineChip {
                anchors.centerIn: parent
                model: scene.model.entry
                size: 44
            }
        }
        NodeLineCard {
            anchors.top: header.bottom
            anchors.topMargin: 8
            x: 16
            width: parent.width - 32
            model: scene.model.entry
        }
    }
    RootNavigator {
        anchors.fill: parent
        navigator: scene.model.navigator
        backdrop: page
    }
}
