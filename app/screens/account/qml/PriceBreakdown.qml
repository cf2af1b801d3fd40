import QtQuick
import Vusk.UiKit

// The purchase page's price breakdown: the discount rows (struck original, discounts, after
// discount and a divider), the amount due with the balance note (unless the page pins it beside
// its Confirm), and the plan-change note.
Rectangle {
    id: box

    // [{kind: struck|discount|plain|divider, label, amountText}]
    property var rows: []
    property string dueLabel
    property string dueText
    property string balanceNote
    property string planChangeNote
    property bool dark: false
    property bool dueShown: true

    readonly property color accent: (Theme.revision, Theme.accentColor)

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: dark ? "transparent" : "white"
    border.width: 1
    border.color: Qt.rgba(accent.r, accent.g, accent.b, 0.3)

    // Dark: the accent from 14 % to 6 % down the box.
    LinearGradientBox {
        visible: box.dark
        anchors.fill: parent
        anchors.margins: 1
        z: -1
        cornerRadius: box.radius - 1
        start: Qt.point(0, 0)
        end: Qt.point(0, 1)
        stops: [{position: 0, color: Qt.rgba(box.accent.r, box.accent.g, box.accent.b, 0.14)},
                {position: 1, color: Qt.rgba(box.accent.r, box.accent.g, box.accent.b, 0.06)}]
    }

    Column {
        id: column
        x: 16
        y: 16
        width: box.width - 32
        spacing: 6

        Repeater {
            model: box.rows
            Item {
                id: line
                required property var modelData
                width: column.width
                height: modelData.kind === "divider" ? 16 : Math.max(label.implicitHeight,
                                                                       amount.implicitHeight)
                Rectangle {
                    visible: line.modelData.kind === "divider"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: Qt.rgba(box.accent.r, box.accent.g, box.accent.b, 0.3)
                }
                Text {
                    id: label
                    visible: line.modelData.kind !== "divider"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - amount.implicitWidth - 12
                    text: line.modelData.label
                    font.pixelSize: 12
                    // A discount's label reads in its amount's weight and colour.
                    font.weight: line.modelData.kind === "discount" ? 600 : Font.Normal
                    elide: Text.ElideRight
                    color: (Theme.revision, line.modelData.kind === "discount"
                            ? Theme.successColor : Theme.textSecondaryColor)
                }
                Text {
                    id: amount
                    objectName: "priceRowAmount"
                    visible: line.modelData.kind !== "divider"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: line.modelData.amountText
                    font.pixelSize: 13
                    font.weight: line.modelData.kind === "discount" ? 600 : Font.Normal
                    font.strikeout: line.modelData.kind === "struck"
                    color: (Theme.revision, line.modelData.kind === "discount" ? Theme.successColor
                            : line.modelData.kind === "struck" ? FormLooks.mutedTextColor()
                            : Theme.textPrimaryColor)
                }
            }
        }

        AmountDueRow {
            visible: box.dueShown
            width: column.width
            height: implicitHeight
            label: box.dueLabel
            amount: box.dueText
            balanceNote: box.balanceNote
            accent: box.accent
        }

        Text {
            objectName: "planChangeNote"
            visible: box.planChangeNote.length > 0
            width: column.width
            topPadding: 2
            text: box.planChangeNote
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: (Theme.revision, Theme.textSecondaryColor)
        }
    }
}
