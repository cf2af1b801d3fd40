import QtQuick
import Vusk.UiKit

// One commission record: the coin in the status colour, the amount and the trade number, the
// status chip and the creation date.
Item {
    id: row
    objectName: "commissionRecordRow"

    // {"id", "tradeNo", "amount", "status", "createdAt"}
    property var record
    // InvitePageState: the status texts, colours and the amount and date texts.
    property QtObject pageModel
    property bool dark: false

    readonly property color accentColour: record && pageModel ? pageModel.statusColor(record.status) : "#9E9E9E"
    readonly property color muted: (Theme.revision, Theme.textSecondaryColor)
    // The status colour as drawn: in the dark look the row is clear over the page, and the
    // colour moves as far as it must to read there and on its chip's tint.
    readonly property color shownColour: (Theme.revision, row.dark
        ? Theme.readableOn(row.accentColour,
                           Qt.tint(Theme.pageBackgroundColor, Controls.alpha(row.accentColour, 31)))
        : row.accentColour)

    implicitHeight: 64 + 8

    Rectangle {
        width: parent.width
        height: parent.height - 8
        radius: Theme.remapRadius(14)
        color: row.dark ? "transparent" : Theme.remapColor("white")
        border.width: 1
        border.color: row.dark ? Controls.alpha(Theme.borderColor, 51) : Theme.dividerOrColor("#E0E5EC")

        KitIcon {
            id: coin
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            icon: "monetization_on"
            size: 20
            color: row.shownColour
        }
        Column {
            anchors.left: coin.right
            anchors.leftMargin: 12
            anchors.right: trailing.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "commissionAmount"
                width: parent.width
                text: row.record && row.pageModel ? row.pageModel.amountText(row.record.amount) : ""
                font.pixelSize: 16
                font.bold: true
                color: row.shownColour
                elide: Text.ElideRight
            }
            Text {
                objectName: "commissionTradeNo"
                // A long order number takes a second line: its end tells records apart.
                width: parent.width
                text: row.record ? row.record.tradeNo : ""
                font.pixelSize: 11
                color: row.muted
                wrapMode: Text.WrapAnywhere
                elide: Text.ElideRight
                maximumLineCount: 2
            }
        }
        Column {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Rectangle {
                anchors.right: parent.right
                width: chip.implicitWidth + 12
                height: chip.implicitHeight + 4
                radius: Theme.remapRadius(4)
                color: Controls.alpha(row.accentColour, 31)
                Text {
                    id: chip
                    objectName: "commissionStatus"
                    anchors.centerIn: parent
                    text: row.record && row.pageModel ? row.pageModel.statusText(row.record.status) : ""
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: row.shownColour
                }
            }
            Text {
                anchors.right: parent.right
                text: row.record && row.pageModel ? row.pageModel.dateText(row.record.createdAt) : ""
                font.pixelSize: 11
                color: row.muted
            }
        }
    }
}
