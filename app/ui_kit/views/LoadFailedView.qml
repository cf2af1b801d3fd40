import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// Shown in place of content whose loading failed: a badge, the title, the reason, Retry (a
// progress ring while it runs) and, when a support chat is configured, Support. At most 360
// wide, centred, scrolling when the space is too low.
Item {
    id: root

    // LoadFailedViewModel
    required property QtObject model
    property bool dark: false
    // A skin that draws dark in the light theme gets the dark colours too.
    readonly property bool drawsDark: dark || Theme.forcesDark

    readonly property color textColour: drawsDark ? "#E2E8F0" : "#0F172A"
    readonly property color mutedColour: drawsDark ? "#B4C0D0" : "#475569"
    readonly property color accentColour: "#2563EB"
    // The badge's glyph: on a dark page the accent's lighter tone, to stand out from its disc.
    readonly property color badgeColour: drawsDark ? "#60A5FA" : accentColour

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.min(360, scroller.width - 32)
            anchors.centerIn: parent
            spacing: 16

            // The badge pops in with the view.
            PopInWrapper {
                objectName: "loadFailedPopIn"
                anchors.horizontalCenter: parent.horizontalCenter
                Rectangle {
                    objectName: "loadFailedBadge"
                    width: 72
                    height: 72
                    radius: 36
                    color: Qt.rgba(root.accentColour.r, root.accentColour.g, root.accentColour.b, 0.12)
                    Text {
                        anchors.centerIn: parent
                        // cloud_off of the stock icon font
                        text: "\ue2c1"
                        font.family: "Material Icons"
                        font.pixelSize: 36
                        color: root.badgeColour
                    }
                }
            }
            Text {
                objectName: "loadFailedTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.model.title
                font.bold: true
                font.pixelSize: 18
                color: root.textColour
            }
            Text {
                objectName: "load-failed-reason"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                text: root.model.reason
                font.pixelSize: 14
                color: root.mutedColour
            }
            Button {
                id: retryButton
                objectName: "loadFailedRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 180
                height: 44
                enabled: !root.model.busy
                text: root.model.busy ? "" : root.model.retryLabel
                onClicked: root.model.retry()
                background: Rectangle {
                    radius: 10
                    color: Qt.rgba(root.accentColour.r, root.accentColour.g, root.accentColour.b,
                                   retryButton.enabled ? (retryButton.down ? 0.85 : 1) : 0.55)
                }
                contentItem: Text {
                    text: retryButton.text
                    color: "#FFFFFF"
                    font.pixelSize: 15
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                KitBusyIndicator {
                    objectName: "loadFailedProgress"
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    running: root.model.busy
                    visible: root.model.busy
                }
            }
            Button {
                objectName: "loadFailedSupport"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.model.supportAvailable
                flat: true
                text: root.model.supportLabel
                onClicked: root.model.openSupport()
            }
        }
    }
}
