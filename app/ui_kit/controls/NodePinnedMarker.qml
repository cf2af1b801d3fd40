import QtQuick
import Vusk.UiKit

// The small round mark at a card's top right that shows the node the user pinned in an
// auto-select group; nothing unless `shown`. Placed 8 in from the corner by its owner.
Rectangle {
    id: marker

    property bool shown: false

    objectName: "pinned"
    visible: shown
    // The icon with a padding of 4 all round.
    implicitWidth: icon.size + 8
    implicitHeight: icon.size + 8
    radius: width / 2
    color: {
        Theme.revision;
        const c = Theme.warningColor;
        return Qt.rgba(c.r, c.g, c.b, 0.18);
    }

    KitIcon {
        id: icon
        anchors.centerIn: parent
        icon: "push_pin"
        size: 10
        color: Theme.warningColor
    }
}
