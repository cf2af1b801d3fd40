import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// "Invite Link": the link as selectable monospace text, then Copy link and Close. The model is
// the page's InviteDialogHandle.
DialogFrame {
    id: frame
    objectName: "inviteLinkDialog"

    required property QtObject model
    readonly property var texts: model.texts

    title: texts.inviteLink
    dialogWidth: 380
    background: Rectangle {
        color: Theme.drawsDark ? Theme.cardColor : Theme.remapColor("white")
        radius: Theme.remapRadius(24)
    }

    TextEdit {
        objectName: "inviteLinkText"
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        text: frame.model.link
        font.family: "monospace"
        font.pixelSize: 12
        color: (Theme.revision, Theme.textPrimaryColor)
        selectionColor: (Theme.revision, Theme.accentColor)
    }

    actions: [
        DialogButton {
            objectName: "inviteLinkCopy"
            text: frame.texts.copyLink
            onClicked: frame.model.copyLink()
        },
        DialogButton {
            objectName: "inviteLinkClose"
            text: frame.texts.close
            onClicked: frame.model.cancel()
        }
    ]
}
