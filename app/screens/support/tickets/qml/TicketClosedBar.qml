import QtQuick
import Vusk.UiKit

// In place of the reply box once the ticket is closed.
Rectangle {
    id: bar
    property string text
    property real bottomInset: 0
    implicitHeight: 14 + label.implicitHeight + 14 + bottomInset
    color: (Theme.revision, Qt.rgba(Theme.textPrimaryColor.r, Theme.textPrimaryColor.g,
                                    Theme.textPrimaryColor.b, 0.03))
    Rectangle {
        width: parent.width
        height: 1
        color: (Theme.revision, Qt.rgba(Theme.textPrimaryColor.r, Theme.textPrimaryColor.g,
                                        Theme.textPrimaryColor.b, 0.15))
    }
    Text {
        id: label
        objectName: "ticketClosedText"
        y: 14
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: bar.text
        font.pixelSize: 14
        color: (Theme.revision, Theme.textSecondaryColor)
    }
}
