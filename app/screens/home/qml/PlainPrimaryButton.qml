import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The plain skin's primary button, 48 high: `label`, `isLoading` and `action` as a page
// layout's primary action gives them (no action: the accent at 40 % and no tap; loading: the
// full accent with a spinner and no tap).
Rectangle {
    id: button

    property string label
    property bool isLoading: false
    // The action, a function; null: the button is disabled.
    property var action: null

    readonly property bool hasAction: typeof action === "function"
    readonly property var look: (Theme.revision,
                                 PlainLooks.primaryButton(button.hasAction, button.isLoading,
                                                          Theme.accentColor, Theme.onAccentColor))

    implicitWidth: Math.max(120, caption.implicitWidth + 48)
    implicitHeight: 48
    radius: (Theme.revision, Theme.radiusMedium)
    antialiasing: true
    color: look.background
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (button.look.enabled) button.action()

    ConnectSpinner {
        objectName: "plainPrimarySpinner"
        anchors.centerIn: parent
        width: 20
        height: 20
        stroke: 2.4
        color: button.look.foreground
        visible: button.look.spinner
    }
    Text {
        id: caption
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 24)
        visible: !button.look.spinner
        text: button.label
        font.pixelSize: 16
        font.weight: 600
        color: button.look.foreground
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    TapHandler {
        enabled: button.look.enabled
        onTapped: button.action()
    }
}
