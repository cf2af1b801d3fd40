import QtQuick
import Vusk.UiKit

// The top of a conversation: the subject, the status, "#" and the id, and the creation date.
Rectangle {
    id: header
    // ticketHeaderData: subject, statusText, statusColor, idText, dateText.
    required property var ticket
    implicitHeight: column.implicitHeight + 28
    color: (Theme.revision, Qt.rgba(Theme.textPrimaryColor.r, Theme.textPrimaryColor.g,
                                    Theme.textPrimaryColor.b, 0.03))

    Column {
        id: column
        x: 16
        y: 14
        width: header.width - 32
        spacing: 6
        Text {
            objectName: "ticketHeaderSubject"
            width: parent.width
            text: header.ticket.subject || ""
            wrapMode: Text.Wrap
            font.pixelSize: 17
            font.bold: true
            color: (Theme.revision, Theme.textPrimaryColor)
        }
        Item {
            width: parent.width
            height: badge.height
            Row {
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                TicketBadge {
                    id: badge
                    radius: 5
                    text: header.ticket.statusText || ""
                    tone: header.ticket.statusColor || "#9E9E9E"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: header.ticket.idText || ""
                    font.pixelSize: 12
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
            }
            Text {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: header.ticket.dateText || ""
                font.pixelSize: 12
                color: (Theme.revision, Theme.textSecondaryColor)
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: (Theme.revision, Qt.rgba(Theme.textPrimaryColor.r, Theme.textPrimaryColor.g,
                                        Theme.textPrimaryColor.b, 0.15))
    }
}
