import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// A round header tile: the icon on the skin's surface (dark) or on white (light), a hairline
// border, a press highlight, and its label as the tooltip.
Item {
    id: tile

    property string icon
    property string label
    property real iconSize: 24
    signal pressed()

    readonly property bool dark: Theme.drawsDark
    readonly property color iconColour: Theme.textPrimaryColor

    implicitWidth: iconSize + 20
    implicitHeight: iconSize + 20
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Keys.onSpacePressed: tile.pressed()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: tile.dark ? Theme.surfaceVariantColor : Qt.rgba(1, 1, 1, 0.85)
        border.width: 1
        border.color: tile.dark ? Theme.borderColor : "#E3E0F2"
    }
    Rectangle {
        objectName: "toolbarTileInk"
        anchors.fill: parent
        radius: width / 2
        color: tile.iconColour
        opacity: area.pressed ? 0.14 : (area.containsMouse ? 0.06 : 0)
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    KitIcon {
        anchors.centerIn: parent
        icon: tile.icon
        size: tile.iconSize
        color: tile.iconColour
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: tile.pressed()
    }
    ToolTip.visible: tile.label.length > 0 && area.containsMouse
    ToolTip.text: tile.label
    ToolTip.delay: 500
}
