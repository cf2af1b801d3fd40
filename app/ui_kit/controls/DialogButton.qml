import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// An action of the dialog frame: accent text, or filled with the accent when it is the main one.
// When the frame's actions stand one a line (they do not fit side by side), each spans the card.
Button {
    id: button

    Layout.fillWidth: parent !== null && parent.columns === 1

    flat: !highlighted
    padding: 10
    leftPadding: 16
    rightPadding: 16

    contentItem: Text {
        text: button.text
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: button.highlighted ? Theme.onAccentColor
                                  : (Theme.revision, Styling.accentInk(Theme.accentColor,
                                                                       Theme.drawsDark))
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 36
        radius: Theme.remapRadius(10)
        color: button.highlighted
               ? (button.down ? Qt.darker(Theme.accentColor, 1.15) : Theme.accentColor)
               : (button.down || button.hovered
                  ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.12)
                  : "transparent")
    }
}
