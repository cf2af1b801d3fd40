import QtQuick
import Vusk.UiKit
import Vusk.Screens.Nodes

// A node in the grid of one group: the favourite star and the flagged name (two lines at
// most), the description row (the rank in Smart groups), and the delay row; a pin mark at the
// top right for the node pinned in an auto-select group. A tap picks the node through the
// controller; a secondary click opens the favourite sheet.
Item {
    id: card

    required property QtObject services
    required property string groupName
    required property string groupType
    required property string nodeName
    property string nodeType
    property string testUrl

    readonly property alias model: vm
    // Text on the card: the theme's, or whichever of white and dark ink reads on a selected fill.
    readonly property color ink: (Theme.revision, vm.selected
                                  ? Theme.foregroundForAccent(body.look.fill)
                                  : Theme.textPrimaryColor)
    // The line heights the grid's cell height is made of.
    readonly property real mediumLine: mediumMetrics.height
    readonly property real smallLine: smallMetrics.height
    readonly property real labelLine: labelMetrics.height

    objectName: vm.identity
    // A screen reader hears the node's name and whether it is the selected one.
    Accessible.role: Accessible.Button
    Accessible.name: card.nodeName
    Accessible.checkable: true
    Accessible.checked: vm.selected
    Accessible.onPressAction: vm.tap()
    implicitWidth: 200
    implicitHeight: 2 * mediumLine + 8 + smallLine + 6 + labelLine + 20

    NodeCardModel {
        id: vm
        services: card.services
        groupName: card.groupName
        groupType: card.groupType
        nodeName: card.nodeName
        nodeType: card.nodeType
        testUrl: card.testUrl
    }
    FontMetrics {
        id: mediumMetrics
        font.pixelSize: 14
    }
    FontMetrics {
        id: smallMetrics
        font.pixelSize: 12
    }
    FontMetrics {
        id: labelMetrics
        font.pixelSize: 11
    }

    CommonCard {
        id: body
        objectName: "nodeCardBody"
        anchors.fill: parent
        // The grid sizes the card; the content does not.
        implicitWidth: 0
        implicitHeight: 0
        type: "plain"
        selected: vm.selected
        tappable: true
        onTapped: vm.tap()

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: vm.openFavoriteSheet()
        }
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0

            Row {
                width: parent.width
                height: 2 * card.mediumLine
                spacing: 4
                NodeFavoriteStar {
                    anchors.verticalCenter: parent.verticalCenter
                    favorite: vm.favorite
                    size: card.mediumLine
                    tooltip: vm.favoriteTooltip
                    outlineColor: card.ink
                    onToggled: vm.toggleFavorite()
                }
                Text {
                    objectName: "nodeCardName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - card.mediumLine - 4
                    text: vm.cardName
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: card.ink
                }
            }
            Item { width: 1; height: 8 }
            Loader {
                width: parent.width
                height: card.smallLine
                sourceComponent: vm.smartGroup ? rankRow : descRow
            }
            Item { width: 1; height: 6 }
            Item {
                width: parent.width
                height: card.labelLine
                NodeDelayButton {
                    visible: vm.showsDelay
                    model: vm
                    lineHeight: card.labelLine
                    ink: Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.7)
                    width: Math.min(implicitWidth, parent.width)
                }
            }
        }
    }
    NodePinnedMarker {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        shown: vm.autoSelectGroup && vm.pinned
    }

    Component {
        id: rankRow
        SmartWeightRow {
            model: vm
            ink: card.ink
        }
    }
    Component {
        id: descRow
        NodeDescRow {
            text: vm.descRow
            color: Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.8)
        }
    }
}
