import QtQuick
import Vusk.UiKit

// The desktop title bar along the top of a page, the way the window frame lays it out.
Item {
    id: scene

    required property QtObject bar
    required property var texts

    DesktopTitleBar {
        id: titleBar
        width: parent.width
        model: scene.bar
    }
    Text {
        x: 24
        y: titleBar.height + 24
        width: parent.width - 48
        text: scene.texts.page
        font.pixelSize: 22
        font.weight: Font.DemiBold
        color: Theme.textPrimaryColor
        elide: Text.ElideRight
    }
}
