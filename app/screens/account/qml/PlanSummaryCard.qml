import QtQuick
import Vusk.UiKit

// The purchase page's plan summary: an accent gradient card with the premium badge, the plan
// name and two chips (traffic, speed).
Item {
    id: summary

    property string planName
    property string trafficText
    property string speedText

    implicitHeight: 84

    BoxShadows {
        visible: !Theme.skinActive
        anchors.fill: parent
        radius: 16
        shadows: (Theme.revision, [{color: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g,
                                                   Theme.accentColor.b, 0.3),
                                    dx: 0, dy: 4, blur: 14, spread: 0}])
    }
    LinearGradientBox {
        objectName: "planSummaryFill"
        anchors.fill: parent
        cornerRadius: 16
        stops: (Theme.revision, [{position: 0, color: Theme.accentColor},
                                 {position: 1, color: Theme.accentSecondaryColor}])
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        width: parent.width - 32
        spacing: 12
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 52
            height: 52
            radius: 10
            color: Qt.rgba(0, 0, 0, 0.12)
            KitIcon {
                anchors.centerIn: parent
                icon: "workspace_premium"
                size: 28
                color: (Theme.revision, Theme.onAccentColor)
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 64
            spacing: 8
            Text {
                objectName: "planSummaryName"
                width: parent.width
                text: summary.planName
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                color: (Theme.revision, Theme.onAccentColor)
            }
            Row {
                spacing: 10
                Repeater {
                    model: [{icon: "cloud_download_outlined", text: summary.trafficText},
                            {icon: "speed", text: summary.speedText}]
                    Rectangle {
                        required property var modelData
                        width: chipRow.implicitWidth + 16
                        height: 24
                        radius: 6
                        color: Qt.rgba(0, 0, 0, 0.10)
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 5
                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                icon: modelData.icon
                                size: 14
                                color: (Theme.revision, Theme.onAccentColor)
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.text
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                color: (Theme.revision, Theme.onAccentColor)
                            }
                        }
                    }
                }
            }
        }
    }
}
