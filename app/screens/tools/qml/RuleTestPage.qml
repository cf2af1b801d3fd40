import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The rule test page's body: the target field with the Test button, the note on what the test
// leaves out, and the result area (a centred note, or the answer's rows). The model is a
// RuleTestPageModel.
Item {
    id: root

    required property QtObject model
    property bool dark: Theme.drawsDark
    readonly property color muted: (Theme.revision, Theme.textSecondaryColor)

    function submit() {
        root.model.runTest(field.text)
    }

    Binding {
        target: field
        property: "text"
        value: root.model.input
    }

    Rectangle {
        anchors.fill: parent
        color: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
    }

    Connections {
        target: root.model
        function onFocusCleared() { field.input.focus = false }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        // On a narrow window the button goes under the field.
        GridLayout {
            readonly property bool narrow: root.width < 480
            Layout.fillWidth: true
            columns: narrow ? 1 : 2
            columnSpacing: 12
            rowSpacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 4
                FormTextField {
                    id: field
                    objectName: "ruleTestField"
                    Layout.fillWidth: true
                    hint: root.model.texts.hint
                    input.placeholderTextColor: field.secondaryColor
                    sidePadding: 12
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                    onAccepted: root.submit()
                }
                Connections {
                    target: field.input
                    function onTextEdited() { root.model.input = field.text }
                }
                Text {
                    objectName: "ruleTestFieldError"
                    Layout.fillWidth: true
                    Layout.leftMargin: 4
                    visible: root.model.invalidInput
                    text: root.model.texts.badInput
                    color: field.roles.error
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
            FilledActionButton {
                id: test
                objectName: "ruleTestButton"
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: parent.narrow
                Layout.preferredHeight: field.implicitHeight
                label: root.model.texts.test
                isLoading: root.model.loading
                action: root.model.loading ? null : function() { root.submit() }
            }
        }

        Text {
            objectName: "ruleTestNote"
            Layout.fillWidth: true
            text: root.model.texts.note
            color: root.muted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.dividerColor
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Text {
                objectName: "ruleTestCentred"
                anchors.centerIn: parent
                width: parent.width
                visible: root.model.centredText.length > 0
                text: root.model.centredText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: root.model.centredError ? Theme.dangerColor : root.muted
                font.pixelSize: 14
            }
            ListView {
                objectName: "ruleTestRows"
                anchors.fill: parent
                visible: root.model.centredText.length === 0
                clip: true
                spacing: 12
                model: root.model.rows
                delegate: Column {
                    required property var modelData
                    width: ListView.view.width
                    spacing: 2
                    Text {
                        width: parent.width
                        visible: modelData.title.length > 0
                        text: modelData.title
                        color: root.muted
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "ruleTestRowValue"
                        width: parent.width
                        text: modelData.value
                        wrapMode: Text.Wrap
                        color: modelData.style === "accent" ? Theme.accentColor
                               : (modelData.style === "error" || modelData.style === "smallError")
                                 ? Theme.dangerColor : Theme.textPrimaryColor
                        font.pixelSize: modelData.style.startsWith("small") ? 12 : 15
                        font.weight: modelData.style === "accent" ? Font.DemiBold : Font.Normal
                    }
                }
            }
        }
    }
}
