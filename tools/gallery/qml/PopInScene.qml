import QtQuick
import Vusk.UiKit

// A card popped in by the wrapper, in the middle of the page.
Item {
    PopInWrapper {
        anchors.centerIn: parent

        Rectangle {
            width: 260
            height: 120
            radius: Theme.radiusMedium
            color: Theme.cardColor
            border.color: Theme.borderColor

            Rectangle {
                anchors.centerIn: parent
                width: 48
                height: 48
                radius: 24
                color: Theme.accentColor
            }
        }
    }
}
