import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// One ticket of the list: subject and status, then priority and age; the whole card is a tap.
Rectangle {
    id: row
    // ticketRowData: subject, statusText, statusColor, priorityText, priorityColor, ageText.
    required property var ticket
    property bool dark: false
    signal tapped()

    implicitHeight: content.implicitHeight + 28
    radius: (Theme.revision, Theme.remapRadius(14))
    color: (Theme.revision, dark ? Theme.cardColor : Theme.remapColor("#FFFFFF"))
    border.width: 1
    border.color: (Theme.revision, Theme.dividerOrColor(dark ? Theme.borderColor : "#E0E5EC"))

    Column {
        id: content
        x: 14
        y: 14
        width: row.width - 28
        spacing: 8

        Row {
            width: parent.width
            spacing: 8
            Text {
                objectName: "ticketSubject"
                width: parent.width - status.width - 8
                text: row.ticket.subject
                font.pixelSize: 15
                font.weight: Font.DemiBold
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: (Theme.revision, Theme.textPrimaryColor)
            }
            TicketBadge {
                id: status
                objectName: "ticketStatus"
                text: row.ticket.statusText
                tone: row.ticket.statusColor
            }
        }

        Item {
            width: parent.width
            height: Math.max(priority.height, age.height)
            TicketBadge {
                id: priority
                objectName: "ticketPriority"
                radius: 4
                tint: 0.10
                weight: Font.Medium
                text: row.ticket.priorityText
                tone: row.ticket.priorityColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Row {
                id: age
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                KitIcon {
                    icon: "schedule"
                    size: 13
                    anchors.verticalCenter: parent.verticalCenter
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
                Text {
                    objectName: "ticketAge"
                    text: row.ticket.ageText
                    font.pixelSize: 12
                    anchors.verticalCenter: parent.verticalCenter
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
                Item { width: 1; height: 1 }
                KitIcon {
                    icon: "chevron_right"
                    size: 18
                    anchors.verticalCenter: parent.verticalCenter
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }
}
