import QtQuick
import Vusk.UiKit

// One tab of the ios bar, taking its share of the bar's width: the icon at 25 over a small
// label, both in the selected or the idle colour, with no press highlight.
Item {
    id: item

    // {"icon", "selectedIcon", "label"}
    property var tab: ({})
    property bool selected: false
    property color selectedColour: Theme.accentColor
    property color idleColour: Theme.textSecondaryColor
    property real textScale: 1.0
    readonly property real cappedScale: Math.min(1.1, item.textScale)
    readonly property color colour: item.selected ? item.selectedColour : item.idleColour

    signal tapped()

    implicitHeight: column.implicitHeight + 4

    Accessible.role: Accessible.Button
    Accessible.name: item.tab.label ?? ""
    Accessible.checkable: true
    Accessible.checked: item.selected
    Accessible.onPressAction: item.tapped()

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 4
        spacing: 2

        KitIcon {
            objectName: "tabItemIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            icon: item.selected && item.tab.selectedIcon ? item.tab.selectedIcon
                                                         : (item.tab.icon ?? "")
            size: 25
            color: item.colour
        }
        Text {
            objectName: "tabItemLabel"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: item.tab.label ?? ""
            color: item.colour
            font.pixelSize: 10 * item.cappedScale
            font.weight: Font.Medium
            lineHeight: 1.2
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    TapHandler {
        onTapped: item.tapped()
    }
}
