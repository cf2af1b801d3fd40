import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The target picker as a bottom sheet over a RoutingTargetPickerModel: the proxy groups and
// built-in outbounds, then the plain nodes (one line each, with their type). It opens at the
// model's share of the height and drags between its bounds; a tap on a row closes it with the
// name, a tap above it or a drag below the lower bound closes it with none.
Item {
    id: picker
    objectName: "routingTargetPicker"

    required property QtObject model

    // The navigator's layer centres its dialogs: the sheet fills that layer and sits at its foot.
    readonly property Item hostLayer: parent && parent.parent ? parent.parent : null
    width: hostLayer ? hostLayer.width : 400
    height: hostLayer ? hostLayer.height : 640

    property real share: model.initialSize

    MouseArea {
        objectName: "routingTargetPickerOutside"
        anchors.fill: parent
        onClicked: picker.model.dismiss()
    }

    Rectangle {
        id: sheet
        objectName: "routingTargetSheet"
        width: parent.width
        height: Math.round(parent.height * picker.share)
        anchors.bottom: parent.bottom
        radius: (Theme.revision, Theme.remapRadius(16))
        color: (Theme.revision, Theme.cardColor)

        // Square lower corners: the sheet stands on the window's edge.
        Rectangle {
            width: parent.width
            height: sheet.radius
            anchors.bottom: parent.bottom
            color: sheet.color
        }
        // Swallows taps on the sheet itself.
        MouseArea { anchors.fill: parent }

        // The drag handle.
        Item {
            id: handleArea
            width: parent.width
            height: 24
            Rectangle {
                anchors.centerIn: parent
                width: 36
                height: 4
                radius: 2
                color: (Theme.revision, Theme.textSecondaryColor)
                opacity: 0.5
            }
            MouseArea {
                objectName: "routingTargetHandle"
                anchors.fill: parent
                property real startY: 0
                property real startShare: 0
                onPressed: (mouse) => {
                    startY = mapToItem(picker, mouse.x, mouse.y).y;
                    startShare = picker.share;
                }
                onPositionChanged: (mouse) => {
                    const y = mapToItem(picker, mouse.x, mouse.y).y;
                    const next = startShare - (y - startY) / Math.max(1, picker.height);
                    picker.share = Math.min(picker.model.maxSize, next);
                }
                onReleased: {
                    if (picker.share < picker.model.minSize) picker.model.dismiss();
                }
            }
        }

        ListView {
            id: list
            objectName: "routingTargetList"
            anchors.top: handleArea.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: picker.model.targets.length + (picker.model.hasNodes ? picker.model.nodes.length + 1 : 0) + 1
            delegate: Loader {
                required property int index
                readonly property int groupCount: picker.model.targets.length
                // 0: the groups' header; 1..groupCount: targets; then the nodes' header and nodes.
                readonly property string kind: index === 0 ? "header"
                    : index <= groupCount ? "target"
                    : index === groupCount + 1 ? "nodesHeader" : "node"
                readonly property var node: kind === "node" ? picker.model.nodes[index - groupCount - 2] : null
                readonly property string name: kind === "target" ? picker.model.targets[index - 1]
                    : node ? node.name : ""
                width: ListView.view ? ListView.view.width : picker.width
                sourceComponent: kind === "header" || kind === "nodesHeader" ? headerRow : targetRow
            }
        }
    }

    Component {
        id: headerRow
        RoutingSectionHeader {
            objectName: parent.kind === "header" ? "routingTargetGroupsHeader" : "routingTargetNodesHeader"
            text: parent.kind === "header" ? picker.model.groupsHeader : picker.model.nodesHeader
        }
    }
    Component {
        id: targetRow
        Item {
            id: row
            readonly property Item host: parent
            objectName: "routingTarget_" + host.name
            height: host.node ? 56 : 48
            Column {
                x: 16
                width: row.width - 32
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    text: row.host.name
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    color: (Theme.revision, Theme.textPrimaryColor)
                    font.pixelSize: 15
                }
                Text {
                    visible: row.host.node !== null
                    width: parent.width
                    text: row.host.node ? row.host.node.type : ""
                    color: (Theme.revision, Theme.textSecondaryColor)
                    font.pixelSize: 12
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: picker.model.choose(row.host.name)
            }
        }
    }
}
