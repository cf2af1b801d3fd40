import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The setting switch showing `value`; a flip reports the new value and leaves the shown one to
// the owner. The standard style keeps the toolkit's colours; the system icon style tints the
// track of a switched-on switch with its palette's success colour.
Switch {
    id: control

    property bool value: false
    property bool dark: Theme.drawsDark
    signal valueToggled(bool value)

    readonly property var tint: (Theme.revision, Controls.switchTint(dark))

    checked: value
    onToggled: {
        const wanted = checked
        checked = Qt.binding(() => control.value)
        control.valueToggled(wanted)
    }
    Component.onCompleted: {
        // The styles differ in which palette role fills a switched-on track.
        if (control.tint.color !== undefined) {
            control.palette.dark = Qt.binding(() => control.tint.color)
            control.palette.highlight = Qt.binding(() => control.tint.color)
        }
    }
}
