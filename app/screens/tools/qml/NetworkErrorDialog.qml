import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The network error dialog: a danger badge, the title, the message (a connectivity hint once
// the check has found a cause), the details on demand, "I Understand" and "Export logs". Its
// model is a NetworkErrorDialogModel; all wording and state live there.
Pane {
    id: dialog

    required property QtObject model
    readonly property int dialogWidth: 400
    // The accent for the link-like texts and icons on the card.
    readonly property color accentInk: (Theme.revision,
                                        Styling.accentInk(Theme.accentColor, Theme.drawsDark))
    // In a low window (the smallest is 400) the badge is left out and the margins, the gaps and
    // the message's lines draw tighter, so that the message and its details take the room first.
    readonly property bool compact: Window.height > 0 && Window.height < 480

    // As wide as it asks, within the window less 24 px a side (the navigator sets the same), and
    // as high as its content within the window less 24 px at the top and the bottom: the badge,
    // the texts and the details then scroll above the two buttons, which always show.
    width: Window.width > 0 ? Math.min(dialogWidth, Window.width - 48) : dialogWidth
    height: Math.min(implicitHeight, (Window.height > 0 ? Window.height : 680) - 48)
    padding: dialog.compact ? 18 : 24
    background: Rectangle {
        color: Theme.cardColor
        border.width: 1
        border.color: Theme.borderColor
        radius: Theme.remapRadius(22)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: dialog.compact ? 10 : 14

        Flickable {
            id: bodyScroll
            objectName: "bodyScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: bodyColumn.implicitHeight
            contentWidth: width
            contentHeight: bodyColumn.implicitHeight
            interactive: contentHeight > height + 0.5
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: KitScrollBar { visible: bodyScroll.interactive }

            ColumnLayout {
                id: bodyColumn
                width: bodyScroll.width
                spacing: dialog.compact ? 8 : 14

                Rectangle {
                    objectName: "badge"
                    Layout.alignment: Qt.AlignHCenter
                    visible: !dialog.compact
                    width: 58
                    height: 58
                    radius: 29
                    color: Qt.rgba(Theme.dangerColor.r, Theme.dangerColor.g, Theme.dangerColor.b, 0.12)
                    KitIcon {
                        anchors.centerIn: parent
                        icon: "priority_high_rounded"
                        size: 32
                        color: Theme.dangerColor
                    }
                }

                Text {
                    objectName: "title"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: dialog.model.title
                    font.weight: 700
                    font.pixelSize: 18
                    color: Theme.textPrimaryColor
                }

                Flickable {
                    objectName: "messageScroll"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(messageText.implicitHeight, 220)
                    contentHeight: messageText.implicitHeight
                    clip: true
                    interactive: messageText.implicitHeight > 220
                    Text {
                        id: messageText
                        objectName: "message"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: dialog.model.message
                        font.pixelSize: 14
                        lineHeight: dialog.compact ? 1.35 : 1.5
                        color: Theme.textSecondaryColor
                    }
                }

                RowLayout {
                    objectName: "checking"
                    visible: dialog.model.checking
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 8
                    KitBusyIndicator {
                        running: dialog.model.checking
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                        padding: 0
                        // The ring in the dialog's accent ink, readable in both looks.
                        color: dialog.accentInk
                    }
                    Text {
                        text: dialog.model.checkingText
                        font.pixelSize: 13
                        color: Theme.textSecondaryColor
                    }
                }

                ColumnLayout {
                    visible: dialog.model.hasDetails
                    Layout.fillWidth: true
                    spacing: 6

                    AbstractButton {
                        objectName: "detailsToggle"
                        Layout.fillWidth: true
                        implicitHeight: 28
                        onClicked: dialog.model.toggleDetails()
                        contentItem: Item {
                            Row {
                                anchors.centerIn: parent
                                spacing: 2
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: dialog.model.detailsLabel
                                    font.pixelSize: 13
                                    color: dialog.accentInk
                                }
                                KitIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: dialog.model.detailsOpen ? "expand_less" : "expand_more"
                                    size: 18
                                    color: dialog.accentInk
                                }
                            }
                        }
                    }

                    Rectangle {
                        objectName: "detailsBox"
                        visible: dialog.model.detailsOpen
                        Layout.fillWidth: true
                        implicitHeight: detailText.implicitHeight + 20
                        radius: 10
                        color: Qt.rgba(Theme.textSecondaryColor.r, Theme.textSecondaryColor.g,
                                       Theme.textSecondaryColor.b, 0.08)
                        Text {
                            id: detailText
                            anchors.fill: parent
                            anchors.margins: 10
                            wrapMode: Text.Wrap
                            text: dialog.model.detailsText
                            font.pixelSize: 12
                            lineHeight: dialog.compact ? 1.3 : 1.5
                            color: Theme.textSecondaryColor
                        }
                    }
                }
            }
        }

        Button {
            objectName: "understand"
            Layout.fillWidth: true
            Layout.topMargin: 4
            implicitHeight: 46
            onClicked: dialog.model.close()
            contentItem: Text {
                text: dialog.model.understandText
                font.pixelSize: 15
                font.weight: 600
                color: Theme.onAccentColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: Theme.radiusMedium
                color: parent.down ? Qt.darker(Theme.accentColor, 1.15) : Theme.accentColor
            }
        }

        Button {
            objectName: "exportLogs"
            Layout.fillWidth: true
            implicitHeight: 42
            flat: true
            enabled: !dialog.model.exporting
            onClicked: dialog.model.exportLogs()
            contentItem: RowLayout {
                spacing: 6
                Item { Layout.fillWidth: true }
                KitBusyIndicator {
                    // Shown at once when the export starts, without the stock ring's fade-in.
                    visible: dialog.model.exporting
                    running: true
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    padding: 0
                    // The ring in the colour of the label beside it (the button is disabled
                    // while the export runs: the ring keeps its ink).
                    color: Theme.textSecondaryColor
                }
                KitIcon {
                    visible: !dialog.model.exporting
                    icon: "download_rounded"
                    size: 18
                    color: dialog.accentInk
                }
                Text {
                    text: dialog.model.exportText
                    font.pixelSize: 14
                    color: dialog.model.exporting ? Theme.textSecondaryColor : dialog.accentInk
                }
                Item { Layout.fillWidth: true }
            }
            background: Item {}
        }
    }
}
