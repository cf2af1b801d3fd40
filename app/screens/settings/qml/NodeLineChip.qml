import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The home header's node line chip: route icon, the chosen line's name and an expand icon in
// one row sized to its content, in the brand colour made to read on the chip. The header gives
// its height (through `size`), background and border; nothing while no lines are offered.
Rectangle {
    id: chip
    objectName: "nodeLineChip"

    // NodeLineEntryModel
    required property QtObject model
    // The header's tile size is the chip's height.
    property real size: 44
    property color backgroundColor: Qt.rgba(Theme.cardColor.r, Theme.cardColor.g, Theme.cardColor.b, 0.6)
    property color borderColor: Theme.borderColor
    // What a translucent background lies on: the page, unless the header says otherwise.
    property color baseColor: (Theme.revision, Theme.pageBackgroundColor)

    readonly property color accent: (Theme.revision,
        chip.model.accentOver(chip.backgroundColor, chip.baseColor, Theme.drawsDark))

    visible: chip.model.shown
    implicitHeight: chip.model.shown ? chip.size : 0
    implicitWidth: chip.model.shown ? content.implicitWidth + 2 * 12 : 0
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: area.pressed ? Qt.darker(chip.backgroundColor, 1.08) : chip.backgroundColor
    border.width: 1
    border.color: chip.borderColor
    Behavior on color { ColorAnimation { duration: 200 } }

    ToolTip.visible: area.containsMouse
    ToolTip.text: chip.model.title
    ToolTip.delay: 600

    Row {
        id: content
        anchors.centerIn: parent
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: "alt_route"
            size: 17
            color: chip.accent
        }
        Item { width: 6; height: 1 }
        Text {
            objectName: "nodeLineChipName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 160)
            text: chip.model.choiceName
            maximumLineCount: 1
            elide: Text.ElideRight
            font.pixelSize: 14  // 13.5 rounded: pixel sizes are whole
            font.weight: Font.DemiBold
            color: chip.accent
        }
        Item { width: 2; height: 1 }
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: "expand_more"
            size: 17
            color: chip.accent
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: chip.model.shown
        onClicked: chip.model.open()
    }
}
