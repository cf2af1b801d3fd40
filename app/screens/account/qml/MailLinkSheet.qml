import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The mail-link sign-in sheet: a drag handle, the title with the close button and the
// explanation, the e-mail (fixed once the mail went out), then either the send control or the
// pasted link with its paste control, the finish control and the way back to sending. A drag
// down on the handle or the title closes it. The model is a MailLinkSheetModel.
Pane {
    id: sheet
    objectName: "mailLinkSheet"

    required property QtObject model
    readonly property var texts: sheet.model.texts
    readonly property int dialogWidth: 460
    // How far the header is dragged down now, and how far lets the sheet go.
    property real pulled: 0
    readonly property real dismissDistance: 72

    width: Window.width > 0 ? Math.min(dialogWidth, Window.width - 48) : dialogWidth
    transform: Translate { y: sheet.pulled }
    padding: 20
    topPadding: 10
    background: Rectangle {
        color: (Theme.revision, Theme.cardColor)
        radius: Theme.remapRadius(20)
    }

    // In a short window the body scrolls inside the sheet, which keeps 24 from each edge; the
    // controls stay pinned below it, in the window as the sheet opens.
    readonly property real wholeHeight: body.implicitHeight + layout.spacing
                                        + actions.implicitHeight
    contentHeight: Window.height > 0
                   ? Math.min(wholeHeight, Window.height - 48 - topPadding - bottomPadding)
                   : wholeHeight

    ColumnLayout {
        id: layout
        anchors.fill: parent
        spacing: 14

        Flickable {
            id: scroller
            objectName: "mailLinkScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: body.implicitHeight
            clip: contentHeight > height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: body
                width: scroller.width
                spacing: 14

                // The handle and the title: a drag down from here far enough lets the sheet go, as
                // the close button, Escape and a tap beside the sheet do.
                ColumnLayout {
                    id: header
                    objectName: "mailLinkHeader"
                    Layout.fillWidth: true
                    spacing: 8

                    Rectangle {
                        objectName: "mailLinkHandle"
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 36
                        implicitHeight: 4
                        radius: 2
                        color: (Theme.revision, Theme.borderColor)
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            objectName: "mailLinkTitle"
                            Layout.fillWidth: true
                            text: sheet.texts.mailLoginTitle
                            wrapMode: Text.Wrap
                            font.pixelSize: 20
                            font.weight: Font.Bold
                            color: (Theme.revision, Theme.textPrimaryColor)
                        }
                        AppBarIconButton {
                            objectName: "mailLinkClose"
                            Layout.alignment: Qt.AlignTop
                            Layout.rightMargin: -8
                            icon: "close"
                            colour: (Theme.revision, Theme.textSecondaryColor)
                            onClicked: sheet.model.dismiss()
                        }
                    }

                    DragHandler {
                        id: pull
                        objectName: "mailLinkPull"
                        target: null
                        xAxis.enabled: false
                        onTranslationChanged: sheet.pulled = Math.max(0, translation.y)
                        onActiveChanged: {
                            if (!active) {
                                const far = sheet.pulled >= sheet.dismissDistance;
                                sheet.pulled = 0;
                                if (far)
                                    sheet.model.dismiss();
                            }
                        }
                    }
                }
                Text {
                    objectName: "mailLinkDesc"
                    Layout.fillWidth: true
                    text: sheet.texts.mailLoginDesc
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
                AuthTextField {
                    objectName: "mailLinkEmail"
                    Layout.fillWidth: true
                    label: sheet.texts.xboardEmail
                    prefixIcon: "email_outlined"
                    enabled: sheet.model.emailEditable
                    opacity: sheet.model.emailEditable ? 1 : 0.6
                    inputMethodHints: Qt.ImhEmailCharactersOnly
                    text: sheet.model.email
                    onTextChanged: sheet.model.email = text
                }
                ColumnLayout {
                    objectName: "mailLinkField"
                    Layout.fillWidth: true
                    visible: sheet.model.linkStep
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        text: sheet.texts.mailLoginPasteHint
                        wrapMode: Text.Wrap
                        font.pixelSize: 14
                        color: (Theme.revision, FormLooks.mutedTextColor())
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 76
                        radius: (Theme.revision, FormLooks.cardRadius())
                        color: (Theme.revision, Theme.surfaceVariantColor)
                        border.width: linkInput.activeFocus ? 2 : 0
                        border.color: (Theme.revision, Theme.accentColor)
                        RowLayout {
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 8
                            TextArea {
                                id: linkInput
                                objectName: "mailLinkInput"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                padding: 0
                                background: null
                                wrapMode: TextEdit.WrapAnywhere
                                font.pixelSize: 14
                                color: (Theme.revision, Theme.textPrimaryColor)
                                text: sheet.model.link
                                onTextChanged: sheet.model.link = text
                            }
                            AppBarIconButton {
                                objectName: "mailLinkPaste"
                                Layout.alignment: Qt.AlignTop
                                icon: "content_paste"
                                onClicked: sheet.model.paste()
                            }
                        }
                    }
                }
            }
        }

        ColumnLayout {
            id: actions
            objectName: "mailLinkActions"
            Layout.fillWidth: true
            spacing: 14
            AuthPrimaryButton {
                objectName: "mailLinkSend"
                visible: !sheet.model.linkStep
                label: sheet.texts.mailLoginSend
                isLoading: sheet.model.sending
                action: sheet.model.sending ? null : function() { sheet.model.send(); }
            }

            AuthPrimaryButton {
                objectName: "mailLinkSubmit"
                visible: sheet.model.linkStep
                label: sheet.texts.mailLoginSubmit
                isLoading: sheet.model.submitting
                action: sheet.model.submitting ? null : function() { sheet.model.finish(); }
            }
            EntryTextButton {
                objectName: "mailLinkBack"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: parent.width
                visible: sheet.model.linkStep
                active: !sheet.model.sending
                text: sheet.texts.mailLoginSend
                onClicked: sheet.model.backToSend()
            }
        }
    }
}
