import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The account pages' single-line field: a floating label over the text, a prefix icon and an
// optional suffix control, in the skin's colours. Empty and unfocused, the label stands in the
// text's place, on the icon's line; a press anywhere in the box puts the caret in the text. The validator's message shows under the field
// once the user has edited it (or `showErrors` asks for it); its outline follows focus and error.
ColumnLayout {
    id: root

    property alias text: input.text
    property string label
    property string prefixIcon
    property Component suffix: null
    property bool obscured: false
    property int inputMethodHints: Qt.ImhNone
    // Answers validate(text) with the error text, empty when the text is acceptable.
    property QtObject validator: null
    // Handed to the text input unchanged (its autofill hints).
    property var autofillHints: []
    property bool showErrors: false
    property bool edited: false
    // A hint that would shrink to about the least size takes a second line instead (the field
    // grows to hold it); for a field whose height its layout follows.
    property bool hintMayWrap: false

    readonly property string errorText: (root.edited || root.showErrors) && root.validator
                                        ? root.validator.validate(input.text) : ""
    readonly property var outline: (Theme.revision,
        FormLooks.authFieldOutline(input.activeFocus, root.errorText.length > 0))
    readonly property alias input: input
    // Above and below the label and the text: the skins' text fields' 13.
    readonly property real verticalPadding: 13
    // The label over the text once there is text or the caret; else in the text's place.
    readonly property bool labelFloats: input.activeFocus || input.text.length > 0

    signal accepted()

    spacing: 4

    Rectangle {
        objectName: "authFieldFrame"
        Layout.fillWidth: true
        // The same height whether the label floats or not.
        implicitHeight: Math.max(row.implicitHeight, (root.label.length > 0
                                 ? label.implicitHeight + 2 : 0) + input.implicitHeight)
                        + 2 * root.verticalPadding
        color: (Theme.revision, Theme.surfaceVariantColor)
        radius: (Theme.revision, FormLooks.cardRadius())
        border.width: root.outline.width
        border.color: root.outline.color

        MouseArea {
            objectName: "authFieldFocusArea"
            anchors.fill: parent
            cursorShape: Qt.IBeamCursor
            onPressed: input.forceActiveFocus()
        }
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: root.verticalPadding
            anchors.bottomMargin: root.verticalPadding
            spacing: 12

            KitIcon {
                objectName: "authFieldPrefix"
                visible: root.prefixIcon.length > 0
                icon: root.prefixIcon
                size: 20
                color: (Theme.revision, Theme.textSecondaryColor)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    id: label
                    objectName: "authFieldLabel"
                    Layout.fillWidth: true
                    visible: root.label.length > 0 && root.labelFloats
                    text: root.label
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: (Theme.revision, FormLooks.mutedTextColor())
                }
                TextField {
                    id: input
                    objectName: "authFieldInput"
                    property var autofillHints: root.autofillHints
                    Layout.fillWidth: true
                    padding: 0
                    background: null
                    placeholderText: root.labelFloats ? "" : root.label
                    placeholderTextColor: (Theme.revision, FormLooks.mutedTextColor())
                    selectByMouse: true
                    font.pixelSize: 15
                    color: (Theme.revision, Theme.textPrimaryColor)
                    echoMode: root.obscured ? TextInput.Password : TextInput.Normal
                    inputMethodHints: root.inputMethodHints
                    cursorDelegate: Rectangle {
                        width: 1.5
                        color: (Theme.revision, Theme.accentColor)
                        visible: input.activeFocus
                    }
                    onTextEdited: root.edited = true
                    onAccepted: root.accepted()
                    readonly property PlaceholderFit placeholderFit: PlaceholderFit {
                        field: input
                        secondLine: root.hintMayWrap
                    }
                }
            }
            Loader {
                objectName: "authFieldSuffix"
                active: root.suffix !== null
                sourceComponent: root.suffix
            }
        }
    }
    Text {
        objectName: "authFieldError"
        Layout.fillWidth: true
        Layout.leftMargin: 4
        visible: text.length > 0
        text: root.errorText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: (Theme.revision, Theme.dangerColor)
    }
}
