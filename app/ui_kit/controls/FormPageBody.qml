import QtQuick
import Vusk.UiKit

// The registration page's body: the theme's surface in dark, a near-white through the skin in
// light, and the content padded by the window's safe-area insets (a top inset larger than half
// the window counts as 0). The content sees no insets of its own.
Rectangle {
    id: root

    default property alias content: holder.data
    property bool dark: Theme.drawsDark
    // The window's safe-area insets (none on the desktop).
    property real insetTop: 0
    property real insetLeft: 0
    property real insetRight: 0
    property real insetBottom: 0

    readonly property var insets: FormLooks.pageInsets(root.insetTop, root.insetLeft,
                                                       root.insetRight, root.insetBottom,
                                                       Window.height > 0 ? Window.height
                                                                         : root.height)

    color: (Theme.revision, FormLooks.pageBackground(root.dark,
                                                    SkinThemes.theme(root.dark).colors.surface))

    Item {
        id: holder
        objectName: "formPageContent"
        anchors.fill: parent
        anchors.topMargin: root.insets.top
        anchors.leftMargin: root.insets.left
        anchors.rightMargin: root.insets.right
        anchors.bottomMargin: root.insets.bottom
    }
}
