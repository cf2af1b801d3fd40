import QtQuick
import Vusk.UiKit

// A password field of the entry pages: the lock icon, the hint in the muted colour (on a second
// line where one would shrink it to the least size), the text hidden unless `shown`, and the eye
// at its end that asks for the other state.
AuthTextField {
    id: field

    property string hint
    property bool shown: false
    signal toggleShown()

    prefixIcon: "lock_outline"
    obscured: !field.shown
    input.placeholderText: field.hint
    input.placeholderTextColor: (Theme.revision, FormLooks.mutedTextColor())
    hintMayWrap: true
    suffix: Component {
        EntryEyeToggle {
            visibleText: field.shown
            onToggled: field.toggleShown()
        }
    }
}
