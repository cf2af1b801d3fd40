import QtQuick
import QtQuick.Layouts
import Vusk.UiKit

// One chip per chain (a filled dot marks a complete chain; the current one is selected) and,
// while fewer than eight chains exist, the New chain chip. The chips wrap onto several lines.
Flow {
    id: root
    objectName: "chainTabs"

    required property QtObject model
    // The accent of the selected chip's text, moved as far as it must to read on the chip's
    // tint of the page.
    readonly property color ink: (Theme.revision, Theme.readableOn(Theme.accentColor,
        Qt.tint(Theme.pageBackgroundColor, Qt.rgba(Theme.accentColor.r, Theme.accentColor.g,
                                                   Theme.accentColor.b, 0.16)), 4.6))
    spacing: 8

    Repeater {
        model: root.model.tabs
        delegate: Rectangle {
            id: chip
            required property var modelData
            objectName: "chain-tab-" + modelData.index
            readonly property bool selected: modelData.selected
            width: Math.min(chipRow.implicitWidth + 24, root.width)
            height: 34
            radius: 17
            color: selected ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.16)
                            : "transparent"
            border.width: 1
            border.color: selected ? Theme.accentColor : Theme.borderColor
            RowLayout {
                id: chipRow
                anchors.centerIn: parent
                width: Math.min(implicitWidth, chip.width - 24)
                spacing: 6
                Rectangle {
                    objectName: "chainTabDot"
                    visible: chip.modelData.complete
                    implicitWidth: 7
                    implicitHeight: 7
                    radius: 3.5
                    color: Theme.accentColor
                }
                Text {
                    Layout.fillWidth: true
                    Layout.maximumWidth: 200
                    text: chip.modelData.label
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    font.weight: chip.selected ? Font.DemiBold : Font.Normal
                    color: chip.selected ? root.ink : Theme.textPrimaryColor
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.model.selectChain(chip.modelData.index)
            }
        }
    }
    Rectangle {
        id: addChip
        objectName: "chain-tab-add"
        visible: root.model.canAddChain
        width: addRow.implicitWidth + 24
        height: 34
        radius: 17
        color: "transparent"
        border.width: 1
        border.color: Theme.borderColor
        RowLayout {
            id: addRow
            anchors.centerIn: parent
            spacing: 4
            KitIcon { icon: "add"; size: 16; color: root.ink }
            Text {
                text: root.model.texts.newChain
                font.pixelSize: 13
                color: root.ink
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.model.addChain()
        }
    }
}
