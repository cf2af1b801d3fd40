import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The documentation centre: the title bar with its refresh button (turning while a load runs),
// a search over the titles, and a spinner, the failure view, the empty text or the articles by
// category; a tap on an article opens it.
Rectangle {
    id: page
    objectName: "docsCentrePage"

    // DocsCentrePageModel
    required property QtObject model
    // The shell's floating bar reserves this much at the bottom.
    property real bottomInset: 0
    // A pushed page shows a back button that asks its host to close it.
    property bool backShown: false
    signal backRequested()

    readonly property bool darkTheme: (Theme.revision, Theme.drawsDark)
    readonly property color textPrimary: (Theme.revision, Theme.textPrimaryColor)
    readonly property color textSecondary: (Theme.revision, Theme.textSecondaryColor)

    color: (Theme.revision, Theme.pageColor(darkTheme ? Theme.pageBackgroundColor : Theme.remapColor("#FAFBFD")))

    Component.onCompleted: page.model.start()

    Item {
        id: appBar
        width: page.width
        height: 56
        AppBarIconButton {
            id: backButton
            objectName: "docsBack"
            visible: page.backShown
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            icon: "arrow_back"
            onClicked: page.backRequested()
        }
        Text {
            objectName: "docsTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: page.backShown ? backButton.x + backButton.width + 4 : 16
            width: parent.width - x - 16 - refreshButton.width
            text: page.model.title
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
            color: page.textPrimary
        }
        AppBarIconButton {
            id: refreshButton
            objectName: "docsRefresh"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: "refresh"
            rotation: spin.running ? spinAngle : 0
            property real spinAngle: 0
            onClicked: page.model.refresh()
            NumberAnimation on spinAngle {
                id: spin
                from: 0
                to: 360
                duration: 700
                loops: Animation.Infinite
                running: page.model.refreshing && page.visible
            }
        }
    }

    Item {
        id: searchBar
        anchors.top: appBar.bottom
        width: page.width
        height: field.height + 12
        TextField {
            id: field
            objectName: "docsSearchField"
            x: 16
            y: 2
            width: parent.width - 32
            text: page.model.query
            placeholderText: page.model.searchPlaceholder
            placeholderTextColor: page.textSecondary
            color: page.textPrimary
            font.pixelSize: 15
            leftPadding: 38
            rightPadding: 12
            topPadding: 10
            bottomPadding: 10
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextEdited: page.model.query = text
            background: Rectangle {
                radius: 12
                color: (Theme.revision, Theme.cardColor)
                border.width: 1
                border.color: field.activeFocus ? (Theme.revision, Theme.accentColor)
                                                : (Theme.revision, Theme.borderColor)
            }
            KitIcon {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                icon: "search"
                size: 18
                color: page.textSecondary
            }
        }
    }

    Item {
        id: area
        anchors.top: searchBar.bottom
        anchors.bottom: page.bottom
        anchors.bottomMargin: page.bottomInset
        width: page.width

        KitBusyIndicator {
            objectName: "docsLoading"
            anchors.centerIn: parent
            visible: page.model.content === "loading"
            running: visible
        }

        Loader {
            anchors.fill: parent
            active: page.model.content === "failed" && page.model.failure !== null
            sourceComponent: LoadFailedView {
                objectName: "docsLoadFailed"
                model: page.model.failure
                dark: page.darkTheme
            }
        }

        Column {
            objectName: "docsEmpty"
            anchors.centerIn: parent
            width: parent.width - 32
            visible: page.model.content === "empty" || page.model.content === "noMatch"
            spacing: 16
            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                icon: "article_outlined"
                size: 56
                color: page.textSecondary
            }
            Text {
                objectName: "docsEmptyText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.model.emptyText
                font.pixelSize: 15
                color: page.textSecondary
            }
        }

        ListView {
            id: list
            objectName: "docsList"
            anchors.fill: parent
            visible: page.model.content === "list"
            clip: true
            model: page.model.rows
            topMargin: 4
            bottomMargin: 16
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: KitScrollBar {}
            delegate: Loader {
                id: row
                required property int index
                required property string kind
                required property string text
                required property string date
                required property bool first
                width: list.width
                sourceComponent: kind === "section" ? sectionRow : articleRow
            }
        }

        Component {
            id: sectionRow
            Item {
                height: 44
                readonly property var row: parent
                KitIcon {
                    id: folder
                    x: 16
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 8
                    icon: "folder_outlined"
                    size: 20
                    color: (Theme.revision, Theme.accentColor)
                }
                Text {
                    anchors.left: folder.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: folder.verticalCenter
                    text: parent.row ? parent.row.text : ""
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    color: page.textPrimary
                }
            }
        }

        Component {
            id: articleRow
            Item {
                id: articleItem
                readonly property var row: parent
                height: card.height + (row && !row.first ? 8 : 0)
                Rectangle {
                    id: card
                    objectName: "docsArticleRow"
                    anchors.bottom: parent.bottom
                    x: 16
                    width: parent.width - 32
                    height: Math.max(60, texts.implicitHeight + 24)
                    radius: 12
                    color: tap.pressed ? Qt.darker((Theme.revision, Theme.cardColor), 1.05)
                                       : (Theme.revision, Theme.cardColor)
                    border.width: 1
                    border.color: (Theme.revision, Theme.borderColor)
                    KitIcon {
                        id: articleIcon
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "article_outlined"
                        size: 22
                        color: page.textSecondary
                    }
                    Column {
                        id: texts
                        anchors.left: articleIcon.right
                        anchors.leftMargin: 12
                        anchors.right: chevron.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text {
                            width: parent.width
                            text: articleItem.row ? articleItem.row.text : ""
                            font.pixelSize: 15
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: page.textPrimary
                        }
                        Text {
                            width: parent.width
                            text: articleItem.row ? articleItem.row.date : ""
                            font.pixelSize: 12
                            color: page.textSecondary
                        }
                    }
                    KitIcon {
                        id: chevron
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "chevron_right"
                        size: 20
                        color: page.textSecondary
                    }
                    TapHandler {
                        id: tap
                        onTapped: page.model.open(articleItem.row.index)
                    }
                }
            }
        }
    }
}
