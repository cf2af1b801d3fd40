import QtQuick
import Vusk.UiKit

// The amount due of a purchase: its label on the left, the amount in the accent on the right
// with the balance note under it.
Item {
    id: row

    property string label
    property string amount
    property string balanceNote
    property color accent: (Theme.revision, Theme.accentColor)

    implicitHeight: Math.max(dueLabelText.implicitHeight, dueColumn.implicitHeight)

    Text {
        id: dueLabelText
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        font.pixelSize: 13
        font.bold: true
        color: (Theme.revision, Theme.textPrimaryColor)
    }
    Column {
        id: dueColumn
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - dueLabelText.implicitWidth - 12
        Text {
            objectName: "amountDue"
            anchors.right: parent.right
            text: row.amount
            font.pixelSize: 20
            font.bold: true
            color: row.accent
        }
        Text {
            objectName: "balanceNote"
            anchors.right: parent.right
            width: dueColumn.width
            visible: row.balanceNote.length > 0
            text: row.balanceNote
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            font.pixelSize: 10
            color: (Theme.revision, Theme.textSecondaryColor)
        }
    }
}
