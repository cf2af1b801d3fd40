import QtQuick

// Wraps the application's content and binds Ctrl+W (exactly: Shift, Alt and Meta not held;
// key repeats included) to the shell's close-to-background action, `closeToTray()` of
// `action`, which does nothing while the current view must not be left and otherwise saves the
// preferences and hides the window, the app staying connected; with no tray to bring the window
// back, it quits the client as the title bar's close does.
Item {
    id: scope

    // The object whose closeToTray() closes the window (the frame layer's model).
    required property QtObject action
    default property alias content: slot.data

    Shortcut {
        objectName: "closeWindowShortcut"
        sequences: ["Ctrl+W"]
        context: Qt.WindowShortcut
        // Each routed screen wraps its own: only the one on screen binds the keys, or the
        // window would hold several and none of them would act.
        enabled: scope.visible
        autoRepeat: true
        onActivated: scope.action.closeToTray()
    }

    Item {
        id: slot
        anchors.fill: parent
    }
}
