import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// A labelled drop-down of the rule dialog that also takes typed text; its message shows under it.
ColumnLayout {
    id: root

    property string label
    property var choices: []
    property string value
    property string errorText
    signal edited(string text)

    spacing: 4

    Label {
        Layout.fillWidth: true
        text: root.label
        elide: Text.ElideRight
        font.pixelSize: 12
        color: Theme.textSecondaryColor
    }
    ComboBox {
        id: box
        Layout.fillWidth: true
        implicitHeight: 40
        editable: true
        model: root.choices
        currentIndex: root.choices.indexOf(root.value)
        // A typed text that is none of the choices stays as it is.
        Component.onCompleted: editText = root.value
        Connections {
            target: root
            function onValueChanged() { if (box.editText !== root.value) box.editText = root.value }
        }
        onActivated: (i) => root.edited(root.choices[i])
        onAccepted: root.edited(editText)
        onEditTextChanged: if (activeFocus && editText !== root.value) root.edited(editText)
        palette.text: Theme.textPrimaryColor
        palette.buttonText: Theme.textPrimaryColor
        palette.windowText: Theme.textPrimaryColor
        palette.base: Theme.cardColor
        palette.window: Theme.cardColor
        palette.button: Theme.cardColor
        palette.highlight: Theme.accentColor
        palette.highlightedText: Theme.onAccentColor
        // The typed text in the box of the theme's input look, the arrow in the kit's icon.
        readonly property var look: (Theme.revision, SkinThemes.theme(Theme.drawsDark).input)
        contentItem: TextField {
            leftPadding: box.look.paddingH
            rightPadding: 4
            text: box.editText
            autoScroll: true
            readOnly: box.down
            inputMethodHints: box.inputMethodHints
            validator: box.validator
            selectByMouse: true
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 14
            color: (Theme.revision, Theme.textPrimaryColor)
            selectionColor: (Theme.revision, Theme.accentColor)
            selectedTextColor: (Theme.revision, Theme.onAccentColor)
            background: null
        }
        indicator: KitIcon {
            x: box.width - width - 8
            y: (box.height - height) / 2
            icon: "expand_more"
            size: 20
            color: (Theme.revision, Theme.textSecondaryColor)
        }
        rightPadding: 32
        background: Rectangle {
            radius: box.look.radius
            color: box.look.fill
            border.width: box.activeFocus || root.errorText.length > 0 ? 2 : 1
            border.color: root.errorText.length > 0 ? box.look.errorBorder
                        : box.activeFocus ? box.look.focusedBorder : box.look.border
        }
    }
    Label {
        objectName: "ruleFieldError"
        Layout.fillWidth: true
        visible: text.length > 0
        text: root.errorText
        color: Theme.dangerColor
        wrapMode: Text.Wrap
        font.pixelSize: 12
    }
}
