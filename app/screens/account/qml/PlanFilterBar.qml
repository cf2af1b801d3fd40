import QtQuick
import Vusk.UiKit

// The plans page's filter: All, Recurring, One-time. Dark: one three-segment control; light:
// three equal chips 8 apart, the chosen one filled with the accent gradient.
Item {
    id: bar

    // [{label, icon}]
    property var filters: []
    property int selected: 0
    property bool dark: false
    signal chosen(int index)

    implicitHeight: 40
    height: implicitHeight

    Rectangle {
        id: track
        anchors.fill: parent
        visible: bar.dark
        radius: 10
        color: (Theme.revision, Theme.surfaceVariantColor)
        border.width: 1
        border.color: (Theme.revision, Theme.borderColor)
    }

    Row {
        id: row
        anchors.fill: parent
        anchors.margins: bar.dark ? 3 : 0
        spacing: bar.dark ? 0 : 8

        Repeater {
            model: bar.filters
            Item {
                id: chip
                required property var modelData
                required property int index
                readonly property bool isSelected: chip.index === bar.selected
                objectName: "planFilter" + chip.index
                width: (row.width - row.spacing * 2) / 3
                height: row.height

                Rectangle {
                    anchors.fill: parent
                    radius: bar.dark ? 8 : 10
                    visible: !chip.isSelected && !bar.dark
                    color: "white"
                    border.width: 1
                    border.color: (Theme.revision, Theme.borderColor)
                }
                LinearGradientBox {
                    anchors.fill: parent
                    visible: chip.isSelected
                    cornerRadius: bar.dark ? 8 : 10
                    stops: (Theme.revision, [{position: 0, color: Theme.accentColor},
                                             {position: 1, color: Theme.accentSecondaryColor}])
                    opacity: chip.isSelected ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 200 } }
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 5
                    width: Math.min(implicitWidth, chip.width - 8)
                    KitIcon {
                        id: chipIcon
                        anchors.verticalCenter: parent.verticalCenter
                        icon: chip.modelData.icon
                        size: 15
                        color: (Theme.revision, chip.isSelected ? Theme.onAccentColor
                                                                : Theme.textSecondaryColor)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, chip.width - 8 - chipIcon.width - 5)
                        text: chip.modelData.label
                        font.pixelSize: 13
                        font.weight: 600
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        verticalAlignment: Text.AlignVCenter
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        color: (Theme.revision, chip.isSelected ? Theme.onAccentColor
                                                                : Theme.textSecondaryColor)
                    }
                }
                TapHandler {
                    onTapped: bar.chosen(chip.index)
                }
            }
        }
    }
}
