import QtQuick
import Vusk.UiKit

// The full-width strip shown outside rule mode: a warning icon and the text naming the mode;
// a tap switches back to rule mode.
Rectangle {
    id: strip
    objectName: "appRoutingModeWarning"

    property string text
    property string icon: "warning_amber_rounded"
    signal tapped()

    readonly property color tone: (Theme.revision, Theme.warningColor)

    width: parent ? parent.width : 360
    implicitHeight: label.implicitHeight + 24
    color: Controls.alpha(tone, Theme.drawsDark ? 46 : 30)

    KitIcon {
        objectName: "appRoutingModeWarningIcon"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: strip.icon
        size: 18
        color: strip.tone
    }
    Text {
        id: label
        objectName: "appRoutingModeWarningText"
        x: 16 + 18 + 10
        width: strip.width - x - 16
        anchors.verticalCenter: parent.verticalCenter
        wrapMode: Text.Wrap
        text: strip.text
        color: (Theme.revision, Theme.textPrimaryColor)
        font.pixelSize: 13
    }
    MouseArea {
        objectName: "appRoutingModeWarningTap"
        anchors.fill: parent
        onClicked: strip.tapped()
    }
}
