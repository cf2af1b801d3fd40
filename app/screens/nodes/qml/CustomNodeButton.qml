import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The filled action button of the own-node sheet; dimmed while disabled.
Button {
    id: button

    implicitHeight: 44
    opacity: enabled ? 1 : 0.5
    contentItem: Text {
        text: button.text
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.onAccentColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: Theme.remapRadius(12)
        color: button.down ? Qt.darker(Theme.accentColor, 1.1) : Theme.accentColor
    }
}
