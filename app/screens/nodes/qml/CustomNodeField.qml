import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// One line of the own-node form: a label over an outlined text field. A secret field (password,
// private key, pre-shared key, obfs password) is obscured until its eye is pressed.
ColumnLayout {
    id: root

    property string label
    property string hint
    property bool secret: false
    property bool revealed: false
    property alias text: input.text
    property int inputMethodHints: Qt.ImhNone
    readonly property alias input: input
    signal edited(string text)

    spacing: 4

    Text {
        objectName: "customNodeFieldLabel"
        Layout.fillWidth: true
        text: root.label
        elide: Text.ElideRight
        font.pixelSize: 12
        color: Theme.textSecondaryColor
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 40
        radius: Theme.remapRadius(8)
        color: "transparent"
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? Theme.accentColor : Theme.borderColor

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 4
            spacing: 4
            TextField {
                id: input
                objectName: "customNodeFieldInput"
                Layout.fillWidth: true
                padding: 0
                background: null
                selectByMouse: true
                font.pixelSize: 14
                color: Theme.textPrimaryColor
                placeholderText: root.hint
                placeholderTextColor: Qt.rgba(Theme.textSecondaryColor.r, Theme.textSecondaryColor.g,
                                              Theme.textSecondaryColor.b, 0.6)
                echoMode: root.secret && !root.revealed ? TextInput.Password : TextInput.Normal
                inputMethodHints: root.inputMethodHints
                onTextEdited: root.edited(text)
            }
            ToolButton {
                objectName: "customNodeFieldReveal"
                visible: root.secret
                implicitWidth: 32
                implicitHeight: 32
                onClicked: root.revealed = !root.revealed
                contentItem: KitIcon {
                    icon: root.revealed ? "visibility_off_outlined" : "visibility_outlined"
                    size: 18
                    color: Theme.textSecondaryColor
                }
                background: null
            }
        }
    }
}
