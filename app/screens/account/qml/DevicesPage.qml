import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The signed-in devices page: the title bar, and a spinner, the failure view, the empty text or
// the list (online card, notices, sign-out of all others, the sessions, the old sign-ins
// folded under their header), pulled down to reload.
Rectangle {
    id: page
    objectName: "devicesPage"

    // DevicesScreenModel
    required property QtObject model
    property real bottomInset: 0
    property bool backShown: false
    signal backRequested()

    readonly property bool darkTheme: (Theme.revision, Theme.drawsDark)
    readonly property color cardColor: (Theme.revision, darkTheme ? Theme.cardColor : "#FFFFFF")
    readonly property color lineColor: (Theme.revision, darkTheme
                                        ? Qt.rgba(Theme.borderColor.r, Theme.borderColor.g,
                                                  Theme.borderColor.b, 0.3)
                                        : Theme.remapColor("#E0E5EC"))
    readonly property color dangerColor: (Theme.revision, Theme.dangerColor)
    // The success colour moved as far as the small online text needs on the cards.
    readonly property color onlineInk: (Theme.revision, Theme.readableOn(Theme.successColor,
                                                                       page.cardColor, 4.6))

    readonly property color ownBackground: (Theme.revision, darkTheme ? Theme.pageBackgroundColor
                                                                      : Theme.remapColor("#FAFBFD"))
    color: (Theme.revision, Theme.pageColor(page.ownBackground))

    Item {
        id: appBar
        width: page.width
        height: 56
        AppBarIconButton {
            id: backButton
            objectName: "devicesBack"
            visible: page.backShown
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            icon: "arrow_back"
            onClicked: page.backRequested()
        }
        Text {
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

    Item {
        anchors.top: appBar.bottom
        anchors.bottom: page.bottom
        width: page.width

        KitBusyIndicator {
            objectName: "devicesLoading"
            anchors.centerIn: parent
            visible: page.model.content === "loading"
            running: visible
        }

        Loader {
            anchors.fill: parent
            active: page.model.content === "failed" && page.model.failure !== null
            sourceComponent: LoadFailedView {
                objectName: "devicesLoadFailed"
                model: page.model.failure
                dark: page.darkTheme
            }
        }

        Text {
            objectName: "devicesEmpty"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 120
            visible: page.model.content === "empty"
            width: Math.min(implicitWidth, parent.width - 32)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: page.model.emptyText
            font.pixelSize: 15
            color: (Theme.revision, Theme.textSecondaryColor)
        }

        ListView {
            id: list
            objectName: "devicesList"
            anchors.fill: parent
            visible: page.model.content === "list"
            clip: true
            model: page.model.rows
            spacing: 10
            topMargin: 12
            bottomMargin: 24 + page.bottomInset
            boundsBehavior: Flickable.DragAndOvershootBounds
            ScrollBar.vertical: KitScrollBar { visible: list.contentHeight > list.height }
            onDragEnded: if (contentY < -topMargin - 64) page.model.refresh()

            delegate: Loader {
                id: rowLoader
                required property var row
                x: 16
                width: ListView.view.width - 32
                sourceComponent: row.kind === "online" ? onlineCard
                               : row.kind === "warning" || row.kind === "note" ? noticeRow
                               : row.kind === "kickOthers" ? kickOthersRow
                               : row.kind === "staleHeader" ? staleHeader
                               : sessionRow
            }
        }
    }

    component RowCard: Rectangle {
        radius: (Theme.revision, Theme.remapRadius(14))
        color: page.cardColor
        border.width: 1
        border.color: page.lineColor
    }

    Component {
        id: onlineCard
        RowCard {
            objectName: "devicesOnlineCard"
            readonly property var row: parent.row
            width: parent.width
            height: onlineColumn.height + 28
            Column {
                id: onlineColumn
                x: 16
                y: 14
                width: parent.width - 32
                spacing: 6
                Text {
                    width: parent.width
                    text: row.title
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
                Text {
                    objectName: "devicesOnlineCount"
                    text: row.count
                    font.pixelSize: 22
                    font.weight: 600
                    color: row.atLimit ? page.dangerColor
                                       : (Theme.revision, Theme.textPrimaryColor)
                }
                Text {
                    width: parent.width
                    text: row.note
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
            }
        }
    }

    Component {
        id: noticeRow
        RowCard {
            objectName: parent.row.kind === "warning" ? "devicesWarning" : "devicesNote"
            readonly property var row: parent.row
            readonly property color tint: row.kind === "warning" ? (Theme.revision, Theme.warningColor)
                                                                 : (Theme.revision, Theme.accentColor)
            width: parent.width
            height: Math.max(noticeText.height, 20) + 24
            color: Qt.rgba(tint.r, tint.g, tint.b, 0.1)
            border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.35)
            KitIcon {
                x: 14
                y: 12
                icon: parent.row.kind === "warning" ? "warning_amber_rounded" : "info_outline"
                size: 20
                // The tint moved as far as a glyph needs on its wash over the page.
                color: (Theme.revision, Theme.readableOn(
                            parent.tint, Qt.tint(page.ownBackground, parent.color), 3.1))
            }
            Text {
                id: noticeText
                x: 44
                y: 12
                width: parent.width - 58
                text: parent.row.text
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: (Theme.revision, Theme.textPrimaryColor)
            }
        }
    }

    Component {
        id: kickOthersRow
        RowCard {
            objectName: "devicesKickOthers"
            readonly property var row: parent.row
            width: parent.width
            height: Math.max(52, kickText.implicitHeight + 24)
            opacity: row.enabled || row.busy ? 1 : 0.5
            KitIcon {
                visible: !parent.row.busy
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                icon: "logout"
                size: 20
                color: page.dangerColor
            }
            KitProgressRing {
                visible: parent.row.busy
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                stroke: 2
                color: page.dangerColor
            }
            Text {
                id: kickText
                x: 48
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 64
                text: parent.row.text
                wrapMode: Text.Wrap
                font.pixelSize: 15
                font.weight: 600
                color: page.dangerColor
            }
            TapHandler {
                enabled: parent.row.enabled
                onTapped: page.model.signOutOthers()
            }
        }
    }

    Component {
        id: staleHeader
        Item {
            objectName: "devicesStaleHeader"
            readonly property var row: parent.row
            width: parent.width
            height: 40
            Text {
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 40
                text: parent.row.text
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: 600
                color: (Theme.revision, Theme.textSecondaryColor)
            }
            KitIcon {
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                icon: parent.row.expanded ? "expand_less" : "expand_more"
                size: 22
                color: (Theme.revision, Theme.textSecondaryColor)
            }
            TapHandler { onTapped: page.model.toggleStale() }
        }
    }

    Component {
        id: sessionRow
        RowCard {
            id: card
            objectName: "devicesSession"
            readonly property var row: parent.row
            // In a narrow card the trailing part goes under the texts, which take the width.
            readonly property bool stacked: card.width - textColumn.x - trailing.width - 24 < 200
            width: parent.width
            height: Math.max(row.detailCount >= 2 ? 88 : 64, textColumn.height + 24
                             + (stacked && trailing.height > 0 ? trailing.height + 8 : 0))
            KitIcon {
                x: 16
                y: 16
                icon: card.row.thisDevice ? "smartphone" : "devices_other_outlined"
                size: 24
                color: (Theme.revision, card.row.thisDevice
                                        ? Theme.readableOn(Theme.accentColor, page.cardColor, 3.1)
                                        : Theme.textSecondaryColor)
            }
            Column {
                id: textColumn
                x: 52
                y: 12
                width: card.width - x - (card.stacked ? 16 : trailing.width + 24)
                spacing: 4
                // The online marker follows the title, under it when the title takes the width.
                Flow {
                    width: parent.width
                    spacing: 8
                    Text {
                        id: titleText
                        width: Math.min(implicitWidth, parent.width)
                        text: card.row.title
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        font.weight: 600
                        color: (Theme.revision, Theme.textPrimaryColor)
                    }
                    Row {
                        id: onlineMark
                        visible: card.row.online
                        spacing: 4
                        // As high as the title's first line, its marks centred on it.
                        height: titleLine.height
                        FontMetrics {
                            id: titleLine
                            font: titleText.font
                        }
                        Rectangle {
                            width: 8
                            height: 8
                            radius: 4
                            color: page.onlineInk
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.model.onlineText
                            font.pixelSize: 12
                            color: page.onlineInk
                        }
                    }
                }
                Text {
                    width: parent.width
                    visible: text !== ""
                    text: card.row.details
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    lineHeight: 1.15
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
            }
            Item {
                id: trailing
                x: card.stacked ? textColumn.x : card.width - width - 12
                y: card.stacked ? textColumn.y + textColumn.height + 8 : (card.height - height) / 2
                width: trailingContent.width
                height: trailingContent.height
                Row {
                    id: trailingContent
                    spacing: 6
                    Rectangle {
                        objectName: "devicesThisDevice"
                        visible: card.row.trailing === "current"
                        width: currentText.implicitWidth + 16
                        height: 24
                        radius: 12
                        color: (Theme.revision, Qt.rgba(Theme.accentColor.r, Theme.accentColor.g,
                                                        Theme.accentColor.b, 0.15))
                        Text {
                            id: currentText
                            anchors.centerIn: parent
                            text: page.model.thisDeviceText
                            font.pixelSize: 12
                            font.weight: 600
                            // The accent moved as far as the small text needs on its tint.
                            color: (Theme.revision, Theme.readableOn(
                                        Theme.accentColor, Qt.tint(page.cardColor, parent.color),
                                        4.6))
                        }
                    }
                    Text {
                        visible: card.row.trailing === "oldSameDevice"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, card.width * 0.25)
                        wrapMode: Text.Wrap
                        text: page.model.oldSignInText
                        font.pixelSize: 11
                        color: (Theme.revision, Theme.textSecondaryColor)
                    }
                    Text {
                        objectName: "devicesKick"
                        visible: card.row.trailing === "kick" || card.row.trailing === "oldSameDevice"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.model.kickText
                        font.pixelSize: 14
                        font.weight: 600
                        color: page.dangerColor
                        TapHandler { onTapped: page.model.kick(card.row.id) }
                    }
                    KitProgressRing {
                        visible: card.row.trailing === "busy"
                        width: 20
                        height: 20
                        stroke: 2
                        color: (Theme.revision, Theme.accentColor)
                    }
                }
            }
        }
    }
}
