import QtQuick
import Vusk.UiKit

// The connect section: the connect button of the given size (with its first-connect hint), 22
// below it the status line, the exit-country line, 8 below them the speed pill; centred.
Column {
    id: section
    objectName: "homeConnectSection"

    // HomePageModel.
    required property QtObject model
    property real buttonSize: 168
    // The connect button; one with a `size` property is given `buttonSize`. None: an empty
    // space of that size.
    property Component connectButton: null
    // The line that tells the real exit country (none: no line), and its width (it may reach
    // beyond the section, up to the page's).
    property Component exitLine: null
    property real exitLineWidth: width

    spacing: 0

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.max(section.buttonSize, button.item ? button.item.implicitWidth : 0)
        height: Math.max(section.buttonSize, button.item ? button.item.implicitHeight : 0)
        Loader {
            id: button
            objectName: "homeConnectButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            sourceComponent: section.connectButton
            // A button that takes a size follows the section's.
            onLoaded: {
                if (item.hasOwnProperty("size"))
                    item.size = Qt.binding(() => section.buttonSize);
            }
        }
    }
    Item { width: 1; height: 22 }
    HomeStatusLine {
        anchors.horizontalCenter: parent.horizontalCenter
        width: section.width
        model: section.model
    }
    Loader {
        objectName: "homeExitLine"
        anchors.horizontalCenter: parent.horizontalCenter
        width: section.exitLineWidth
        sourceComponent: section.exitLine
    }
    Item { width: 1; height: 8 }
    TrafficSpeedPill {
        anchors.horizontalCenter: parent.horizontalCenter
        model: section.model
    }
}
