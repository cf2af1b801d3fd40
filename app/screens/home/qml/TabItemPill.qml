import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// One tab of a skin's own bar, taking its share of the bar's width: the icon over a one-line
// label. Selected, the item is filled with `selectedBackground` and the icon and label take
// the accent (with `filledIcon`, the icon sits in a circle of the accent instead).
Item {
    id: item

    // {"icon", "selectedIcon", "label"}
    property var tab: ({})
    property bool selected: false
    property color accent: Theme.accentColor
    property color idleColour: Theme.textSecondaryColor
    property color selectedBackground: "transparent"
    property bool filledIcon: false
    property real radius: 18
    property real textScale: 1.0
    readonly property real cappedScale: Math.min(1.1, item.textScale)
    readonly property string iconName: item.selected && item.tab.selectedIcon
                                       ? item.tab.selectedIcon : (item.tab.icon ?? "")
    readonly property bool showsTooltip: label.truncated && hover.hovered

    signal tapped()

    implicitHeight: column.implicitHeight + 12

    Accessible.role: Accessible.Button
    Accessible.name: item.tab.label ?? ""
    Accessible.checkable: true
    Accessible.checked: item.selected
    Accessible.onPressAction: item.tapped()

    Rectangle {
        objectName: "tabItemFill"
        anchors.fill: parent
        radius: item.radius
        color: item.selected ? item.selectedBackground : "transparent"
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 12
        spacing: 2

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 32
            height: 32

            Rectangle {
                anchors.fill: parent
                radius: 16
                color: item.accent
                opacity: item.filledIcon && item.selected ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
            KitIcon {
                objectName: "tabItemIcon"
                anchors.centerIn: parent
                icon: item.iconName
                size: 22
                color: item.filledIcon && item.selected
                       ? Theme.foregroundForAccent(item.accent)
                       : (item.selected ? item.accent : item.idleColour)
                Behavior on color { ColorAnimation { duration: 200 } }
            }
        }

        Text {
            id: label
            objectName: "tabItemLabel"
            // One line that ends in an ellipsis when the share is too narrow (a long label in
            // the smallest window); the whole label is the item's tooltip and accessible name.
            property bool mayElide: true
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: item.tab.label ?? ""
            color: item.selected ? item.accent : item.idleColour
            font.pixelSize: 11 * item.cappedScale
            font.weight: item.selected ? Font.Bold : Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 1
            Behavior on color { ColorAnimation { duration: 200 } }
        }
    }

    HoverHandler {
        id: hover
    }
    TapHandler {
        onTapped: item.tapped()
    }

    ToolTip.visible: item.showsTooltip
    ToolTip.text: item.tab.label ?? ""
    ToolTip.delay: 500
}
