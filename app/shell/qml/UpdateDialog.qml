import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The update dialog in its plain form: the gradient header with the title, the version and its
// notes, the digest line, and the action area. Everything it shows and does comes from its
// model (UpdateDialogModel).
Pane {
    id: dialog

    required property QtObject model
    // The two gradient colours: one pair for an optional update, one for a forced one.
    readonly property color startColor: model.forced ? "#E8505B" : "#4F7CFF"
    readonly property color endColor: model.forced ? "#F39C5A" : "#8E5CF7"

    width: 380
    padding: 0
    // The skin's card and text colours, so the dialog follows the dark theme and a skin that
    // draws dark whatever the theme.
    palette.window: Theme.cardColor
    palette.windowText: Theme.textPrimaryColor
    palette.buttonText: Theme.textPrimaryColor
    background: Rectangle {
        color: Theme.cardColor
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: the diagonal band with stars, the wave at its foot and the title.
        Item {
            id: header
            Layout.fillWidth: true
            Layout.preferredHeight: 200

            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: dialog.startColor }
                    GradientStop { position: 1; color: dialog.endColor }
                }
            }
            Repeater {
                model: [[20, 25, 8], [60, 60, 5], [220, 30, 10], [280, 80, 6], [40, 110, 6],
                        [310, 130, 8], [180, 170, 5], [90, 30, 4], [340, 60, 7]]
                Text {
                    required property var modelData
                    x: modelData[0]
                    y: modelData[1]
                    text: "\u2605"
                    font.pixelSize: modelData[2]
                    color: "white"
                    opacity: 0.45
                }
            }
            // The body's rounded top edge over the foot of the band, in the body's colour (its
            // lower half reaches into the body, so only the top corners show).
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: -13
                height: 26
                radius: 13
                color: dialog.palette.window
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 18
                spacing: 14
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: dialog.model.forced ? "!" : "\u{1F680}"
                    font.pixelSize: 56
                    color: "white"
                }
                Text {
                    objectName: "title"
                    anchors.horizontalCenter: parent.horizontalCenter
                    // A long title in some languages shrinks to the band instead of being cut.
                    width: header.width - 32
                    horizontalAlignment: Text.AlignHCenter
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 16
                    text: dialog.model.title
                    font.pixelSize: 26
                    font.bold: true
                    color: "white"
                    style: Text.Raised
                    styleColor: "#40000000"
                }
            }
        }

        // Middle: what the new version brings.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            spacing: 8
            Label {
                text: dialog.model.contentTitle + " " + dialog.model.versionText
                font.bold: true
            }
            Label {
                objectName: "releaseNotes"
                Layout.fillWidth: true
                text: dialog.model.releaseNotes
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "digest"
                visible: dialog.model.digestLine.length > 0
                text: dialog.model.digestLine
                font.family: "monospace"
                opacity: 0.7
            }
        }

        // Action area: the gradient button and, for an optional update, "Handle later".
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            spacing: 6
            Button {
                id: updateNow
                objectName: "updateNow"
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                enabled: !dialog.model.busy
                onClicked: dialog.model.updateNow()
                background: Rectangle {
                    radius: 26
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: dialog.startColor }
                        GradientStop { position: 1; color: dialog.endColor }
                    }
                    opacity: updateNow.enabled ? 1 : 0.6
                }
                contentItem: Text {
                    text: dialog.model.updateNowText
                    color: "white"
                    font.pixelSize: 17
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            DialogButton {
                objectName: "later"
                Layout.fillWidth: true
                visible: dialog.model.showLater
                text: dialog.model.laterText
                onClicked: dialog.model.later()
            }
        }
    }
}
