import QtQuick
import Vusk.UiKit
import Vusk.Screens.Nodes

// A node as a full-width list tile: the avatar (the country flag, a sparkle for a group node,
// else a globe), the name with its favourite star and the description, the delay chip, the pin
// mark of the node pinned in an auto-select group and the check of the selected node. A tap
// picks the node through the controller; a secondary click opens the favourite sheet.
Rectangle {
    id: tile

    required property QtObject services
    required property string groupName
    required property string groupType
    required property string nodeName
    property string nodeType
    property string testUrl
    property bool compact: false
    // Transparent: the accent of the surroundings.
    property color accentColor: "transparent"

    readonly property alias model: vm
    readonly property bool dark: Theme.drawsDark
    readonly property color accent: {
        Theme.revision;
        return accentColor.a > 0 ? accentColor : Styling.accentColorOf(tile);
    }

    objectName: vm.identity
    // A screen reader hears the node's name and whether it is the selected one.
    Accessible.role: Accessible.Button
    Accessible.name: vm.tileName
    Accessible.checkable: true
    Accessible.checked: vm.selected
    Accessible.onPressAction: vm.tap()
    implicitWidth: 320
    implicitHeight: Math.max(avatar.height, textColumn.implicitHeight) + topPad + bottomPad
    readonly property real leftPad: compact ? 10 : 12
    readonly property real topPad: compact ? 8 : 12
    readonly property real rightPad: 12
    readonly property real bottomPad: compact ? 8 : 12

    radius: compact ? 16 : 20
    color: {
        Theme.revision;
        const base = Theme.cardColor;
        if (!vm.selected)
            return base;
        return Qt.tint(base, Qt.rgba(accent.r, accent.g, accent.b, 0.10));
    }
    border.width: vm.selected ? 1.4 : 1.0
    border.color: vm.selected ? Qt.rgba(accent.r, accent.g, accent.b, 0.75) : Theme.borderColor
    Behavior on color { ColorAnimation { duration: 200 } }
    Behavior on border.color { ColorAnimation { duration: 200 } }

    NodeCardModel {
        id: vm
        services: tile.services
        groupName: tile.groupName
        groupType: tile.groupType
        nodeName: tile.nodeName
        nodeType: tile.nodeType
        testUrl: tile.testUrl
    }

    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.28)
        visible: area.pressed
    }
    MouseArea {
        id: area
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: function(mouse) {
            if (mouse.button === Qt.RightButton)
                vm.openFavoriteSheet();
            else
                vm.tap();
        }
    }

    Rectangle {
        id: avatar
        objectName: "nodeAvatar"
        x: tile.leftPad
        anchors.verticalCenter: parent.verticalCenter
        width: tile.compact ? 34 : 44
        height: width
        radius: tile.compact ? 11 : 14
        color: Theme.surfaceVariantColor
        border.width: 1
        border.color: Theme.borderColor

        Text {
            objectName: "nodeFlag"
            anchors.centerIn: parent
            visible: vm.flag.length > 0
            text: vm.flag
            font.pixelSize: tile.compact ? 18 : 22
        }
        KitIcon {
            objectName: vm.groupNode ? "nodeGroupIcon" : "nodeGlobeIcon"
            anchors.centerIn: parent
            visible: vm.flag.length === 0
            icon: vm.groupNode ? "auto_awesome" : "language"
            size: 20
            color: vm.groupNode ? tile.accent : Theme.textSecondaryColor
        }
    }

    Column {
        id: textColumn
        anchors.left: avatar.right
        anchors.leftMargin: tile.compact ? 10 : 12
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: tile.compact ? 2 : 6

        Row {
            width: parent.width
            spacing: 3
            KitIcon {
                objectName: "nodeFavoriteMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: vm.favorite
                icon: "star"
                size: 15
                color: Theme.warningColor
            }
            Text {
                objectName: "nodeTileName"
                width: parent.width - (vm.favorite ? 18 : 0)
                text: vm.tileName
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: tile.compact ? 15 : 16
                font.weight: Font.Bold
                color: Theme.textPrimaryColor
            }
        }
        Loader {
            width: parent.width
            sourceComponent: tile.compact ? mutedLine : pillLine
        }
    }

    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: tile.rightPad
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        NodeDelayChip {
            anchors.verticalCenter: parent.verticalCenter
            visible: vm.showsDelay
            model: vm
            surface: tile.color
        }
        Item {
            width: vm.autoSelectGroup && vm.pinned ? 22 : 0
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            KitIcon {
                objectName: "pinned"
                anchors.right: parent.right
                visible: vm.autoSelectGroup && vm.pinned
                icon: "push_pin"
                size: 16
                color: Theme.warningColor
            }
        }
        Item {
            width: vm.selected ? 28 : 0
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            KitIcon {
                objectName: "nodeSelectedMark"
                anchors.right: parent.right
                visible: vm.selected
                icon: "check_circle"
                size: 20
                color: tile.accent
            }
        }
    }

    Component {
        id: mutedLine
        NodeDescriptionLine {
            model: vm
            muted: true
            fontSize: 10
            color: Theme.textSecondaryColor
        }
    }
    Component {
        id: pillLine
        Item {
            implicitHeight: pill.height
            Rectangle {
                id: pill
                width: Math.min(line.implicitWidth + 14, parent.width)
                height: line.implicitHeight + 4
                radius: 6
                color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, tile.dark ? 0.22 : 0.12)
                NodeDescriptionLine {
                    id: line
                    x: 7
                    y: 2
                    width: parent.width - 14
                    model: vm
                    fontSize: 10.5
                    // The pill's colour moved as far as the small text needs on the pill.
                    color: (Theme.revision, Theme.readableOn(
                                vm.descriptionAccent(tile.accent, tile.dark),
                                Qt.tint(tile.color, pill.color), 4.6))
                }
            }
        }
    }
}
