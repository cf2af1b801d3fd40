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

    // The whole page scrolls where the window is too low for it.
    Flickable {
        id: scroll
        objectName: "ruleTestScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height + 1
        clip: true
        ScrollBar.vertical: KitScrollBar {
            policy: scroll.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: scroll.width - 32
            spacing: 12

            // On a narrow window the button goes under the field.
            GridLayout {
                id: form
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
                        invalid: root.model.invalidInput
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
                id: note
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

            // The note stands in the middle of the room left under the divider; the rows follow
            // one another.
            Item {
                Layout.fillWidth: true
                visible: root.model.centredText.length > 0
                implicitHeight: Math.max(centred.implicitHeight + 24,
                                         scroll.height - 32 - form.height - note.height - 1 - 3 * 12)

                Text {
                    id: centred
                    objectName: "ruleTestCentred"
                    anchors.centerIn: parent
                    width: parent.width
                    text: root.model.centredText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: root.model.centredError ? Theme.dangerColor : root.muted
                    font.pixelSize: 14
                }
            }
            Column {
                objectName: "ruleTestRows"
                Layout.fillWidth: true
                visible: root.model.centredText.length === 0
                spacing: 12
                Repeater {
                    model: root.model.rows
                    delegate: Column {
                        required property var modelData
                        width: parent ? parent.width : 0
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
                            color: modelData.style === "accent"
                                   ? (Theme.revision, Styling.accentInk(Theme.accentColor,
                                                                        Theme.drawsDark))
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
}
