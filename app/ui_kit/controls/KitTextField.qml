import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// A one-line text field in the skin theme's input look: filled, with an outline that turns to
// the accent on focus and to the danger colour while `invalid`; the hint in the theme's muted
// text.
TextField {
    id: field

    property bool dark: Theme.drawsDark
    // The owner's check refused the text: the outline shows the error look.
    property bool invalid: false

    readonly property var look: (Theme.revision, SkinThemes.theme(field.dark).input)

    selectByMouse: true
    leftPadding: field.look.paddingH
    rightPadding: field.look.paddingH
    topPadding: 10
    bottomPadding: 10
    font.pixelSize: 14
    color: (Theme.revision, Theme.textPrimaryColor)
    placeholderTextColor: (Theme.revision, Theme.textSecondaryColor)
    selectionColor: (Theme.revision, Theme.accentColor)
    selectedTextColor: (Theme.revision, Theme.onAccentColor)
    background: Rectangle {
        objectName: "kitTextFieldFrame"
        implicitHeight: 40
        radius: field.look.radius
        color: field.look.fill
        border.width: field.activeFocus || field.invalid ? 2 : 1
        border.color: field.invalid ? field.look.errorBorder
                    : field.activeFocus ? field.look.focusedBorder : field.look.border
    }
}
