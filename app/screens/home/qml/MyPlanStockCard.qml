import QtQuick
import QtQuick.Layouts
import Vusk.UiKit

// The stock plan card: the plan's name with its expiry date, then (at the bottom when the card
// is given more height) the traffic left of the quota, the quota bar, the warning strip and the
// renew button. The bar shows the share left and turns red from 90 % used.
Item {
    id: card

    required property QtObject model
    property bool dark: Theme.drawsDark

    readonly property color accent: (Theme.revision, Styling.accentColorOf(card))
    // The renew button's ink, white or dark, whichever reads on the accent (a property named
    // "onAccent" beside `accent` would be read as a signal handler and stay black).
    readonly property color accentInk: (Theme.revision, Theme.foregroundForAccent(card.accent))
    readonly property color danger: (Theme.revision, Theme.remapColor("#E53935"))
    readonly property color titleColor: (Theme.revision, Styling.skinAwareTextColor(card.dark))
    readonly property color secondary: Theme.skinActive
                                       ? Theme.textSecondaryColor
                                       : Qt.rgba(card.titleColor.r, card.titleColor.g,
                                                 card.titleColor.b, 0.7)
    readonly property var surface: (Theme.revision, Styling.cardGradient(card.dark, card.accent))
    readonly property real radius: (Theme.revision, Styling.radiusLargeOr18())

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 32

    LinearGradientBox {
        id: background
        objectName: "myPlanStockSurface"
        anchors.fill: parent
        cornerRadius: card.radius
        start: card.surface.diagonal ? Qt.point(0, 0) : Qt.point(0, 0.5)
        end: card.surface.diagonal ? Qt.point(1, 1) : Qt.point(1, 0.5)
        stops: [{position: 0, color: card.surface.from}, {position: 1, color: card.surface.to}]
    }
    Rectangle {
        anchors.fill: parent
        visible: Theme.skinActive
        color: "transparent"
        radius: card.radius
        border.width: 1
        border.color: Theme.dividerColor
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                objectName: "myPlanTitle"
                Layout.fillWidth: true
                text: card.model.title
                color: card.titleColor
                font.pixelSize: 16
                font.bold: true
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Text {
                objectName: "myPlanExpiry"
                visible: card.model.hasExpiry
                text: card.model.expired
                      ? card.model.expiredLabel + " · " + card.model.expiryText
                      : card.model.expiryText
                color: card.model.expired ? card.danger : card.secondary
                font.pixelSize: 12
                maximumLineCount: 1
            }
        }

        // The flexible gap: extra height goes here, so the figures sit at the bottom.
        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 10
        }

        Item {
            id: figures
            objectName: "myPlanFigures"
            Layout.fillWidth: true
            implicitHeight: figuresRow.implicitHeight * figuresRow.scale
            Row {
                id: figuresRow
                transformOrigin: Item.TopLeft
                scale: figuresRow.implicitWidth > figures.width && figuresRow.implicitWidth > 0
                       ? figures.width / figuresRow.implicitWidth : 1
                Text {
                    visible: !card.model.unlimited
                    anchors.baseline: amount.baseline
                    text: card.model.remainingLabel + "  "
                    color: card.secondary
                    font.pixelSize: 12
                }
                Text {
                    id: amount
                    objectName: "myPlanRemaining"
                    text: card.model.unlimited ? card.model.unlimitedText : card.model.remainingText
                    color: card.titleColor
                    font.pixelSize: 24
                    font.weight: Font.ExtraBold
                }
                Text {
                    objectName: "myPlanTotal"
                    visible: !card.model.unlimited
                    anchors.baseline: amount.baseline
                    text: "  / " + card.model.totalText
                    color: card.secondary
                    font.pixelSize: 13
                }
            }
        }

        MyPlanQuotaBar {
            objectName: "myPlanQuotaBar"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.preferredHeight: 7
            value: card.model.barValue
            color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.15)
            barColor: card.model.nearlyUsedUp ? card.danger : card.accent
        }

        MyPlanBanner {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            text: card.model.bannerText
            surface: Qt.tint((Theme.revision, Theme.homeBackground(card.dark)), card.surface.from)
        }

        Rectangle {
            id: renew
            objectName: "myPlanRenew"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.preferredHeight: 34
            radius: (Theme.revision, Theme.remapRadius(10))
            color: card.model.expired ? card.danger : card.accent
            opacity: renewArea.pressed ? 0.85 : 1

            Row {
                anchors.centerIn: parent
                spacing: 6
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "refresh"
                    size: 16
                    color: card.model.expired ? "white" : card.accentInk
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.model.renewLabel
                    color: card.model.expired ? "white" : card.accentInk
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            MouseArea {
                id: renewArea
                objectName: "myPlanRenewArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: card.model.renew()
            }
        }
    }
}
