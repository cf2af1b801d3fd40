import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The setting switch showing `value`; a flip reports the new value and leaves the shown one to
// the owner. It draws its own rounded track and knob in the theme's colours (the toolkit's
// desktop style draws a square light box that reads badly on the dark skins); a switched-on
// track takes the accent, or the system icon style's success colour.
Switch {
    id: control

    property bool value: false
    property bool dark: Theme.drawsDark
    signal valueToggled(bool value)

    readonly property var tint: (Theme.revision, Controls.switchTint(dark))
    readonly property color checkedColor: control.tint.color !== undefined ? control.tint.color
                                                                            : Theme.accentColor
    readonly property color offColor: control.dark ? "#5A6270" : "#C3C8D0"

    implicitWidth: indicator.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(indicator.implicitHeight + topPadding + bottomPadding, 28)
    padding: 2
    indicator: Rectangle {
        objectName: "settingSwitchTrack"
        implicitWidth: 40
        implicitHeight: 22
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: height / 2
        color: control.checked ? control.checkedColor : control.offColor
        opacity: control.enabled ? 1 : 0.5
        Behavior on color { ColorAnimation { duration: 120 } }
        Rectangle {
            objectName: "settingSwitchKnob"
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "#FFFFFF"
            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }
    }
    contentItem: Item {}

    checked: value
    onToggled: {
        const wanted = checked
        checked = Qt.binding(() => control.value)
        control.valueToggled(wanted)
    }
}
