import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit
import Vusk.Screens.Nodes

// The home card that names the node in use and opens the node selection page; without groups
// it shows the load state (importing, failed with Retry, or no nodes with Switch). `tileLook`
// draws it as the shared row tile; `inset` keeps 16 on both sides of the card look.
Item {
    id: card
    objectName: "nodeSelectionCard"

    // NodeSelectionCardModel.
    required property QtObject model
    property bool tileLook: false
    property bool inset: false

    readonly property string loadState: model.state
    readonly property real margin: !tileLook && inset ? 16 : 0
    // The accent as the card's icon and node label draw it: the pale stock accent deepened to
    // read on the light card.
    readonly property color accentInk: (Theme.revision, Styling.accentInk(Theme.accentColor,
                                                                          Theme.drawsDark))

    implicitWidth: 280
    implicitHeight: body.item ? body.item.implicitHeight : 0

    Component.onCompleted: card.model.refreshTexts()

    Loader {
        id: body
        x: card.margin
        width: parent.width - 2 * card.margin
        sourceComponent: card.tileLook ? tile : (card.loadState === "node" ? nodeLook : stateLook)
    }

    Component {
        id: tile
        ActionTile {
            objectName: "nodeSelectionTile"
            title: card.model.title
            icon: card.loadState === "node" ? "public" : "wifi_off"
            iconColor: card.loadState === "empty" || card.loadState === "loadFailed"
                       ? (Theme.revision, Theme.dangerColor) : "transparent"
            loading: card.loadState === "loading"
            subtitle: card.loadState === "node" ? card.model.label
                      : card.loadState === "loading" ? card.model.pleaseWaitText
                      : card.loadState === "loadFailed" ? card.model.failedText
                      : card.model.emptyText
            subtitleColor: card.loadState === "loadFailed" ? (Theme.revision, Theme.dangerColor)
                                                       : "transparent"
            subtitleLines: card.loadState === "loadFailed" ? 1 : 2
            trailingIcon: card.loadState === "loadFailed" ? "refresh" : "expand_less"
            subtitleExtra: card.loadState === "node" ? tileBadge : null
            onTapped: card.loadState === "loadFailed" ? card.model.retry() : card.model.open()
        }
    }
    Component {
        id: tileBadge
        NodeDelayBadge {
            kind: card.model.badgeKind
            tone: card.model.badgeColor
            text: card.model.badgeText
            surface: (Theme.revision, Styling.cardSurface(Theme.drawsDark, Styling.accentColorOf(card)))
        }
    }

    component Frame: Rectangle {
        radius: (Theme.revision, Theme.remapRadius(16))
        color: (Theme.revision, Theme.cardColor)
        border.width: 1
        border.color: (Theme.revision, Theme.dividerColor)
        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.color { ColorAnimation { duration: 200 } }
    }

    Component {
        id: nodeLook
        Frame {
            objectName: "nodeSelectionNode"
            implicitHeight: nodeRow.implicitHeight + 24
            RowLayout {
                id: nodeRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    radius: 20
                    color: (Theme.revision, Qt.rgba(Theme.accentColor.r, Theme.accentColor.g,
                                                    Theme.accentColor.b, 0.12))
                    KitIcon {
                        objectName: "nodeSelectionIcon"
                        anchors.centerIn: parent
                        icon: "public"
                        size: 22
                        color: card.accentInk
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        Layout.fillWidth: true
                        text: card.model.title
                        font.pixelSize: 12
                        color: (Theme.revision, Theme.textSecondaryColor)
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "nodeSelectionLabel"
                        Layout.fillWidth: true
                        text: card.model.label
                        font.pixelSize: 15
                        font.weight: 600
                        color: card.accentInk
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        objectName: "smartPerConnection"
                        visible: card.model.perConnection
                        text: card.model.perConnectionText
                        font.pixelSize: 12
                        color: (Theme.revision, Theme.textSecondaryColor)
                    }
                    NodeDelayBadge {
                        visible: !card.model.perConnection && kind !== "hidden" && kind !== "untested"
                        kind: card.model.badgeKind
                        tone: card.model.badgeColor
                        text: card.model.badgeText
                    }
                }
                KitIcon {
                    icon: "chevron_right"
                    size: 20
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: card.model.open()
            }
        }
    }

    Component {
        id: stateLook
        Frame {
            id: stateFrame
            objectName: "nodeSelectionState_" + card.loadState
            readonly property bool failing: card.loadState === "loadFailed" || card.loadState === "empty"
            implicitHeight: stateRow.implicitHeight + 24
            RowLayout {
                id: stateRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    radius: 10
                    color: (Theme.revision, stateFrame.failing
                            ? Qt.rgba(Theme.dangerColor.r, Theme.dangerColor.g, Theme.dangerColor.b, 0.12)
                            : Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.12))
                    NodeDelaySpinner {
                        objectName: "nodeSelectionProgress"
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        running: card.loadState === "loading"
                        stroke: 2
                        color: (Theme.revision, Theme.accentColor)
                    }
                    KitIcon {
                        anchors.centerIn: parent
                        visible: card.loadState !== "loading"
                        icon: card.loadState === "loadFailed" ? "error_outline" : "wifi_off"
                        size: 22
                        color: (Theme.revision, Theme.dangerColor)
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "nodeSelectionStateText"
                        Layout.fillWidth: true
                        text: card.loadState === "loading" ? card.model.importingText
                              : card.loadState === "loadFailed" ? card.model.failedText
                              : card.model.emptyText
                        font.pixelSize: 14
                        font.weight: 600
                        color: (Theme.revision, Theme.textPrimaryColor)
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: card.loadState === "loading"
                        text: card.model.pleaseWaitText
                        font.pixelSize: 12
                        color: (Theme.revision, Theme.textSecondaryColor)
                        elide: Text.ElideRight
                    }
                }
                Button {
                    id: action
                    objectName: card.loadState === "loadFailed" ? "nodeLoadRetry" : "nodeEmptySwitch"
                    visible: card.loadState !== "loading"
                    text: card.loadState === "loadFailed" ? card.model.retryLabel : card.model.switchLabel
                    implicitHeight: 32
                    leftPadding: 14
                    rightPadding: 14
                    background: Rectangle {
                        radius: 8
                        color: (Theme.revision, Theme.accentColor)
                        opacity: action.pressed ? 0.8 : 1
                    }
                    contentItem: Text {
                        text: action.text
                        font.pixelSize: 13
                        font.weight: 600
                        color: (Theme.revision, Theme.onAccentColor)
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    onClicked: card.loadState === "loadFailed" ? card.model.retry() : card.model.open()
                }
            }
        }
    }
}
