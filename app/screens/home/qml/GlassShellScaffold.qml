import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The glass navigation shell: the body fills the page and the floating glass bar lies over its
// bottom edge. The body is told the bar's space (h + d) as its bottom inset; while the
// on-screen keyboard is open the bar goes away and the inset is 0. Everything sits in a glass
// scope of the mode's quality.
Item {
    id: scaffold
    objectName: "glassShellScaffold"

    // "standard" or "ultra"
    property string glassMode: "standard"
    // The frame's colour where the skin puts no backdrop behind its pages.
    property color background: (Theme.revision, Theme.frameBackground(Theme.drawsDark))
    // MainShellModel or anything with currentIndex, tabs and select(index).
    property QtObject navData: null
    property real keyboardInset: 0
    property real safeAreaBottom: 0
    property real textScale: 1.0
    readonly property bool barShown: scaffold.keyboardInset <= 0
    readonly property real bottomInset: ShellBars.reservedSpace(scaffold.keyboardInset,
                                                                scaffold.textScale,
                                                                scaffold.safeAreaBottom)
    // Where the body goes.
    readonly property Item bodySlot: bodyArea
    default property alias content: bodyArea.data

    GlassScope {
        anchors.fill: parent
        quality: scaffold.glassMode === "ultra" ? "ultra" : "standard"

        // The skin's backdrop, or the frame's colour.
        Loader {
            anchors.fill: parent
            sourceComponent: (Theme.revision, Theme.wrapsPages) ? backdrop : flat
        }
        Component {
            id: backdrop
            ShieldPageWrapper {
                objectName: "shellBackdrop"
            }
        }
        Component {
            id: flat
            Rectangle {
                color: scaffold.background
            }
        }

        Item {
            id: bodyArea
            objectName: "shellBody"
            anchors.fill: parent
        }

        GlassTabBar {
            objectName: "glassTabBar"
            visible: scaffold.barShown
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: implicitHeight
            tabs: scaffold.navData ? scaffold.navData.tabs : []
            selectedIndex: scaffold.navData ? Math.max(scaffold.navData.currentIndex, 0) : 0
            textScale: scaffold.textScale
            safeAreaBottom: scaffold.safeAreaBottom
            onSelect: index => {
                if (scaffold.navData)
                    scaffold.navData.select(index);
            }
        }
    }
}
