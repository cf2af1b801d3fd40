import QtQuick
import Vusk.UiKit

// One order card: the title and the status badge, the period with the amount, the time and the
// order number, and for an order that waits for payment Cancel order and Go to Pay.
Rectangle {
    id: row
    objectName: "orderRow"

    // orderRowData
    required property var order
    property bool dark: false
    signal pay()
    signal cancelOrder()

    implicitHeight: body.implicitHeight + 32
    radius: 14
    color: (Theme.revision, dark ? Theme.cardColor : "#FFFFFF")
    border.width: 1
    border.color: (Theme.revision, dark ? Theme.borderColor : Theme.remapColor("#E0E5EC"))

    Column {
        id: body
        x: 16
        y: 16
        width: row.width - 32

        Item {
            width: body.width
            height: Math.max(title.implicitHeight, badge.height)
            Text {
                id: title
                objectName: "orderTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - badge.width - 8
                text: row.order.title
                font.pixelSize: 15
                font.weight: 600
                elide: Text.ElideRight
                color: (Theme.revision, Theme.textPrimaryColor)
            }
            Rectangle {
                id: badge
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: badgeText.implicitWidth + 16
                height: badgeText.implicitHeight + 6
                radius: 6
                color: Qt.rgba(row.order.statusColor.r, row.order.statusColor.g,
                               row.order.statusColor.b, 0.12)
                Text {
                    id: badgeText
                    objectName: "orderStatus"
                    anchors.centerIn: parent
                    text: row.order.statusText
                    font.pixelSize: 12
                    font.weight: 600
                    // The status hue moved as far as it must to read on its own tint over the
                    // card (lighter on a dark one, so the purple and the blue read on it).
                    color: (Theme.revision, Theme.readableOn(row.order.statusColor,
                                                             Qt.tint(row.color, badge.color)))
                }
            }
        }

        Item {
            width: body.width
            height: Math.max(periodLine.implicitHeight, amount.implicitHeight) + 6
            Row {
                id: periodLine
                anchors.bottom: parent.bottom
                spacing: 4
                width: parent.width - amount.implicitWidth - 8
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "access_time"
                    size: 14
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
                Text {
                    objectName: "orderPeriod"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, periodLine.width - 18)
                    text: row.order.periodText
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
            }
            Text {
                id: amount
                objectName: "orderAmount"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                text: row.order.amountText
                font.pixelSize: 16
                font.weight: 700
                color: (Theme.revision, Theme.textPrimaryColor)
            }
        }

        Text {
            objectName: "orderTime"
            visible: row.order.timeText !== ""
            topPadding: 6
            width: body.width
            text: row.order.timeText
            font.pixelSize: 12
            color: (Theme.revision, Theme.textSecondaryColor)
            // the secondary colour is already faint: 45 % of it would not read on the dark card
            opacity: 0.75
        }

        Text {
            objectName: "orderNumber"
            visible: row.order.numberText !== ""
            topPadding: 4
            width: body.width
            text: row.order.numberText
            font.pixelSize: 11
            elide: Text.ElideMiddle
            color: (Theme.revision, Theme.textSecondaryColor)
            opacity: 0.75
        }

        Item {
            visible: row.order.payable === true
            width: body.width
            height: (row.order.payable === true) ? 12 + payButton.height : 0
            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 8
                Text {
                    objectName: "orderCancel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.order.cancelLabel
                    font.pixelSize: 13
                    padding: 6
                    color: (Theme.revision, Theme.textSecondaryColor)
                    TapHandler { onTapped: row.cancelOrder() }
                }
                Rectangle {
                    id: payButton
                    objectName: "orderPay"
                    width: payContent.implicitWidth + 24
                    height: 34
                    radius: (Theme.revision, Theme.remapRadius(8))
                    color: (Theme.revision, Theme.accentColor)
                    Row {
                        id: payContent
                        anchors.centerIn: parent
                        spacing: 6
                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "payment"
                            size: 16
                            color: (Theme.revision, Theme.onAccentColor)
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.order.payLabel
                            font.pixelSize: 13
                            font.weight: 600
                            color: (Theme.revision, Theme.onAccentColor)
                        }
                    }
                    TapHandler { onTapped: row.pay() }
                }
            }
        }
    }
}
