import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The plan purchase page: under the title bar a centred column at most 700 wide (the plan
// summary, the periods, the coupon section when the panel offers coupons, the price breakdown
// once a period is chosen) and Confirm, in a bar below when there is room (460 free), else at
// the end of the scrolled content. The bar holds the amount due above Confirm, so that the total
// stays in sight however far the breakdown reaches.
Rectangle {
    id: page
    objectName: "planPurchasePage"

    // PlanPurchasePageModel
    required property QtObject model
    property real bottomInset: 0
    // A pushed page shows a back button that asks its host to close it.
    property bool backShown: false
    signal backRequested()

    readonly property bool darkTheme: (Theme.revision, Theme.drawsDark)
    readonly property bool barBelow: page.model.confirmInBar(page.height - appBar.height,
                                                             page.bottomInset)
    readonly property real contentWidth: Math.min(700, page.width - 32)

    color: (Theme.revision, Theme.pageColor(darkTheme ? Theme.pageBackgroundColor : Theme.remapColor("#FAFBFD")))

    onWidthChanged: page.model.windowWidth = width
    Component.onCompleted: {
        page.model.windowWidth = width;
        Qt.callLater(() => page.model.start());
    }

    Item {
        id: appBar
        width: page.width
        height: 56
        AppBarIconButton {
            id: backButton
            objectName: "purchaseBack"
            visible: page.backShown
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            icon: "arrow_back"
            onClicked: page.backRequested()
        }
        Text {
            objectName: "purchaseTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: page.backShown ? backButton.x + backButton.width + 4 : 16
            width: parent.width - x - 16
            text: page.model.title
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
            color: (Theme.revision, Theme.textPrimaryColor)
        }
    }

    Flickable {
        id: scroller
        objectName: "purchaseScroll"
        anchors.top: appBar.bottom
        anchors.bottom: page.barBelow ? bar.top : page.bottom
        width: page.width
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 16 + (page.barBelow ? 16 : 20 + page.bottomInset)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: KitScrollBar {}

        Column {
            id: column
            x: (scroller.width - width) / 2
            y: 8
            width: page.contentWidth
            spacing: 20

            PlanSummaryCard {
                objectName: "planSummaryCard"
                width: column.width
                planName: page.model.planName
                trafficText: page.model.trafficText
                speedText: page.model.speedText
            }
            PeriodSelector {
                objectName: "periodSelector"
                width: column.width
                title: page.model.periodTitle
                options: page.model.periodOptions
                metrics: page.model.periodMetrics
                dark: page.darkTheme
                onChosen: period => page.model.selectPeriod(period)
            }
            CouponField {
                objectName: "couponField"
                visible: page.model.couponShown
                width: column.width
                title: page.model.couponTitle
                hint: page.model.couponHint
                verifyLabel: page.model.verifyLabel
                text: page.model.couponText
                checking: page.model.checkingCoupon
                verdict: page.model.couponVerdict
                error: page.model.couponError
                badge: page.model.couponBadge
                dark: page.darkTheme
                onEdited: text => page.model.editCoupon(text)
                onVerify: page.model.verifyCoupon()
            }
            PriceBreakdown {
                objectName: "priceBreakdown"
                visible: page.model.breakdownShown
                width: column.width
                rows: page.model.priceRows
                dueLabel: page.model.amountDueLabel
                dueText: page.model.amountDueText
                balanceNote: page.model.balanceNote
                planChangeNote: page.model.planChangeNote
                dark: page.darkTheme
                dueShown: !page.barBelow
            }
            Loader {
                width: column.width
                active: !page.barBelow
                visible: active
                sourceComponent: confirmButton
            }
        }
    }

    Rectangle {
        id: bar
        objectName: "confirmBar"
        visible: page.barBelow
        anchors.bottom: page.bottom
        anchors.bottomMargin: page.bottomInset
        width: page.width
        height: page.barBelow ? barColumn.implicitHeight + 24 : 0
        color: page.color
        Column {
            id: barColumn
            x: (page.width - width) / 2
            y: 12
            width: page.contentWidth
            spacing: 10
            AmountDueRow {
                objectName: "pinnedAmountDue"
                visible: page.barBelow && page.model.breakdownShown
                x: 16
                width: parent.width - 32
                label: page.model.amountDueLabel
                amount: page.model.amountDueText
                balanceNote: page.model.balanceNote
            }
            Loader {
                width: parent.width
                active: page.barBelow
                sourceComponent: confirmButton
            }
        }
    }

    Component {
        id: confirmButton
        Rectangle {
            objectName: "confirmPurchase"
            height: 54
            radius: 14
            color: (Theme.revision, Theme.accentColor)
            opacity: page.model.confirmEnabled ? 1 : 0.6
            Row {
                anchors.centerIn: parent
                spacing: 8
                KitBusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    color: (Theme.revision, Theme.onAccentColor)
                    visible: page.model.confirmBusy
                    running: visible
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.model.confirmLabel
                    font.pixelSize: 16
                    font.bold: true
                    color: (Theme.revision, Theme.onAccentColor)
                }
            }
            TapHandler {
                enabled: page.model.confirmEnabled
                onTapped: page.model.confirm()
            }
        }
    }
}
