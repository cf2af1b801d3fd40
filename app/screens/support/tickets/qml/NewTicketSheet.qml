import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Support

// The new-ticket form: title, description, the uploaded pictures, the priority, the picture
// button (only with an upload key) and Submit Ticket.
Rectangle {
    id: sheet
    objectName: "newTicketSheet"
    // NewTicketSheetModel
    required property QtObject model
    property bool dark: false

    implicitHeight: form.implicitHeight + 20 + 14 + priorityRow.height + 14 + submit.height + 24
    radius: 20
    color: (Theme.revision, dark ? Theme.cardColor : Theme.remapColor("#FFFFFF"))
    // Only the top corners are round.
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: parent.radius
        color: parent.color
    }

    // Swallow taps so they do not reach the scrim.
    MouseArea { anchors.fill: parent }

    Flickable {
        id: formArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.bottom: priorityRow.top
        anchors.bottomMargin: 14
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // The hint that more of the form lies below.
        ScrollBar.vertical: KitScrollBar { visible: formArea.contentHeight > formArea.height }

        Column {
            id: form
            x: 20
            width: sheet.width - 40
            spacing: 14

            Item {
                width: parent.width
                height: 36
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 48
                    elide: Text.ElideRight
                    text: sheet.model.texts.newTicket
                    font.pixelSize: 18
                    font.bold: true
                    color: (Theme.revision, Theme.textPrimaryColor)
                }
                AppBarIconButton {
                    objectName: "newTicketClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "close"
                    onClicked: sheet.model.close()
                }
            }

            FormTextField {
                objectName: "newTicketTitle"
                width: parent.width
                dark: sheet.dark
                label: sheet.model.texts.ticketTitle
                hint: sheet.model.texts.describeIssueBriefly
                text: sheet.model.title
                onTextChanged: if (text !== sheet.model.title) sheet.model.title = text
            }

            Column {
                width: parent.width
                spacing: 6
                Text {
                    text: sheet.model.texts.detailedDescription
                    font.pixelSize: 13
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
                TextArea {
                    objectName: "newTicketDescription"
                    width: parent.width
                    height: Math.max(implicitHeight, 5 * 20 + 16)
                    wrapMode: TextEdit.Wrap
                    color: (Theme.revision, Theme.textPrimaryColor)
                    placeholderTextColor: (Theme.revision, Theme.textSecondaryColor)
                    background: Rectangle {
                        radius: 8
                        color: "transparent"
                        border.width: 1
                        border.color: (Theme.revision, parent.activeFocus ? Theme.accentColor
                                                                         : Theme.borderColor)
                    }
                    placeholderText: sheet.model.texts.describeIssueDetail
                    text: sheet.model.description
                    onTextChanged: if (text !== sheet.model.description) sheet.model.description = text
                }
            }

            ListView {
                objectName: "newTicketPictures"
                visible: sheet.model.pictures.length > 0
                width: parent.width
                height: (sheet.model.pictures.length > 0) ? 60 : 0
                orientation: ListView.Horizontal
                spacing: 6
                clip: true
                model: sheet.model.pictures
                delegate: Item {
                    id: thumbCell
                    required property string modelData
                    required property int index
                    width: 60
                    height: 60
                    TicketImageLoader {
                        id: thumb
                        source: thumbCell.modelData
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: Qt.rgba(0.5, 0.5, 0.5, 0.15)
                    }
                    CoverImage {
                        anchors.fill: parent
                        image: thumb.image
                        cornerRadius: 8
                        visible: thumb.status === "ready"
                    }
                    Rectangle {
                        objectName: "newTicketRemovePicture"
                        anchors.right: parent.right
                        anchors.top: parent.top
                        width: 20
                        height: 20
                        radius: 6
                        color: Qt.rgba(0, 0, 0, 0.6)
                        KitIcon {
                            anchors.centerIn: parent
                            icon: "close"
                            size: 14
                            color: "white"
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: sheet.model.removePicture(thumbCell.index)
                        }
                    }
                }
            }
        }
    }

    // The priority and Submit stay in sight below the form, which scrolls where the window is
    // lower.
    Item {
        id: priorityRow
        x: 20
        width: parent.width - 40
        height: 40
        anchors.bottom: submit.top
        anchors.bottomMargin: 14
        Text {
            id: priorityLabel
            anchors.verticalCenter: parent.verticalCenter
            text: sheet.model.texts.priority
            font.pixelSize: 14
            color: (Theme.revision, Theme.textPrimaryColor)
        }
        Row {
            id: segments
            anchors.left: priorityLabel.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            readonly property real room: parent.width - priorityLabel.width - 12
                                         - (pictureSlot.visible ? pictureSlot.width + 12 : 0)
            Repeater {
                model: [sheet.model.texts.priorityLow, sheet.model.texts.priorityMedium,
                        sheet.model.texts.priorityHigh]
                delegate: Rectangle {
                    required property string modelData
                    required property int index
                    readonly property bool chosen: sheet.model.priority === index
                    objectName: "newTicketPriority" + index
                    width: segments.room / 3
                    height: 34
                    color: chosen ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g,
                                            Theme.accentColor.b, 0.15) : "transparent"
                    border.width: 1
                    border.color: (Theme.revision, chosen ? Theme.accentColor
                                                          : Theme.borderColor)
                    radius: 8
                    Text {
                        anchors.fill: parent
                        anchors.margins: 4
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        text: modelData
                        font.pixelSize: 13
                        color: (Theme.revision, chosen ? Theme.accentColor
                                                       : Theme.textPrimaryColor)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: sheet.model.priority = index
                    }
                }
            }
        }
        Item {
            id: pictureSlot
            visible: sheet.model.canUpload
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            AppBarIconButton {
                objectName: "newTicketUploadImage"
                anchors.centerIn: parent
                visible: !sheet.model.uploading
                icon: "image_outlined"
                ToolTip.visible: tipHover.hovered
                ToolTip.text: sheet.model.texts.uploadImage
                HoverHandler { id: tipHover }
                onClicked: sheet.model.uploadTicketImage()
            }
            KitProgressRing {
                anchors.centerIn: parent
                visible: sheet.model.uploading
                width: 20
                height: 20
                color: (Theme.revision, Theme.accentColor)
            }
        }
    }

    Rectangle {
        id: submit
        objectName: "newTicketSubmit"
        x: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: parent.width - 40
        height: 46
        radius: (Theme.revision, Theme.remapRadius(12))
        color: (Theme.revision, Theme.accentColor)
        opacity: sheet.model.submitting ? 0.6 : 1
        Text {
            anchors.centerIn: parent
            visible: !sheet.model.submitting
            text: sheet.model.texts.submitTicket
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: (Theme.revision, Theme.onAccentColor)
        }
        KitProgressRing {
            anchors.centerIn: parent
            visible: sheet.model.submitting
            width: 20
            height: 20
        }
        MouseArea {
            anchors.fill: parent
            enabled: !sheet.model.submitting
            onClicked: sheet.model.submitTicket()
        }
    }
}
