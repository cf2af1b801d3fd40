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
        function onFocusCleared() { field.focus = false }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                TextField {
                    id: field
                    objectName: "ruleTestField"
                    Layout.fillWidth: true
                    placeholderText: root.model.texts.hint
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                    color: Theme.textPrimaryColor
                    placeholderTextColor: root.muted
                    selectByMouse: true
                    background: Rectangle {
                        radius: Theme.radiusSmall
                        color: "transparent"
                        border.width: field.activeFocus ? 2 : 1
                        border.color: root.model.invalidInput ? Theme.dangerColor
                                      : field.activeFocus ? Theme.accentColor : Theme.borderColor
                    }
                    onTextEdited: root.model.input = field.text
                    onAccepted: root.submit()
                }
                Text {
                    objectName: "ruleTestFieldError"
                    Layout.fillWidth: true
                    visible: root.model.invalidInput
                    text: root.model.texts.badInput
                    color: Theme.dangerColor
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
            Button {
                id: test
                objectName: "ruleTestButton"
                Layout.alignment: Qt.AlignTop
                enabled: !root.model.loading
                implicitHeight: field.implicitHeight
                contentItem: Item {
                    implicitWidth: Math.max(label.implicitWidth, 16)
                    implicitHeight: label.implicitHeight
                    Text {
                        id: label
                        anchors.centerIn: parent
                        visible: !root.model.loading
                        text: root.model.texts.test
                        color: Theme.onAccentColor
                        font.pixelSize: 14
                        font.weight: Font.Medium
                    }
                    BusyIndicator {
                        objectName: "ruleTestProgress"
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        running: root.model.loading
                        visible: root.model.loading
                    }
                }
                background: Rectangle {
                    radius: Theme.radiusSmall
                    color: Theme.accentColor
                    opacity: test.enabled ? 1 : 0.6
                }
                onClicked: root.submit()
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
