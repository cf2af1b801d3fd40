import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The registration page's single-line field in the theme's colours: label, hint, prefix icon and
// an optional suffix control. The validator's message shows under the field once the user has
// edited it (or `showErrors` asks for it); its outline follows focus and error.
ColumnLayout {
    id: root

    property alias text: input.text
    property string label
    property string hint
    property string prefixIcon
    property Component suffix: null
    property bool obscured: false
    property int inputMethodHints: Qt.ImhNone
    // Answers validate(text) with the error text, empty when the text is acceptable.
    property QtObject validator: null
    // Handed to the text input unchanged: whether it takes input.
    property bool inputEnabled: true
    property bool showErrors: false
    property bool edited: false
    property bool dark: Theme.drawsDark
    // The room between the frame's sides and its content.
    property real sidePadding: 18
    // Set by a page that checks the input itself: the frame shows the error look.
    property bool invalid: false

    readonly property var roles: (Theme.revision, SkinThemes.theme(root.dark).colors)
    readonly property string errorText: (root.edited || root.showErrors) && root.validator
                                        ? root.validator.validate(input.text) : ""
    readonly property var outline: (Theme.revision, FormLooks.formFieldOutline(
        input.activeFocus, root.invalid || root.errorText.length > 0, root.dark, root.roles))
    readonly property color secondaryColor: root.roles.onSurfaceVariant
    readonly property alias input: input

    signal accepted()

    spacing: 4

    Text {
        objectName: "formFieldLabel"
        Layout.fillWidth: true
        visible: root.label.length > 0
        text: root.label
        elide: Text.ElideRight
        font.pixelSize: 13
        color: root.secondaryColor
    }
    Rectangle {
        objectName: "formFieldFrame"
        Layout.fillWidth: true
        implicitHeight: row.implicitHeight + 32
        color: (Theme.revision, FormLooks.formFieldFill(root.dark, root.roles))
        radius: (Theme.revision, Theme.remapRadius(14))
        border.width: root.outline.width
        border.color: root.outline.color

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: root.sidePadding
            anchors.rightMargin: root.sidePadding
            anchors.topMargin: 16
            anchors.bottomMargin: 16
            spacing: 12

            KitIcon {
                objectName: "formFieldPrefix"
                visible: root.prefixIcon.length > 0
                icon: root.prefixIcon
                size: 20
                color: root.secondaryColor
            }
            TextField {
                id: input
                objectName: "formFieldInput"
                Layout.fillWidth: true
                padding: 0
                background: null
                selectByMouse: true
                enabled: root.inputEnabled
                font.pixelSize: 14
                color: root.roles.onSurface
                placeholderText: root.hint
                placeholderTextColor: Qt.rgba(root.secondaryColor.r, root.secondaryColor.g,
                                              root.secondaryColor.b, 0.6)
                echoMode: root.obscured ? TextInput.Password : TextInput.Normal
                inputMethodHints: root.inputMethodHints
                onTextEdited: root.edited = true
                onAccepted: root.accepted()
                readonly property PlaceholderFit placeholderFit: PlaceholderFit {
                    field: input
                }
            }
            Loader {
                objectName: "formFieldSuffix"
                active: root.suffix !== null
                sourceComponent: root.suffix
            }
        }
    }
    Text {
        objectName: "formFieldError"
        Layout.fillWidth: true
        Layout.leftMargin: 4
        visible: text.length > 0
        text: root.errorText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: root.roles.error
    }
}
