import QtQuick
import Vusk.UiKit

// The compact-window tab at the right edge of an empty page, where the window shows it.
Item {
    id: scene

    required property QtObject model
    property bool dark: false

    CompactToggleTab {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        model: scene.model
        // The tab follows what the window draws: a skin that is always dark draws it light.
        dark: scene.dark || Theme.drawsDark
    }
}
