import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The traffic details page: the title bar with its refresh button, and a spinner, the failure
// view, the empty state or one card per day under the stale-data notice (pulled down to reload).
Rectangle {
    id: page
    objectName: "trafficDetailsPage"

    // TrafficDetailsPageModel
    required property QtObject model
    property real bottomInset: 0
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
            objectName: "trafficBack"
            visible: page.backShown
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            icon: "arrow_back"
            onClicked: page.backRequested()
        }
        Text {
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
            objectName: "trafficRefresh"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: "refresh"
            enabled: !page.model.loading
            rotation: spin.running ? spinAngle : page.model.refreshTurn * 360
            property real spinAngle: 0
            onClicked: page.model.refresh()
            NumberAnimation on spinAngle {
                id: spin
                from: 0
                to: 360
                duration: 700
                loops: Animation.Infinite
                running: page.model.loading && page.model.refreshTurn === 0 && page.visible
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
                objectName: "trafficLoading"
                anchors.centerIn: parent
                visible: page.model.content === "loading"
                running: visible
            }

            Loader {
                anchors.fill: parent
                active: page.model.content === "failed" && page.model.failure !== null
                sourceComponent: LoadFailedView {
                    objectName: "trafficLoadFailed"
                    model: page.model.failure
                    dark: page.darkTheme
                }
            }

            Column {
                objectName: "trafficEmpty"
                anchors.centerIn: parent
                visible: page.model.content === "empty"
                spacing: 12
                KitIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon: "bar_chart"
                    size: 64
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.model.emptyText
                    font.pixelSize: 15
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
            }

            ListView {
                id: list
                objectName: "trafficList"
                anchors.fill: parent
                visible: page.model.content === "list"
                clip: true
                model: page.model.days
                spacing: 10
                topMargin: 12
                bottomMargin: 12 + page.bottomInset
                boundsBehavior: Flickable.DragAndOvershootBounds
                ScrollBar.vertical: KitScrollBar { visible: list.contentHeight > list.height }
                onDragEnded: if (contentY < -topMargin - 64 && !page.model.loading) page.model.refresh()

                delegate: Rectangle {
                    id: card
                    objectName: "trafficDayCard"
                    required property var day
                    x: 16
                    width: ListView.view.width - 32
                    height: 112
                    radius: 12
                    color: (Theme.revision, page.darkTheme ? Theme.cardColor : "#FFFFFF")
                    border.width: 1
                    border.color: (Theme.revision, Qt.rgba(Theme.borderColor.r, Theme.borderColor.g,
                                                           Theme.borderColor.b, 0.5))
                    KitIcon {
                        x: 14
                        y: 16
                        icon: "calendar_today"
                        size: 16
                        color: (Theme.revision, Theme.accentColor)
                    }
                    Text {
                        x: 36
                        y: 14
                        width: card.width - x - ratePill.width - 28
                        text: card.day.date
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        font.bold: true
                        color: (Theme.revision, Theme.textPrimaryColor)
                    }
                    Rectangle {
                        id: ratePill
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        y: 12
                        width: rateText.implicitWidth + 16
                        height: 24
                        radius: 10
                        color: (Theme.revision, Qt.rgba(Theme.accentColor.r, Theme.accentColor.g,
                                                        Theme.accentColor.b, 0.15))
                        Text {
                            id: rateText
                            anchors.centerIn: parent
                            text: card.day.rate
                            font.pixelSize: 12
                            font.weight: 600
                            color: (Theme.revision, Theme.accentColor)
                        }
                    }
                    RowLayout {
                        x: 8
                        y: 52
                        spacing: 0
                        width: card.width - 16
                        height: 48
                        TrafficStatColumn {
                            icon: "upload_outlined"
                            label: page.model.labels.upload
                            value: card.day.upload
                            tint: "#2196F3"
                            dark: page.darkTheme
                        }
                        StatDivider { Layout.alignment: Qt.AlignVCenter; dark: page.darkTheme }
                        TrafficStatColumn {
                            icon: "download_outlined"
                            label: page.model.labels.download
                            value: card.day.download
                            tint: "#4CAF50"
                            dark: page.darkTheme
                        }
                        StatDivider { Layout.alignment: Qt.AlignVCenter; dark: page.darkTheme }
                        TrafficStatColumn {
                            icon: "data_usage"
                            label: page.model.labels.total
                            value: card.day.total
                            tint: "#9C27B0"
                            dark: page.darkTheme
                        }
                    }
                }
            }
        }
    }
}
