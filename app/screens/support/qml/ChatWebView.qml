import QtQuick
import QtWebEngine

// The support chat's one web view. The process-wide holder keeps it between panels; `model`
// is the SupportChatPageModel of the panel shown now (null while none is).
WebEngineView {
    id: web
    objectName: "chatWebView"

    property QtObject model: null
    property url startUrl

    anchors.fill: parent
    url: startUrl
    settings.javascriptCanOpenWindows: false
    settings.localContentCanAccessRemoteUrls: true

    onLoadingChanged: (request) => {
        if (!web.model)
            return
        if (request.status === WebEngineView.LoadSucceededStatus)
            web.model.loadStopped(web, request.url)
        else if (request.status === WebEngineView.LoadFailedStatus)
            web.model.loadFailed(true, request.errorString)
    }
    onNavigationRequested: (request) => {
        const verdict = web.model ? web.model.navigationRequested(request.url,
                                                                  request.isMainFrame) : 2
        if (verdict !== 0)
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
    onNewWindowRequested: (request) => {
        if (web.model)
            web.model.navigationRequested(request.requestedUrl, true)
    }
    onCertificateError: (error) => {
        error.defer()
        if (web.model)
            web.model.certificateError(error)
        else
            error.rejectCertificate()
    }
    Component.onCompleted: if (web.model) web.model.webViewCreated(web)
}
