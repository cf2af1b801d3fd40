import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The top of both commission dialogs: the wallet, a spinner or the check, and the status line,
// cross-fading between idle, submitting and succeeded. In a low window (the smallest is 400) the
// idle wallet is left out, so that the dialog's field and note take the room first.
Column {
    id: status

    property bool busy: false
    property bool succeeded: false
    property string idleText
    property string busyText
    property string successText

    readonly property bool low: Window.height > 0 && Window.height < 480

    spacing: 16

    Item {
        objectName: "dialogStatusMark"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !status.low || status.busy || status.succeeded
        width: 48
        height: 48
        KitIcon {
            anchors.centerIn: parent
            icon: "account_balance_wallet"
            size: 48
            color: "#2196F3"
            opacity: !status.busy && !status.succeeded ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 300 } }
        }
        KitBusyIndicator {
            anchors.fill: parent
            running: status.busy
            opacity: status.busy ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 300 } }
        }
        KitIcon {
            anchors.centerIn: parent
            icon: "check_circle"
            size: 48
            color: "#4CAF50"
            opacity: status.succeeded ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 300 } }
        }
    }
    Text {
        objectName: "dialogStatusLine"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: status.succeeded ? status.successText
                               : status.busy ? status.busyText : status.idleText
        font.pixelSize: status.succeeded ? 18 : 16
        font.bold: true
        color: status.succeeded ? "#4CAF50" : (Theme.revision, Theme.textPrimaryColor)
    }
}
