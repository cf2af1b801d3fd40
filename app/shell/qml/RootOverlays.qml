import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The root view's top-most layer: the busy indicator, the root navigator's dialogs and the
// toasts. Its models are the kit's toast host and root navigator and the shell's busy state;
// this view only places them.
Item {
    id: overlays

    required property QtObject toasts
    required property QtObject navigator
    required property QtObject busyState
    // The page an open dialog blurs (none: the barrier alone).
    property Item backdrop: null
    // With the window's own frame the content area, and so the toasts, start below its bar.
    readonly property real contentTop: Window.window && Window.window.frameModel ? 40 : 0

    anchors.fill: parent

    // ---- busy indicator ----
    Rectangle {
        id: busyLayer
        objectName: "busyIndicator"
        anchors.fill: parent
        visible: overlays.busyState.busy
        color: Qt.rgba(0, 0, 0, 0.18)

        // Swallows input while a run holds the flag.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }
        KitBusyIndicator {
            anchors.centerIn: parent
            running: busyLayer.visible
        }
    }

    RootNavigator {
        objectName: "dialogLayer"
        anchors.fill: parent
        navigator: overlays.navigator
        backdrop: overlays.backdrop
        pageTop: overlays.contentTop
    }

    ToastHost {
        objectName: "toastLayer"
        anchors.fill: parent
        host: overlays.toasts
        contentTop: overlays.contentTop
    }
}
