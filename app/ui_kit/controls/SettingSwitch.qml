import QtQuick
import QtQuick.Controls

// The toolkit's standard switch showing `value`; a flip reports the new value and leaves the
// shown one to the owner.
Switch {
    id: control

    property bool value: false
    signal valueToggled(bool value)

    checked: value
    onToggled: {
        const wanted = checked
        checked = Qt.binding(() => control.value)
        control.valueToggled(wanted)
    }
}
