import QtQuick
import QtWebEngine
import Vusk.UiKit

// The captcha dialog: 24 px from the window's sides and 80 px from its top and bottom, a box
// (520 high for the reCAPTCHA checkbox, 260 for the others) holding the captcha page's web view
// with the request to complete the verification over its top edge. The model is a
// CaptchaDialogModel; the page talks to it through the "captcha" channel object.
Item {
    id: dialog

    required property QtObject model
    readonly property int dialogWidth: Window.width > 0 ? Window.width - 48 : 360

    width: dialogWidth
    implicitHeight: box.height

    Rectangle {
        id: box
        objectName: "captchaBox"
        width: parent.width
        height: Math.min(dialog.model.boxHeight,
                         Window.height > 0 ? Window.height - 160 : dialog.model.boxHeight)
        radius: Theme.remapRadius(16)
        color: Theme.cardColor
        clip: true

        WebEngineView {
            id: web
            objectName: "captchaWebView"
            anchors.fill: parent
            anchors.topMargin: title.height + 16
            backgroundColor: "transparent"
            webChannel: dialog.model.webChannel
            onJavaScriptConsoleMessage: (level, message, lineNumber, sourceId) =>
                dialog.model.consoleMessage(level, message)
            onLoadingChanged: (request) => {
                if (request.status === WebEngineView.LoadFailedStatus)
                    dialog.model.loadFailed(true, request.errorString)
            }
            onCertificateError: (error) => {
                error.defer()
                dialog.model.certificateError(error)
            }
            Component.onCompleted: {
                // The bridge is in place before the page's own scripts run.
                const bridge = WebEngine.script()
                bridge.name = "captchaBridge"
                bridge.sourceCode = dialog.model.bridgeScript
                bridge.injectionPoint = WebEngineScript.DocumentCreation
                bridge.worldId = WebEngineScript.MainWorld
                userScripts.insert(bridge)
                loadHtml(dialog.model.pageHtml, dialog.model.baseUrl)
            }
        }

        Text {
            id: title
            objectName: "captchaTitle"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.topMargin: 12
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            text: dialog.model.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.textSecondaryColor
        }
    }
}
