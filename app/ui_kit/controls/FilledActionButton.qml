import QtQuick
import Vusk.UiKit

// A skinned page's flat primary button, 50 high, in the palette's accent with its on-accent
// text and button radius; where that ink does not read on the fill, the skin's text instead.
// Without an action (not loading) the accent drops to 40 %; while loading a small ring stands in
// for the label and taps do nothing. While `busy` the ring stands before the label instead (a
// button that names the work under way).
Rectangle {
    id: button
    objectName: "filledActionButton"

    property string label
    property bool isLoading: false
    property bool busy: false
    // The action, a function; null: the button is disabled.
    property var action: null
    property color accent: (Theme.revision, Theme.accentColor)
    property color inkOnAccent: (Theme.revision, Theme.onAccentColor)
    property real buttonRadius: (Theme.revision, Theme.radiusMedium)

    readonly property bool hasAction: typeof action === "function"
    readonly property var look: KitButtons.filledLook(button.hasAction, button.isLoading,
                                                      button.accent, button.inkOnAccent)
    // The ink kept where it reads on the fill (the dimmed one too), else the skin's text. The
    // label's 16 px semibold is below the large text's 18.66 px: it needs 4.5:1.
    readonly property color ink: (Theme.revision, Styling.inkOn(look.background, look.foreground,
                                                                false))

    implicitWidth: Math.max(120, caption.implicitWidth + 48)
    implicitHeight: 50
    radius: buttonRadius
    antialiasing: true
    color: look.background
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (button.look.enabled) button.action()

    KitProgressRing {
        objectName: "filledActionSpinner"
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: button.look.spinner ? 0 : -(caption.width + width) / 2 - 4
        width: button.look.spinner ? 20 : 16
        height: width
        stroke: 2
        color: button.ink
        visible: button.look.spinner || button.busy
    }
    Text {
        id: caption
        objectName: "filledActionLabel"
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: button.busy ? 10 : 0
        width: Math.min(implicitWidth, button.width - (button.busy ? 48 : 24))
        visible: !button.look.spinner
        text: button.label
        font.pixelSize: 16
        font.weight: 600
        color: button.ink
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    TapHandler {
        enabled: button.look.enabled
        onTapped: button.action()
    }
}
