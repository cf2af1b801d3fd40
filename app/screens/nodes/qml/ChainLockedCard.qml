import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The saved own nodes could not be deciphered: changes are not saved so that the old data stays;
// the button discards it and unlocks the store at once.
Rectangle {
    id: root
    objectName: "chainLockedCard"

    property string text
    property string buttonText
    signal discardRequested()

    // The button's danger ink, moved as far as it must to read on the card's tint of the page.
    readonly property color dangerInk: (Theme.revision, Theme.readableOn(
        Theme.dangerColor, Qt.tint(Theme.pageBackgroundColor, root.color), 4.6))

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 24
    radius: Theme.remapRadius(12)
    color: Qt.rgba(Theme.dangerColor.r, Theme.dangerColor.g, Theme.dangerColor.b,
                   Theme.drawsDark ? 0.18 : 0.10)
    border.width: 1
    border.color: Qt.rgba(Theme.dangerColor.r, Theme.dangerColor.g, Theme.dangerColor.b, 0.4)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            KitIcon {
                Layout.alignment: Qt.AlignTop
                icon: "lock"
                size: 20
                color: Theme.dangerColor
            }
            Text {
                objectName: "chainLockedText"
                Layout.fillWidth: true
                text: root.text
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Theme.textPrimaryColor
            }
        }
        Button {
            id: discard
            objectName: "chainDiscardOldNodes"
            Layout.alignment: Qt.AlignRight
            padding: 8
            leftPadding: 14
            rightPadding: 14
            contentItem: Text {
                text: discard.text
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: root.dangerInk
            }
            background: Rectangle {
                radius: Theme.remapRadius(8)
                color: "transparent"
                border.width: 1
                border.color: Theme.dangerColor
            }
            text: root.buttonText
            onClicked: root.discardRequested()
        }
    }
}
