import QtQuick
import Vusk.UiKit

// The face of a stock icon button: clear at rest, the icon's ink at a faint wash under the
// pointer and a little more while pressed, so the icon always shows over it.
Rectangle {
    id: wash

    // The button it lies under (its parent, as a control's background).
    property Item button: parent
    property color ink: Theme.textPrimaryColor

    implicitWidth: 36
    implicitHeight: 36
    radius: Math.min(width, height) / 2
    color: Controls.alpha(wash.ink, wash.button && wash.button.pressed
                          ? 31 : (wash.button && wash.button.hovered ? 15 : 0))
}
