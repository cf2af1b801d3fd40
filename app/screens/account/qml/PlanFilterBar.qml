import QtQuick
import Vusk.UiKit

// The plans page's filter: All, Recurring, One-time. Dark: one three-segment control; light:
// three equal chips 8 apart, the chosen one filled with the accent gradient. Each chip shows its
// icon beside its label; where a label would not fit there even shrunk to the least size, every
// chip puts its icon over its label and the bar grows to hold both.
Item {
    id: bar

    // [{label, icon}]
    property var filters: []
    property int selected: 0
    property bool dark: false
    signal chosen(int index)

    // The least size a label shrinks to.
    readonly property int leastLabelSize: 10
    readonly property bool stacked: {
        for (let i = 0; i < chips.count; ++i) {
            const chip = chips.itemAt(i);
            if (chip && chip.cramped)
                return true;
        }
        return false;
    }

    implicitHeight: bar.stacked ? 52 : 40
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
            id: chips
            model: bar.filters
            Item {
                id: chip
                required property var modelData
                required property int index
                readonly property bool isSelected: chip.index === bar.selected
                // The label's room beside the icon is too small for it at the least size.
                readonly property bool cramped: natural.advanceWidth * bar.leastLabelSize
                                                / label.font.pixelSize > chip.width - 8 - chipIcon.width - 5
                objectName: "planFilter" + chip.index
                width: (row.width - row.spacing * 2) / 3
                height: row.height

                TextMetrics {
                    id: natural
                    font: label.font
                    text: label.text
                }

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
                Grid {
                    anchors.centerIn: parent
                    columns: bar.stacked ? 1 : 2
                    columnSpacing: 5
                    rowSpacing: 2
                    horizontalItemAlignment: Grid.AlignHCenter
                    verticalItemAlignment: Grid.AlignVCenter
                    KitIcon {
                        id: chipIcon
                        icon: chip.modelData.icon
                        size: 15
                        color: (Theme.revision, chip.isSelected ? Theme.onAccentColor
                                                                : Theme.textSecondaryColor)
                    }
                    Text {
                        id: label
                        width: Math.min(implicitWidth, bar.stacked ? chip.width - 8
                                                                   : chip.width - 8 - chipIcon.width - 5)
                        text: chip.modelData.label
                        font.pixelSize: 13
                        font.weight: 600
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: bar.leastLabelSize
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
