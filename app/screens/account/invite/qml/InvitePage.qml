import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The invite page: the title bar with back and refresh, then a spinner, the failure view or
// one scrolling list whose header holds the balance tiles, the Transfer and Withdraw buttons,
// the statistics and the tab bar, and whose rows are the selected tab's codes or records.
Rectangle {
    id: page
    objectName: "invitePage"

    // InvitePageState
    required property QtObject model
    property real bottomInset: 0
    property bool backShown: false
    signal backRequested()

    readonly property bool darkTheme: (Theme.revision, Theme.drawsDark)
    readonly property color accent: (Theme.revision, darkTheme ? Theme.accentColor
                                                               : Theme.remapColor("#29C9F2"))
    readonly property color ink: (Theme.revision, Theme.textPrimaryColor)
    readonly property color muted: (Theme.revision, Theme.textSecondaryColor)
    readonly property var texts: model.texts
    readonly property QtObject records: model.records

    color: (Theme.revision, Theme.pageColor(darkTheme ? Theme.pageBackgroundColor : Theme.remapColor("#FAFBFD")))

    Component.onCompleted: page.model.pageShown()

    Item {
        id: appBar
        width: page.width
        height: 56
        AppBarIconButton {
            id: backButton
            objectName: "inviteBack"
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            icon: "arrow_back"
            onClicked: page.backShown ? page.backRequested() : page.model.back()
        }
        Text {
            objectName: "inviteTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: backButton.x + backButton.width + 4
            width: parent.width - x - 16 - refreshButton.width
            text: page.texts.title
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
            color: page.ink
        }
        AppBarIconButton {
            id: refreshButton
            objectName: "inviteRefresh"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: "refresh"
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

    Item {
        id: bodyArea
        anchors.top: appBar.bottom
        anchors.bottom: page.bottom
        width: page.width

        KitBusyIndicator {
            objectName: "inviteLoading"
            anchors.centerIn: parent
            visible: page.model.body === "progress"
            running: visible
        }

        Loader {
            anchors.fill: parent
            active: page.model.body === "failed" && page.model.failure !== null
            sourceComponent: LoadFailedView {
                objectName: "inviteLoadFailed"
                model: page.model.failure
                dark: page.darkTheme
            }
        }

        ListView {
            id: list
            objectName: "inviteList"
            anchors.fill: parent
            visible: page.model.body === "content"
            clip: true
            cacheBuffer: 400
            bottomMargin: 16 + page.bottomInset
            boundsBehavior: Flickable.DragAndOvershootBounds
            currentIndex: -1
            highlightFollowsCurrentItem: false
            property bool userMoved: false
            // Only the user's own drag or flick counts (a rebound after a resize moves it too).
            onDraggingChanged: if (dragging) userMoved = true
            onFlickStarted: userMoved = true
            onModelChanged: if (!userMoved) Qt.callLater(toTop)
            onHeightChanged: if (!userMoved) { toTop(); Qt.callLater(toTop); }
            // The header's top, where the page starts.
            function toTop() {
                if (userMoved)
                    return;
                cancelFlick();
                contentY = originY;
            }
            onDragEnded: if (contentY < originY - 40) page.model.refresh()
            model: page.model.tabIndex === 0
                   ? (page.model.codesBody === "cards" ? page.model.codes : [])
                   : (page.records.body === "rows" ? page.records.rows : [])

            header: InviteHeader {
                width: list.width
                // Grown before the user moved the list (texts and fonts arriving, the tab's
                // header line): it stays at its top instead of pushing the header out of sight.
                // At once, not only later: the first layout happens while the first frame is
                // being drawn, and that frame must already show the header's top; by the time
                // this runs the list has placed the grown header and knows its new top.
                onHeightChanged: if (!list.userMoved) { list.toTop(); Qt.callLater(list.toTop); }
                model: page.model
                accent: page.accent
                dark: page.darkTheme
            }

            delegate: Loader {
                id: row
                required property var modelData
                required property int index
                x: 16
                width: ListView.view.width - 32
                sourceComponent: page.model.tabIndex === 0 ? codeCard : recordRow
                Component {
                    id: codeCard
                    InviteCodeCard {
                        code: row.modelData.code
                        createdText: row.modelData.createdText
                        enabled: page.model.linkActionsEnabled
                        accent: page.accent
                        dark: page.darkTheme
                        showText: page.texts.showInviteLink
                        copyText: page.texts.copyInviteLink
                        onShowLink: page.model.showLink(row.index)
                        onCopyLink: page.model.copyLink(row.index)
                    }
                }
                Component {
                    id: recordRow
                    CommissionRecordRow {
                        record: row.modelData
                        pageModel: page.model
                        dark: page.darkTheme
                    }
                }
            }

            footer: Column {
                    id: footerColumn
                    width: list.width
                    bottomPadding: 16
                    KitBusyIndicator {
                        objectName: "inviteSectionProgress"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: page.model.tabIndex === 0 ? page.model.codesBody === "progress"
                                                           : page.records.body === "progress"
                                                             || page.records.footer === "progress"
                        running: visible
                        height: visible ? 48 : 0
                    }
                    Column {
                        objectName: "inviteEmpty"
                        visible: page.model.tabIndex === 0 ? page.model.codesBody === "empty"
                                                           : page.records.body === "empty"
                        width: parent.width
                        topPadding: 24
                        bottomPadding: 24
                        spacing: 12
                        KitIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            icon: page.model.tabIndex === 0 ? "link_off" : "history"
                            size: 48
                            color: Controls.alpha(page.muted, 160)
                        }
                        Text {
                            objectName: "inviteEmptyText"
                            width: parent.width - 32
                            anchors.horizontalCenter: parent.horizontalCenter
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: page.model.tabIndex === 0 ? page.texts.noInviteCode
                                                            : page.records.emptyText
                            font.pixelSize: 14
                            color: page.muted
                        }
                    }
                    Item {
                        width: parent.width
                        visible: page.model.tabIndex === 1 && page.records.footer === "loadMore"
                        height: (page.model.tabIndex === 1 && page.records.footer === "loadMore") ? loadMore.implicitHeight + 20 : 0
                        Button {
                            id: loadMore
                            objectName: "inviteLoadMore"
                            y: 4
                            anchors.horizontalCenter: parent.horizontalCenter
                            flat: true
                            palette.buttonText: page.accent
                            contentItem: Row {
                                spacing: 4
                                KitIcon {
                                    icon: "expand_more"
                                    size: 18
                                    color: page.accent
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    text: page.records.loadMoreText
                                    color: page.accent
                                    font.pixelSize: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            onClicked: page.records.loadMore()
                        }
                    }
            }
        }
    }
}
