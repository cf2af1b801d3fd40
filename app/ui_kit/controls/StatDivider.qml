import QtQuick
import Vusk.UiKit

// The vertical line between two traffic figures: the theme's outline at 25 %.
Rectangle {
    id: root

    property bool dark: Theme.drawsDark
    readonly property color outline: (Theme.revision, SkinThemes.theme(root.dark).colors.outline)

    implicitWidth: 1
    implicitHeight: 36
    width: 1
    height: 36
    color: Qt.rgba(root.outline.r, root.outline.g, root.outline.b, 0.25)
}
