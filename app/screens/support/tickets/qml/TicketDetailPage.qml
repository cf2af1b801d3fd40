import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Support

// One ticket's conversation: the title bar with its refresh button, then under the stale-data
// notice the header, the messages and, at the bottom, the reply box or the closed bar.
Rectangle {
    id: page
    objectName: "ticketDetailPage"

    // TicketConversationModel
    required property QtObject model
    property real bottomInset: 0
    property bool backShown: false
    signal backRequested()

    readonly property bool darkTheme: (Theme.revision, Theme.drawsDark)

    color: (Theme.revision, Theme.pageColor(darkTheme ? Theme.pageBackgroundColor : Theme.remapColor("#F4F6FA")))

    // Taps do not fall through to the list below.
    MouseArea { anchors.fill: parent }

    Connections {
        target: page.model
        function onScrollToEndRequested() { scrollLater.restart() }
        function onCursorToEndRequested() { replyField.cursorPosition = replyField.length }
    }
    // After the next frame: the list has laid out its rows.
    Timer {
        id: scrollLater
        interval: 0
        onTriggered: {
            if (!messageList.visible || messageList.count === 0) return;
            messageList.stickToEnd = true;
            scrollAnimation.to = messageList.endY();
            scrollAnimation.restart();
        }
    }
    NumberAnimation {
        id: scrollAnimation
        target: messageList
        property: "contentY"
        duration: 300
        easing.type: Easing.OutCubic
    }

    Item {
        id: appBar
        width: page.width
        height: 56
        AppBarIconButton {
            id: backButton
            objectName: "ticketDetailBack"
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
            objectName: "ticketDetailRefresh"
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

    StaleDataNotice {
        anchors.top: appBar.bottom
        anchors.bottom: page.bottom
        width: page.width
        isStale: page.model.stale
        onRetry: page.model.refresh()

        Item {
            anchors.fill: parent

            KitBusyIndicator {
                anchors.centerIn: parent
                visible: page.model.content === "loading"
                running: visible
            }

            Loader {
                anchors.fill: parent
                active: page.model.content === "failed" && page.model.failure !== null
                sourceComponent: LoadFailedView {
                    objectName: "ticketDetailLoadFailed"
                    model: page.model.failure
                    dark: page.darkTheme
                }
            }

            Item {
                anchors.fill: parent
                visible: page.model.content === "ticket"

                TicketHeader {
                    id: header
                    objectName: "ticketHeader"
                    width: parent.width
                    ticket: page.model.header
                }

                ListView {
                    id: messageList
                    objectName: "ticketMessages"
                    anchors.top: header.bottom
                    anchors.bottom: bottomBar.top
                    width: parent.width
                    visible: page.model.hasMessages
                    clip: true
                    model: page.model.messages
                    topMargin: 12
                    bottomMargin: 4
                    cacheBuffer: 600
                    boundsBehavior: Flickable.DragAndOvershootBounds
                    // Scrolled to the end, it stays there while pictures arrive and rows grow,
                    // until the user moves the list.
                    property bool stickToEnd: false
                    function endY() {
                        return Math.max(originY - topMargin,
                                        originY + contentHeight + bottomMargin - height);
                    }
                    onContentHeightChanged: {
                        if (!stickToEnd) return;
                        if (scrollAnimation.running) {
                            scrollAnimation.stop();
                            scrollAnimation.to = endY();
                            scrollAnimation.start();
                        } else {
                            contentY = endY();
                        }
                    }
                    onMovementStarted: stickToEnd = false
                    onDragEnded: if (contentY < originY - topMargin - 64) page.model.refresh()
                    delegate: TicketMessageView {
                        x: 12
                        width: ListView.view.width - 24
                    }
                }

                Text {
                    objectName: "ticketNoMessages"
                    anchors.centerIn: messageList
                    visible: !page.model.hasMessages
                    text: page.model.noMessagesText
                    font.pixelSize: 14
                    color: (Theme.revision, Theme.textSecondaryColor)
                }

                Item {
                    id: bottomBar
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: page.model.closed ? closedBar.implicitHeight : replyBox.implicitHeight

                    TicketClosedBar {
                        id: closedBar
                        objectName: "ticketClosedBar"
                        visible: page.model.closed
                        anchors.fill: parent
                        text: page.model.closedText
                        bottomInset: page.bottomInset
                    }

                    Rectangle {
                        id: replyBox
                        objectName: "ticketReplyBox"
                        visible: !page.model.closed
                        anchors.fill: parent
                        implicitHeight: Math.max(replyField.height, 40) + 16 + page.bottomInset
                        color: (Theme.revision, page.darkTheme ? Theme.cardColor
                                                               : Theme.remapColor("#FFFFFF"))
                        Rectangle {
                            width: parent.width
                            height: 1
                            color: (Theme.revision, Theme.borderColor)
                        }
                        Row {
                            x: 8
                            y: 8
                            spacing: 6
                            AppBarIconButton {
                                id: closeButton
                                objectName: "ticketCloseButton"
                                icon: "lock_outline"
                                label: page.model.texts.closeTicket
                                anchors.bottom: parent.bottom
                                ToolTip.visible: tipHover.hovered
                                ToolTip.text: page.model.texts.closeTicket
                                HoverHandler { id: tipHover }
                                onClicked: page.model.closeTicketFlow()
                            }
                            Item {
                                id: imageSlot
                                visible: page.model.canUpload
                                width: 40
                                height: 40
                                anchors.bottom: parent.bottom
                                AppBarIconButton {
                                    objectName: "ticketReplyImage"
                                    anchors.centerIn: parent
                                    visible: !page.model.uploading
                                    icon: "image_outlined"
                                    label: page.model.texts.uploadImage
                                    ToolTip.visible: imageTipHover.hovered
                                    ToolTip.text: page.model.texts.uploadImage
                                    HoverHandler { id: imageTipHover }
                                    onClicked: page.model.uploadReplyImage()
                                }
                                KitProgressRing {
                                    anchors.centerIn: parent
                                    visible: page.model.uploading
                                    width: 20
                                    height: 20
                                    color: (Theme.revision, Theme.accentColor)
                                }
                            }
                            TextArea {
                                id: replyField
                                objectName: "ticketReplyField"
                                width: replyBox.width - 16 - closeButton.width - 6
                                       - (imageSlot.visible ? imageSlot.width + 6 : 0)
                                       - sendButton.width - 6
                                height: Math.max(40, Math.min(implicitHeight, 4 * 20 + 16))
                                wrapMode: TextEdit.Wrap
                                color: (Theme.revision, Theme.textPrimaryColor)
                                placeholderTextColor: (Theme.revision, Theme.textSecondaryColor)
                                background: Rectangle {
                                    radius: 8
                                    color: "transparent"
                                    border.width: 1
                                    border.color: (Theme.revision, parent.activeFocus
                                                   ? Theme.accentColor : Theme.borderColor)
                                }
                                placeholderText: page.model.texts.typeReplyHint
                                text: page.model.replyText
                                onTextChanged: if (text !== page.model.replyText) page.model.replyText = text
                            }
                            Rectangle {
                                id: sendButton
                                objectName: "ticketSendButton"
                                Accessible.role: Accessible.Button
                                Accessible.name: page.model.texts.sendReply
                                width: 40
                                height: 40
                                radius: 20
                                anchors.bottom: parent.bottom
                                color: (Theme.revision, Theme.accentColor)
                                opacity: page.model.sending ? 0.6 : 1
                                KitIcon {
                                    anchors.centerIn: parent
                                    visible: !page.model.sending
                                    icon: "send"
                                    size: 18
                                    color: (Theme.revision, Theme.onAccentColor)
                                }
                                KitProgressRing {
                                    anchors.centerIn: parent
                                    visible: page.model.sending
                                    width: 18
                                    height: 18
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    enabled: !page.model.sending
                                    onClicked: page.model.sendTicketReply()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
