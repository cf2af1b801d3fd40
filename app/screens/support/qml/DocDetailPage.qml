import QtQuick
import QtQuick.Controls
import QtWebEngine
import Vusk.UiKit

// One knowledge-base article: the title bar, a header with the title, the category chip and
// the time, and the body: a spinner, the failure view, "No content yet", the page in a web view
// or the styled fragment in the kit's HTML view.
Rectangle {
    id: page
    objectName: "docDetailPage"

    // DocDetailPageModel
    required property QtObject model
    property real bottomInset: 0
    property bool backShown: true
    signal backRequested()

    readonly property bool darkTheme: (Theme.revision, Theme.drawsDark)
    readonly property color textPrimary: (Theme.revision, Theme.textPrimaryColor)
    readonly property color textSecondary: (Theme.revision, Theme.textSecondaryColor)
    // The styled body's sheet in the dark theme (the dark background of the web view's page)
    // and its ink.
    readonly property color sheetColor: "#1E1E1E"
    readonly property color styledInk: darkTheme ? "#E0E0E0" : "#1F2937"

    color: (Theme.revision, Theme.pageColor(darkTheme ? Theme.pageBackgroundColor : Theme.remapColor("#FAFBFD")))

    Item {
        id: appBar
        width: page.width
        height: 56
        AppBarIconButton {
            id: backButton
            objectName: "docBack"
            visible: page.backShown
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            icon: "arrow_back"
            onClicked: page.backRequested()
        }
        Text {
            objectName: "docBarTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: page.backShown ? backButton.x + backButton.width + 4 : 16
            width: parent.width - x - 16
            text: page.model.title
            font.pixelSize: 18
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
            color: page.textPrimary
        }
    }

    Column {
        id: header
        anchors.top: appBar.bottom
        x: 16
        width: page.width - 32
        spacing: 8
        Text {
            objectName: "docTitle"
            width: parent.width
            text: page.model.title
            wrapMode: Text.Wrap
            font.pixelSize: 22
            font.weight: Font.Bold
            color: page.textPrimary
        }
        Row {
            spacing: 12
            height: chip.height
            Rectangle {
                id: chip
                objectName: "docCategory"
                width: Math.min(categoryText.implicitWidth + 16, header.width * 0.6)
                height: categoryText.implicitHeight + 6
                radius: height / 2
                color: page.darkTheme ? Qt.rgba(0.16, 0.27, 0.45, 1) : "#E3F2FD"
                Text {
                    id: categoryText
                    anchors.centerIn: parent
                    width: parent.width - 16
                    horizontalAlignment: Text.AlignHCenter
                    text: page.model.category
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: page.darkTheme ? "#BBDEFB" : "#1565C0"
                }
            }
            Row {
                spacing: 4
                anchors.verticalCenter: parent.verticalCenter
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "access_time"
                    size: 14
                    color: page.textSecondary
                }
                Text {
                    objectName: "docTime"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.model.timeText
                    font.pixelSize: 12
                    color: page.textSecondary
                }
            }
        }
        Item {
            width: 1
            height: 4
        }
    }

    Rectangle {
        id: divider
        anchors.top: header.bottom
        width: page.width
        height: 1
        color: (Theme.revision, Theme.borderColor)
    }

    Item {
        id: area
        anchors.top: divider.bottom
        anchors.bottom: page.bottom
        anchors.bottomMargin: page.bottomInset
        width: page.width

        BusyIndicator {
            objectName: "docLoading"
            anchors.centerIn: parent
            visible: page.model.body === "loading"
            running: visible
        }

        Loader {
            anchors.fill: parent
            active: page.model.body === "failed" && page.model.failure !== null
            sourceComponent: LoadFailedView {
                objectName: "docLoadFailed"
                model: page.model.failure
                dark: page.darkTheme
            }
        }

        Text {
            objectName: "docNoContent"
            visible: page.model.body === "empty"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 40
            text: page.model.noContentText
            font.pixelSize: 14
            color: page.textSecondary
        }

        Loader {
            objectName: "docWebArea"
            anchors.fill: parent
            active: page.model.body === "web"
            sourceComponent: WebEngineView {
                id: web
                objectName: "docWebView"
                backgroundColor: "transparent"
                onNavigationRequested: request => {
                    if (page.model.navigationRequested(request.url))
                        request.accept()
                    else
                        request.reject()
                }
                onNewWindowRequested: request => page.model.newWindowRequested(request.requestedUrl)
                onLoadingChanged: request => {
                    // A navigation the page turned down ends as an aborted load: not a failure.
                    if (request.status === WebEngineView.LoadFailedStatus && request.errorCode !== -3)
                        page.model.loadFailed(true)
                }
                Component.onCompleted: {
                    if (page.model.pageUrl.toString().length > 0)
                        url = page.model.pageUrl
                    else
                        loadHtml(page.model.pageHtml)
                }
            }
        }

        Loader {
            objectName: "docStyledArea"
            anchors.fill: parent
            active: page.model.body === "styled"
            sourceComponent: Flickable {
                id: scroller
                clip: true
                contentWidth: width
                contentHeight: paper.height + 32
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: KitScrollBar {}
                // The fragment's inline styles are those of a light page (code and quote
                // shades): it sits on a white sheet in the light theme; in the dark one on a
                // dark sheet, its pale fills turned dark and its inks lightened to read there.
                Rectangle {
                    id: paper
                    objectName: "docStyledSheet"
                    x: 16
                    y: 16
                    width: scroller.width - 32
                    height: styled.implicitHeight + 32
                    radius: 12
                    color: page.darkTheme ? page.sheetColor : "#FFFFFF"
                    border.width: 1
                    border.color: (Theme.revision, Theme.borderColor)
                    HtmlContentView {
                        id: styled
                        objectName: "docStyledBody"
                        x: 16
                        y: 16
                        width: paper.width - 32
                        html: page.model.styledHtml
                        color: page.styledInk
                        Binding {
                            target: styled.contentDocument
                            property: "textColor"
                            value: page.styledInk
                        }
                        Binding {
                            target: styled.contentDocument
                            property: "darkSheet"
                            value: paper.color
                            when: page.darkTheme
                        }
                        Component.onCompleted: {
                            contentDocument.accentColor = page.darkTheme ? "#64B5F6" : "#1976D2"
                            contentDocument.outlineColor = page.darkTheme ? "#444444" : "#E0E0E0"
                            contentDocument.codeSurfaceColor = page.darkTheme ? "#2D2D2D"
                                                                              : "#F4F4F4"
                            page.model.attachContent(contentDocument)
                        }
                    }
                }
            }
        }
    }
}
