import QtQuick
import Vusk.UiKit

// A compact labelled chip: kind "action" runs `triggered` when pressed, kind "delete" offers a
// delete control that does. Nobody listening: nothing happens.
Rectangle {
    id: chip

    property string label
    property string kind: "action"
    property bool dark: Theme.drawsDark
    signal triggered()

    readonly property var closeIcon: (Theme.revision, Theme.icon("close"))

    implicitHeight: 32
    implicitWidth: row.implicitWidth + 16
    radius: 8
    antialiasing: true
    clip: true
    color: pressArea.pressed && chip.kind === "action"
           ? Controls.alpha(Theme.textPrimaryColor, 20) : "transparent"
    border.width: 1
    border.color: Controls.alpha(Theme.dividerColor, 38)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 2
        Text {
            objectName: "tagChipLabel"
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 4
            rightPadding: 4
            text: chip.label
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.textPrimaryColor
        }
        Text {
            objectName: "tagChipDelete"
            visible: chip.kind === "delete"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.closeIcon.glyph !== undefined ? chip.closeIcon.glyph : "\u00d7"
            font.family: chip.closeIcon.family !== undefined ? chip.closeIcon.family : ""
            font.pixelSize: 16
            color: Theme.textSecondaryColor
            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                onClicked: chip.triggered()
            }
        }
    }
    MouseArea {
        id: pressArea
        anchors.fill: parent
        enabled: chip.kind === "action"
        onClicked: chip.triggered()
    }
}
