import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// One connection of the list: the endpoint, the chain, the traffic with the age at the end and,
// when known, the process (a tap copies it). In the active tab it can be swiped from the end
// towards the start to close the connection.
SwipeDelegate {
    id: row
    // The process line in the accent, moved as far as it must to read on the page.
    readonly property color processColour: (Theme.revision, Theme.readableOn(
        Theme.accentColor, Theme.pageBackgroundColor))
    // The swipe's close mark on its danger fill: white, or the dark ink on a light danger tone
    // (the dark looks').
    readonly property color closeMarkColour: (Theme.revision, Styling.inkOn(Theme.dangerColor,
                                                                            "white", true))

    required property string connectionId
    required property string endpoint
    required property string chain
    required property string upload
    required property string download
    required property string age
    required property string process
    property bool swipeable: true
    signal closeRequested(string id)
    signal processTapped(string name)

    padding: 0
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    swipe.enabled: swipeable

    background: Rectangle {
        color: row.pressed ? Qt.rgba(Theme.textPrimaryColor.r, Theme.textPrimaryColor.g,
                                     Theme.textPrimaryColor.b, 0.06)
                           : Theme.pageBackgroundColor
    }

    swipe.right: Rectangle {
        objectName: "connectionSwipeBackground"
        width: parent.width
        height: parent.height
        anchors.right: parent.right
        color: (Theme.revision, Theme.dangerColor)
        KitIcon {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            size: 22
            color: row.closeMarkColour
        }
    }
    swipe.onCompleted: row.closeRequested(row.connectionId)

    contentItem: Column {
        spacing: 4
        Text {
            objectName: "connectionEndpoint"
            width: parent.width
            text: row.endpoint
            color: Theme.textPrimaryColor
            font.pixelSize: 14
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Text {
            objectName: "connectionChain"
            width: parent.width
            text: row.chain
            color: Theme.textSecondaryColor
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        Item {
            width: parent.width
            height: traffic.implicitHeight
            Row {
                id: traffic
                spacing: 12
                Row {
                    spacing: 2
                    KitIcon { icon: "arrow_upward_rounded"; size: 12; color: Theme.textSecondaryColor; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: " " + row.upload; color: Theme.textSecondaryColor; font.pixelSize: 12 }
                }
                Row {
                    spacing: 2
                    KitIcon { icon: "arrow_downward_rounded"; size: 12; color: Theme.textSecondaryColor; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: " " + row.download; color: Theme.textSecondaryColor; font.pixelSize: 12 }
                }
            }
            Text {
                objectName: "connectionAge"
                anchors.right: parent.right
                text: row.age
                color: Theme.textSecondaryColor
                font.pixelSize: 12
            }
        }
        Item {
            objectName: "connectionProcess"
            visible: row.process.length > 0
            width: parent.width
            height: (row.process.length > 0) ? processLine.implicitHeight : 0
            Row {
                id: processLine
                width: parent.width
                spacing: 4
                KitIcon { icon: "apps_rounded"; size: 12; color: row.processColour; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    width: parent.width - 16
                    text: row.process
                    color: row.processColour
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: row.processTapped(row.process)
            }
        }
    }
}
