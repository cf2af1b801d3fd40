import QtQuick
import Vusk.UiKit

// The status look of a home layout over a HomeStatusBinding: `look` is given the binding as
// `snapshot` (its isConnected, isDirect, isConnecting, statusText, sessionTime, uploadSpeed
// and downloadSpeed); without one, the plain look below shows the status, the time connected
// and the two rates, centred.
Item {
    id: view

    required property QtObject binding
    property Component look: plainLook

    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: view.look
        onLoaded: item.snapshot = view.binding
    }

    Component {
        id: plainLook
        Column {
            property QtObject snapshot: null
            spacing: 2
            Text {
                objectName: "homeStatusText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                text: parent.snapshot ? parent.snapshot.statusText : ""
                font.pixelSize: 16
                font.weight: 700
                color: Theme.textPrimaryColor
            }
            Text {
                objectName: "homeSessionTime"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: text !== ""
                text: parent.snapshot ? parent.snapshot.sessionTime : ""
                font.pixelSize: 11
                color: Theme.textSecondaryColor
            }
            Text {
                objectName: "homeSpeeds"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: parent.snapshot !== null && parent.snapshot.isConnected
                text: parent.snapshot ? "↓ " + parent.snapshot.downloadSpeed + "   ↑ "
                                        + parent.snapshot.uploadSpeed : ""
                font.pixelSize: 12
                color: Theme.textSecondaryColor
            }
        }
    }
}
