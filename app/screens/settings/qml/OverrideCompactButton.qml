import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The rule section's compact button: tonal (a soft accent fill) or filled with the accent.
Button {
    id: button

    property bool filled: false

    leftPadding: 14
    rightPadding: 14
    topPadding: 6
    bottomPadding: 6
    contentItem: Text {
        text: button.text
        color: button.filled ? (Theme.revision, Theme.onAccentColor) : (Theme.revision, Theme.textPrimaryColor)
        font.pixelSize: 13
        font.weight: Font.Medium
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 32
        implicitWidth: 64
        radius: 16
        color: button.filled ? Theme.accentColor
                             : Controls.alpha(Theme.accentColor, button.pressed ? 60 : 36)
    }
}
