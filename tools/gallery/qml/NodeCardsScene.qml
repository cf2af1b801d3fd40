import QtQuick
import Vusk.UiKit
import Vusk.Screens.Nodes

// The node cards over the stand-in core's groups: as grid cards (`look` "cards": a selector
// with delay results of every colour, and a Smart group with its ranks) or as list tiles
// ("tiles": the auto-select group with its pinned node, the Smart group and a few selector
// nodes, regular and compact).
Rectangle {
    id: scene

    required property QtObject model
    property string look: "cards"

    color: Theme.pageBackgroundColor

    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        contentHeight: column.height
        clip: true
        interactive: false

        Column {
            id: column
            width: parent.width
            spacing: 10

            Repeater {
                model: scene.look === "cards" ? scene.model.cardSections : scene.model.tileSections
                delegate: Column {
                    id: section
                    required property var modelData
                    width: column.width
                    spacing: 8

                    Text {
                        text: section.modelData.group
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: Theme.textPrimaryColor
                    }
                    Flow {
                        width: parent.width
                        spacing: 8
                        visible: scene.look === "cards"
                        Repeater {
                            model: scene.look === "cards" ? section.modelData.nodes : []
                            delegate: NodeCard {
                                required property var modelData
                                width: Math.min(200, (column.width - 8) / 2)
                                height: implicitHeight
                                services: scene.model.services
                                groupName: section.modelData.group
                                groupType: section.modelData.type
                                nodeName: modelData.name
                                nodeType: modelData.type
                            }
                        }
                    }
                    Repeater {
                        model: scene.look === "tiles" ? section.modelData.nodes : []
                        delegate: NodeTile {
                            required property var modelData
                            required property int index
                            width: section.width
                            compact: section.modelData.compact === true
                            services: scene.model.services
                            groupName: section.modelData.group
                            groupType: section.modelData.type
                            nodeName: modelData.name
                            nodeType: modelData.type
                        }
                    }
                }
            }
        }
    }
}
