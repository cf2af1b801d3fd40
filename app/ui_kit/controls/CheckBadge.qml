import QtQuick
import Vusk.UiKit

// A filled badge holding the check icon (16 px, 4 px padding); colour changes animate over
// 200 ms.
Rectangle {
    id: badge

    readonly property var check: (Theme.revision, Theme.icon("check"))

    implicitWidth: 24
    implicitHeight: 24
    radius: 12
    color: (Theme.revision, Theme.accentColor)
    Behavior on color { ColorAnimation { duration: 200 } }
    Text {
        anchors.centerIn: parent
        text: badge.check.glyph !== undefined ? badge.check.glyph : "\u2713"
        font.family: badge.check.family !== undefined ? badge.check.family : ""
        font.pixelSize: 16
        color: (Theme.revision, Theme.onAccentColor)
    }
}
