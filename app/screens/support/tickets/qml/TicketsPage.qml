import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Support

// The user's tickets: the title bar with its refresh button, under the stale-data notice a
// spinner, the failure view, the empty view or the ticket cards (pulled down to reload), the
// New Ticket button; the new-ticket form as a bottom sheet and a ticket's conversation above.
Rectangle {
    id: page
    objectName: "ticketsPage"

    // TicketsPageModel
    required property QtObject model
    // The shell's floating bar reserves this much at the bottom.
    property real bottomInset: 0
    property bool backShown: false
    signal backRequested()

    readonly property bool darkTheme: (Theme.revision, Theme.drawsDark)
    // A ticket's conversation lies over the whole list: the list is not drawn meanwhile.
    readonly property bool covered: page.model.detail !== null

    color: (Theme.revision, Theme.pageColor(darkTheme ? Theme.pageBackgroundColor : Theme.remapColor("#F4F6FA")))

    Item {
        id: appBar
        width: page.width
        height: 56
        visible: !page.covered
        AppBarIconButton {
            id: backButton
            objectName: "ticketsBack"
            visible: page.backShown
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            icon: "arrow_back"
            onClicked: page.backRequested()
        }
        Text {
            objectName: "ticketsTitle"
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
            objectName: "ticketsRefresh"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: "refresh"
            rotation: spin.running ? spinAngle : page.model.refreshTurn * 360
            property real spinAngle: 0
            onClicked: page.model.refreshTicketList()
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
        visible: !page.covered
        isStale: page.model.stale
        onRetry: page.model.refreshTicketList()

        Item {
            anchors.fill: parent

            KitBusyIndicator {
                objectName: "ticketsLoading"
                anchors.centerIn: parent
                visible: page.model.content === "loading"
                running: visible
            }

            Loader {
                anchors.fill: parent
                active: page.model.content === "failed" && page.model.failure !== null
                sourceComponent: LoadFailedView {
                    objectName: "ticketsLoadFailed"
                    model: page.model.failure
                    dark: page.darkTheme
                }
            }

            EmptyTicketsView {
                objectName: "ticketsEmpty"
                anchors.centerIn: parent
                visible: page.model.content === "empty"
                title: page.model.emptyTitle
                hint: page.model.emptyHint
            }

            ListView {
                objectName: "ticketsList"
                anchors.fill: parent
                // The rows end above the New Ticket button's band: no status badge under it.
                anchors.bottomMargin: addButton.height + 16 + page.bottomInset + 8
                visible: page.model.content === "list"
                clip: true
                model: page.model.rows
                spacing: 10
                topMargin: 12
                bottomMargin: 12
                cacheBuffer: 400
                boundsBehavior: Flickable.DragAndOvershootBounds
                onDragEnded: if (contentY < -topMargin - 64) page.model.refreshTicketList()

                delegate: TicketListRow {
                    x: 16
                    width: ListView.view.width - 32
                    dark: page.darkTheme
                    onTapped: page.model.openTicketDetail(ticket.index)
                }
            }
        }
    }

    // New Ticket
    Rectangle {
        id: addButton
        objectName: "newTicketButton"
        visible: !page.covered
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 16 + page.bottomInset
        height: 48
        width: addRow.implicitWidth + 36
        radius: (Theme.revision, Theme.remapRadius(16))
        color: (Theme.revision, Theme.accentColor)
        Row {
            id: addRow
            anchors.centerIn: parent
            spacing: 8
            KitIcon {
                icon: "add"
                size: 20
                anchors.verticalCenter: parent.verticalCenter
                color: (Theme.revision, Theme.onAccentColor)
            }
            Text {
                text: page.model.newTicketLabel
                font.pixelSize: 15
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
                color: (Theme.revision, Theme.onAccentColor)
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: page.model.openNewTicketSheet()
        }
    }

    // The new-ticket form as a bottom sheet over a scrim. It holds the keyboard focus while it
    // is open, so that Escape closes it (as its close button and a tap on the scrim do) before
    // anything under it hears the key.
    FocusScope {
        objectName: "newTicketLayer"
        anchors.fill: parent
        visible: page.model.sheet !== null
        z: 5
        onVisibleChanged: if (visible) forceActiveFocus()
        Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape }
        Keys.onEscapePressed: page.model.closeNewTicketSheet()
        Rectangle {
            // A scrim: what it covers is out of reach while the sheet is open.
            property bool scrim: true
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.4)
            MouseArea {
                anchors.fill: parent
                onClicked: page.model.closeNewTicketSheet()
            }
        }
        Loader {
            id: sheetLoader
            active: page.model.sheet !== null
            width: Math.min(parent.width, 720)
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            height: item ? Math.min(item.implicitHeight, parent.height - 24) : 0
            sourceComponent: NewTicketSheet {
                model: page.model.sheet
                dark: page.darkTheme
            }
        }
    }

    // A ticket's conversation above the list, hiding it whole: where the skin's backdrop lies
    // behind pages (and the conversation paints none of its own), on a backdrop of its own.
    Loader {
        objectName: "ticketDetailLayer"
        anchors.fill: parent
        z: 10
        active: page.model.detail !== null
        sourceComponent: Item {
            ShieldPageWrapper {
                objectName: "ticketDetailBackdrop"
                anchors.fill: parent
                visible: (Theme.revision, Theme.wrapsPages)
            }
            TicketDetailPage {
                anchors.fill: parent
                model: page.model.detail
                bottomInset: page.bottomInset
                backShown: true
                onBackRequested: page.model.closeTicketDetail()
            }
        }
    }
}
