import QtQuick
import Vusk.UiKit

// A skinned page's primary button, 54 high and round-ended, filled with a horizontal gradient
// of `gradientColours` under a soft shadow in the first colour. `label`, `isLoading` and
// `action` as a page layout's primary action gives them: loading shows a ring and takes no tap;
// no action draws the whole button at 55 %.
Item {
    id: button
    objectName: "gradientActionButton"

    property string label
    property bool isLoading: false
    // The action, a function; null: the button is disabled.
    property var action: null
    property var gradientColours: [Theme.accentColor, Theme.accentSecondaryColor]
    property color labelColour: "white"

    readonly property bool hasAction: typeof action === "function"
    readonly property color firstColour: gradientColours.length > 0 ? gradientColours[0]
                                                                    : Theme.accentColor
    readonly property var look: KitButtons.gradientLook(button.hasAction, button.isLoading,
                                                        button.firstColour)

    implicitWidth: Math.max(140, caption.implicitWidth + 48)
    implicitHeight: 54
    opacity: look.opacity
    // Without its action, or while it loads, the button is disabled as a whole.
    enabled: look.enabled
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (button.look.enabled) button.action()

    ShadowBox {
        anchors.fill: fill
        radius: fill.radius
        color: button.look.shadow
        offsetY: 10
        blur: 20
        spread: -6
    }

    Rectangle {
        id: fill
        anchors.fill: parent
        radius: height / 2
        antialiasing: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: button.firstColour
            }
            GradientStop {
                position: 1
                color: button.gradientColours.length > 1
                       ? button.gradientColours[button.gradientColours.length - 1]
                       : button.firstColour
            }
        }
    }

    KitProgressRing {
        objectName: "gradientActionSpinner"
        anchors.centerIn: parent
        width: 22
        height: 22
        stroke: 2.5
        color: button.labelColour
        visible: button.look.spinner
    }
    Text {
        id: caption
        objectName: "gradientActionLabel"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 24)
        visible: !button.look.spinner
        text: button.label
        font.pixelSize: 16
        font.weight: 700
        color: button.labelColour
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    TapHandler {
        enabled: button.look.enabled
        onTapped: button.action()
    }
}
