import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The support chat panel: docked at the window's right edge, 420 wide and as tall as the
// window, only its left corners rounded. A title bar with the close cross, then the kept web
// view (a ring above it until the first load ends), a ring alone while nothing is prepared,
// or the error view with Retry. The model is a SupportChatPageModel.
Item {
    id: panel
    objectName: "supportChatPanel"

    required property QtObject model
    readonly property real windowWidth: Window.width
    readonly property int panelWidth: windowWidth > 0 ? Math.min(420, windowWidth) : 420

    width: panelWidth
    implicitWidth: panelWidth
    implicitHeight: Window.height > 0 ? Window.height : 680
    height: implicitHeight
    // The navigator centres its dialogs: the panel moves over to the window's right edge.
    transform: Translate { x: panel.windowWidth > 0 ? (panel.windowWidth - panel.width) / 2 : 0 }

    Rectangle {
        id: card
        anchors.fill: parent
        color: Theme.cardColor
        radius: Theme.remapRadius(16)
        antialiasing: true
        clip: true
        // Square right corners: the card's right half is covered by a plain rectangle.
        Rectangle {
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            width: parent.radius
            color: parent.color
        }

        Item {
            id: titleBar
            objectName: "supportChatTitleBar"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 52
            Text {
                objectName: "supportChatTitle"
                anchors.left: parent.left
                anchors.right: closeButton.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: panel.model.title
                elide: Text.ElideRight
                font.pixelSize: 17
                font.bold: true
                color: Theme.textPrimaryColor
            }
            AppBarIconButton {
                id: closeButton
                objectName: "supportChatClose"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                colour: Theme.textPrimaryColor
                Accessible.name: panel.model.closeLabel
                onClicked: panel.model.close()
            }
        }

        Item {
            id: body
            anchors.top: titleBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            Item {
                id: webHost
                objectName: "supportChatWebHost"
                anchors.fill: parent
                visible: !panel.model.hasError && panel.model.hasPage
                Component.onCompleted: panel.model.attachView(webHost)
            }
            KitProgressRing {
                objectName: "supportChatSpinner"
                anchors.centerIn: parent
                width: 36
                height: 36
                color: "#9E9E9E"
                visible: !panel.model.hasError && (!panel.model.hasPage || panel.model.isLoading)
            }
            Column {
                objectName: "supportChatError"
                visible: panel.model.hasError
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 340)
                spacing: 16
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    // error_outline of the stock icon font
                    text: "\ue001"
                    font.family: "Material Icons"
                    font.pixelSize: 48
                    color: "#9E9E9E"
                }
                Text {
                    objectName: "supportChatErrorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: panel.model.errorMessage
                    font.pixelSize: 14
                    color: "#9E9E9E"
                }
                FilledActionButton {
                    objectName: "supportChatRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: panel.model.retryLabel
                    action: function() { panel.model.retry() }
                }
            }
        }
    }
}
