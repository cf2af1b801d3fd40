import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The frame around the signed-in pages: the body (the router's branches) with the navigation
// of the shell's tabs. Glass on: the glass navigation shell with its floating bar. Glass off:
// a plain frame whose bar is the active skin's (the classic bar when the skin has none), the
// body running under it. The model decides everything; this view only places it.
Item {
    id: shell
    objectName: "mainShell"

    // MainShellModel
    required property QtObject model
    // The branch container; it is placed into the frame and should fill its parent.
    property Item body: null
    property real keyboardInset: 0
    property real safeAreaBottom: 0
    property real textScale: 1.0
    // The frame's colour where the skin puts no backdrop behind its pages (which then lies
    // under the frame instead).
    property color background: (Theme.revision, Theme.frameBackground(Theme.drawsDark))
    // The space the bar takes over the body, which pages add to their bottom padding.
    readonly property real bottomInset: frame.item ? frame.item.bottomInset : 0

    function placeBody() {
        if (shell.body && frame.item)
            shell.body.parent = frame.item.bodySlot;
    }
    onBodyChanged: placeBody()

    Loader {
        id: frame
        anchors.fill: parent
        sourceComponent: shell.model.glassOn ? glassFrame : plainFrame
        onLoaded: shell.placeBody()
    }

    Component {
        id: glassFrame
        GlassShellScaffold {
            glassMode: shell.model.glassMode
            background: shell.background
            navData: shell.model
            keyboardInset: shell.keyboardInset
            safeAreaBottom: shell.safeAreaBottom
            textScale: shell.textScale
        }
    }

    Component {
        id: plainFrame
        Rectangle {
            id: plain
            objectName: "plainShellFrame"
            color: (Theme.revision, Theme.wrapsPages) ? "transparent" : shell.background
            readonly property Item bodySlot: plainBody
            readonly property real bottomInset: bar.item ? bar.item.height : 0

            Loader {
                anchors.fill: parent
                active: (Theme.revision, Theme.wrapsPages)
                sourceComponent: ShieldPageWrapper {
                    objectName: "shellBackdrop"
                }
            }

            Item {
                id: plainBody
                objectName: "shellBody"
                anchors.fill: parent
            }

            Loader {
                id: bar
                objectName: "skinNavigationBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: item ? item.implicitHeight : 0
                readonly property url skinBar: (Theme.revision, Theme.skinComponent("navigationBar"))
                source: bar.skinBar.toString() !== "" ? bar.skinBar : "NavBarClassic.qml"
                onLoaded: {
                    item.currentIndex = Qt.binding(() => shell.model.currentIndex);
                    item.tabs = Qt.binding(() => shell.model.tabs);
                    item.logsEnabled = Qt.binding(() => shell.model.logsEnabled);
                    item.textScale = Qt.binding(() => shell.textScale);
                    item.safeAreaBottom = Qt.binding(() => shell.safeAreaBottom);
                    item.select.connect(index => shell.model.select(index));
                }
            }
        }
    }
}
