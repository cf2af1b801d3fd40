import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The order history page: the title bar with its refresh button, and under the stale-data
// notice a spinner, the failure view, the empty text or the order cards (pulled down to reload).
Rectangle {
    id: page
    objectName: "orderHistoryPage"

    // OrderHistoryPageModel
    required property QtObject model
    // The shell's floating bar reserves this much at the bottom.
    property real bottomInset: 0
    // A pushed page shows a back button that asks its host to close it.
    property bool backShown: false
    signal backRequested()

    readonly property bool darkTheme: (Theme.revision, Theme.drawsDark)

    color: (Theme.revision, Theme.pageColor(darkTheme ? Theme.pageBackgroundColor : Theme.remapColor("#FAFBFD")))

    Item {
        id: appBar
        width: page.width
        height: 56
        AppBarIconButton {
            id: backButton
            objectName: "ordersBack"
            visible: page.backShown
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            icon: "arrow_back"
            onClicked: page.backRequested()
        }
        Text {
            objectName: "ordersTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: page.backShown ? backButton.x + backButton.width + 4 : 16
            width: parent.width - x - 16 - refreshButton.width
            text: page.model.title
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
            color: (Theme.revision, Theme.textPrimaryColor)
        }
        AppBarIconButton {
            id: refreshButton
            objectName: "ordersRefresh"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: "refresh"
            // Turns while the reload runs, then finishes its turn.
            rotation: spin.running ? spinAngle : page.model.refreshTurn * 360
            property real spinAngle: 0
            onClicked: page.model.refresh()
            NumberAnimation on spinAngle {
                id: spin
                from: 0
                to: 360
                duration: 700
                loops: Animation.Infinite
                running: page.model.refreshing && page.model.refreshTurn === 0 && page.visible
            }
        }
    }

    StaleDataNotice {
        anchors.top: appBar.bottom
        anchors.bottom: page.bottom
        width: page.width
        isStale: page.model.stale
        onRetry: page.model.refresh()

        Item {
            anchors.fill: parent

            KitBusyIndicator {
                objectName: "ordersLoading"
                anchors.centerIn: parent
                visible: page.model.content === "loading"
                running: visible
            }

            Loader {
                anchors.fill: parent
                active: page.model.content === "failed" && page.model.failure !== null
                sourceComponent: LoadFailedView {
                    objectName: "ordersLoadFailed"
                    model: page.model.failure
                    dark: page.darkTheme
                }
            }

            Column {
                objectName: "ordersEmpty"
                anchors.centerIn: parent
                visible: page.model.content === "empty"
                spacing: 12
                KitIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon: "receipt_long"
                    size: 64
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
                Text {
                    objectName: "ordersEmptyText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.model.emptyText
                    font.pixelSize: 15
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
            }

            ListView {
                objectName: "ordersList"
                anchors.fill: parent
                visible: page.model.content === "list"
                clip: true
                model: page.model.rows
                spacing: 10
                topMargin: 12
                bottomMargin: 12 + page.bottomInset
                cacheBuffer: 400
                boundsBehavior: Flickable.DragAndOvershootBounds
                // Pulled down past the top: reload.
                onDragEnded: if (contentY < -topMargin - 64) page.model.refresh()

                // The row's `order` comes from the list's role of that name.
                delegate: OrderRow {
                    x: 16
                    width: ListView.view.width - 32
                    dark: page.darkTheme
                    onPay: page.model.pay(order.index)
                    onCancelOrder: page.model.cancelOrder(order.index)
                }
            }
        }
    }
}
