import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The plans page: the title bar, the filter bar, and under the stale-data notice the refresh
// area with a spinner, the failure view, an empty text or the plan cards (rows of one or two
// cards in a list, pulled down to reload).
Rectangle {
    id: page
    objectName: "plansPage"

    // PlansPageModel
    required property QtObject model
    // The shell's floating bar reserves this much at the bottom.
    property real bottomInset: 0

    readonly property bool darkTheme: (Theme.revision, Theme.drawsDark)

    color: (Theme.revision, Theme.pageColor(darkTheme ? Theme.pageBackgroundColor : Theme.remapColor("#FAFBFD")))

    Component.onCompleted: {
        page.model.opened();
        Qt.callLater(() => page.model.start());
    }
    Component.onDestruction: {
        if (page.model)
            page.model.closed();
    }

    Item {
        id: appBar
        width: page.width
        height: 56
        Text {
            objectName: "plansTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            width: parent.width - 32
            text: page.model.title
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
            color: (Theme.revision, Theme.textPrimaryColor)
        }
    }

    PlanFilterBar {
        id: filterBar
        anchors.top: appBar.bottom
        x: 16
        width: page.width - 32
        filters: page.model.filters
        selected: page.model.filter
        dark: page.darkTheme
        onChosen: index => page.model.selectFilter(index)
    }

    StaleDataNotice {
        id: notice
        anchors.top: filterBar.bottom
        anchors.topMargin: 8
        anchors.bottom: page.bottom
        width: page.width
        isStale: page.model.stale
        message: page.model.staleText
        onRetry: page.model.reload()

        Item {
            id: area
            anchors.fill: parent

            KitBusyIndicator {
                objectName: "plansLoading"
                anchors.centerIn: parent
                visible: page.model.content === "loading"
                running: visible
            }

            Loader {
                anchors.fill: parent
                active: page.model.content === "failed" && page.model.failure !== null
                sourceComponent: LoadFailedView {
                    objectName: "plansLoadFailed"
                    model: page.model.failure
                    dark: page.darkTheme
                }
            }

            Column {
                objectName: "plansEmpty"
                anchors.centerIn: parent
                visible: page.model.content === "empty"
                spacing: 12
                KitIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon: "inbox_outlined"
                    size: 64
                    color: "#9E9E9E"
                }
                Text {
                    objectName: "plansEmptyText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.model.emptyText
                    font.pixelSize: 15
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
            }

            ListView {
                id: grid
                objectName: "plansGrid"
                anchors.fill: parent
                visible: page.model.content === "grid"
                clip: true
                model: page.model.rows
                spacing: 16
                topMargin: 16
                bottomMargin: 16 + page.bottomInset
                leftMargin: 16
                rightMargin: 16
                cacheBuffer: 400
                boundsBehavior: Flickable.DragAndOvershootBounds
                onWidthChanged: page.model.gridWidth = Math.max(0, width - 32)
                Component.onCompleted: page.model.gridWidth = Math.max(0, width - 32)
                // Pulled down past the top: reload.
                onDragEnded: if (contentY < -topMargin - 64) page.model.reload()

                delegate: Row {
                    id: cardRow
                    required property var cards
                    spacing: 16
                    Repeater {
                        model: cardRow.cards
                        PlanCard {
                            required property var modelData
                            plan: modelData
                            width: page.model.cardWidth
                            dark: page.darkTheme
                            insideShell: page.bottomInset > 0
                            onBuy: page.model.buy(modelData.index)
                        }
                    }
                }
            }

            KitBusyIndicator {
                objectName: "plansRefreshing"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                width: 28
                height: 28
                visible: page.model.refreshing && page.model.content === "grid"
                running: visible
            }
        }
    }
}
