import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The per-app routing page without rules: the route icon, what the page is for and a tonal
// "Add app" button.
Item {
    id: empty

    signal add()

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 64

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, empty.width - 64)
        spacing: 16

        KitIcon {
            objectName: "routingEmptyIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            icon: "alt_route"
            size: 48
            color: (Theme.revision, Theme.textSecondaryColor)
        }
        Text {
            objectName: "routingEmptyText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: SmallTiles.routingEmptyText()
            color: (Theme.revision, Theme.textSecondaryColor)
            font.pixelSize: 14
        }
        Button {
            id: addButton
            objectName: "routingEmptyAdd"
            anchors.horizontalCenter: parent.horizontalCenter
            text: SmallTiles.routingAddText()
            leftPadding: 24
            rightPadding: 24
            onClicked: empty.add()
            contentItem: Text {
                text: addButton.text
                // The primary text reads on the soft fill in every skin and brightness.
                color: (Theme.revision, Theme.textPrimaryColor)
                font.pixelSize: 14
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 40
                implicitWidth: 120
                radius: 20
                color: Controls.alpha(Theme.accentColor, addButton.pressed ? 60 : 36)
            }
        }
    }
}
