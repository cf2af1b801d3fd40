import QtQuick
import Vusk.UiKit

// One plan on the plans page: the label badge, the name, the lowest price with its period,
// three tiles (traffic, speed, devices), the description and Buy Now. A labelled plan is framed
// in its label's colour.
Item {
    id: card

    // planCardData: name, hasPrice, price, period, traffic, speed, devices, hasDescription,
    // descriptionIsHtml, description, labelled, labelText, labelColor, labelBackground.
    required property var plan
    property bool dark: false
    // The page sits in the application shell that reserves a bottom inset.
    property bool insideShell: false
    signal buy()

    readonly property bool labelled: plan.labelled === true
    readonly property color labelBackground: labelled ? plan.labelBackground : "transparent"
    readonly property real radius: (Theme.revision, Theme.radiusLarge > 0 ? Theme.radiusLarge : 16)

    implicitHeight: body.implicitHeight + 40

    BoxShadows {
        objectName: "planCardShadow"
        visible: !Theme.skinActive
        anchors.fill: parent
        radius: card.radius
        shadows: [{
            color: card.labelled
                   ? Qt.rgba(card.labelBackground.r, card.labelBackground.g, card.labelBackground.b,
                             card.dark ? 0.22 : 0.16)
                   : Qt.rgba(0, 0, 0, card.dark ? 0.32 : 0.06),
            dx: 0, dy: 4, blur: card.labelled ? 18 : 14, spread: -4
        }]
    }
    Rectangle {
        id: frame
        objectName: "planCardFrame"
        anchors.fill: parent
        radius: card.radius
        color: (Theme.revision, !card.dark ? "white"
                                : card.insideShell ? Qt.rgba(1, 1, 1, 0x14 / 255) : Theme.cardColor)
        border.width: card.labelled ? 1.5 : 1
        border.color: card.labelled
                      ? Qt.rgba(card.labelBackground.r, card.labelBackground.g,
                                card.labelBackground.b, card.dark ? 0.65 : 0.55)
                      : (Theme.revision, Theme.skinActive ? Theme.dividerColor : Theme.borderColor)
    }

    Column {
        id: body
        x: 20
        y: 20
        width: card.width - 40
        spacing: 0

        Rectangle {
            objectName: "planLabelBadge"
            visible: card.labelled
            width: badgeText.implicitWidth + 16
            height: (card.labelled) ? badgeText.implicitHeight + 6 : 0
            radius: 6
            color: card.labelBackground
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: card.labelled ? card.plan.labelText : ""
                font.pixelSize: 12
                font.bold: true
                color: card.labelled ? card.plan.labelColor : "white"
            }
        }
        Item { width: 1; height: card.labelled ? 8 : 0 }

        Text {
            objectName: "planName"
            width: body.width
            text: card.plan.name
            font.pixelSize: 22
            font.bold: true
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: (Theme.revision, Theme.textPrimaryColor)
        }

        Item { width: 1; height: 8 }

        Row {
            objectName: "planPriceLine"
            visible: card.plan.hasPrice
            height: (card.plan.hasPrice) ? implicitHeight : 0
            spacing: 0
            Text {
                id: yen
                anchors.baseline: figure.baseline
                text: "¥ "
                font.pixelSize: 16
                font.bold: true
                color: (Theme.revision, Theme.accentColor)
            }
            Text {
                id: figure
                objectName: "planPrice"
                text: card.plan.price
                font.pixelSize: 32
                font.bold: true
                lineHeight: 1.0
                color: (Theme.revision, Theme.accentColor)
            }
            Item { width: 4; height: 1 }
            Text {
                objectName: "planPricePeriod"
                anchors.baseline: figure.baseline
                text: card.plan.period
                font.pixelSize: 14
                color: (Theme.revision, Theme.textSecondaryColor)
            }
        }

        Item { width: 1; height: 16 }

        Row {
            id: tiles
            // The tiles share the tallest one's height.
            readonly property real tileHeight: {
                let tallest = 0;
                for (let i = 0; i < tileRepeater.count; ++i) {
                    const t = tileRepeater.itemAt(i);
                    if (t)
                        tallest = Math.max(tallest, t.needed);
                }
                return tallest;
            }
            width: body.width
            spacing: 10
            Repeater {
                id: tileRepeater
                model: [
                    {icon: "cloud_outlined", value: card.plan.traffic},
                    {icon: "speed", value: card.plan.speed},
                    {icon: "devices_outlined", value: card.plan.devices}
                ]
                Rectangle {
                    id: tile
                    required property var modelData
                    required property int index
                    readonly property real needed: tileColumn.implicitHeight + 20
                    width: (tiles.width - 20) / 3
                    height: tiles.tileHeight
                    radius: 10
                    color: (Theme.revision, card.dark ? Theme.surfaceVariantColor
                                                      : Theme.remapColor("#F5F7FA"))
                    Column {
                        id: tileColumn
                        anchors.centerIn: parent
                        width: tile.width - 4
                        spacing: 4
                        KitIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            icon: tile.modelData.icon
                            size: 22
                            color: (Theme.revision, Theme.accentColor)
                        }
                        // A value that would shrink under 10 px on one line takes two, shrinking
                        // only as far as its longest word needs.
                        Text {
                            id: value
                            objectName: "planTileValue" + tile.index
                            readonly property int leastSize: 10
                            readonly property bool twoLines: valueMetrics.advanceWidth * leastSize
                                                             / font.pixelSize > width
                            width: parent.width
                            height: (twoLines ? 2 : 1) * (Math.ceil(valueMetrics.height) + 1)
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: tile.modelData.value
                            font.pixelSize: 14
                            font.bold: true
                            wrapMode: Text.WordWrap
                            fontSizeMode: Text.Fit
                            minimumPixelSize: leastSize
                            color: (Theme.revision, Theme.textPrimaryColor)
                            TextMetrics {
                                id: valueMetrics
                                font: value.font
                                text: value.text
                            }
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: card.plan.tileLabels ? card.plan.tileLabels[tile.index] : ""
                            font.pixelSize: 11
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            color: (Theme.revision, Theme.textSecondaryColor)
                        }
                    }
                }
            }
        }

        Item { width: 1; height: card.plan.hasDescription ? 16 : 0 }
        PlanDescriptionView {
            objectName: "planDescription"
            visible: card.plan.hasDescription
            width: body.width
            height: (card.plan.hasDescription) ? implicitHeight : 0
            text: card.plan.hasDescription ? card.plan.description : ""
            isHtml: card.plan.descriptionIsHtml === true
        }

        Item { width: 1; height: card.plan.hasPrice ? 16 : 0 }
        Rectangle {
            id: buyButton
            objectName: "planBuyNow"
            visible: card.plan.hasPrice
            width: body.width
            height: (card.plan.hasPrice) ? 46 : 0
            radius: 12
            color: (Theme.revision, Theme.accentColor)
            Row {
                anchors.centerIn: parent
                spacing: 6
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "shopping_cart"
                    size: 18
                    color: (Theme.revision, Theme.onAccentColor)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.plan.buyLabel !== undefined ? card.plan.buyLabel : ""
                    font.pixelSize: 15
                    font.bold: true
                    color: (Theme.revision, Theme.onAccentColor)
                }
            }
            TapHandler {
                onTapped: card.buy()
            }
        }
    }
}
