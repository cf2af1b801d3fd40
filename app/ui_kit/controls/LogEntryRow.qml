import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// One line of the in-app log: its text, then its time in the small secondary style and a chip
// with the level's name. Tapping the chip narrows the list to that level (the page adds the
// name to its keyword filters).
Item {
    id: root

    required property string payload
    required property string dateTime
    // "debug", "info", "warning", "error", "silent" or "app"
    required property string level
    property bool dark: false

    signal levelTapped(string level)

    readonly property color textColour: dark ? "#E2E8F0" : "#0F172A"
    // Under a skin the time takes its secondary tone, which reads on its page background.
    readonly property color mutedColour: (Theme.revision, Theme.skinActive)
                                         ? Theme.textSecondaryColor
                                         : dark ? "#94A3B8" : "#556579"
    readonly property color chipColour: dark ? "#1E293B" : "#EEF2FF"

    implicitWidth: 360
    implicitHeight: content.implicitHeight + 8

    Column {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "logEntryPayload"
            width: parent.width
            text: root.payload
            color: root.textColour
            font.pixelSize: 14
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Column {
            spacing: 8
            Text {
                objectName: "logEntryTime"
                text: root.dateTime
                color: root.mutedColour
                font.pixelSize: 12
                textFormat: Text.PlainText
            }
            Rectangle {
                objectName: "logEntryLevelChip"
                width: chipLabel.implicitWidth + 16
                height: 24
                radius: 8
                color: root.chipColour
                Text {
                    id: chipLabel
                    anchors.centerIn: parent
                    text: root.level
                    color: root.textColour
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                }
                TapHandler {
                    onTapped: root.levelTapped(root.level)
                }
            }
        }
    }
}
