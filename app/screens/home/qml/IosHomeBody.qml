import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Home

// The ios skin's home body: a grouped list at most 560 wide on the palette's page background.
// The banners; the status header (a large title and the session line); the exit line; the VPN
// row with its switch; the node card with the mode tile; the upload and download rows; and the
// plan card.
Flickable {
    id: body
    objectName: "iosHomeBody"

    required property QtObject slots
    property var tokens: ({})

    readonly property real columnWidth: Math.min(width, 560)
    readonly property QtObject flow: slots.connectFlow
    readonly property bool settledOn: flow !== null && flow.isStarted && !flow.isTransitioning
    readonly property bool disabled: flow === null || flow.isDisabled

    contentWidth: width
    contentHeight: column.height
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: KitScrollBar {
        visible: body.contentHeight > body.height
    }

    StatusSnapshot {
        id: snapshot
        source: body.slots.statusSource
    }

    Rectangle {
        parent: body
        anchors.fill: parent
        z: -1
        color: body.tokens.background
    }

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        width: body.columnWidth
        bottomPadding: body.slots.bottomInset + 24

        ShellHeaderItems {
            width: parent.width
            items: body.slots.headerItems
        }

        // The status header.
        Column {
            objectName: "iosStatusHeader"
            x: 20
            width: parent.width - 40
            topPadding: 4
            Item {
                width: parent.width
                height: title.implicitHeight
                Text {
                    id: title
                    objectName: "iosStatusTitle"
                    text: HomeShells.stateWord(snapshot.isConnected, snapshot.isDirect)
                    font.pixelSize: 34
                    font.weight: 700
                    font.letterSpacing: -0.8
                    lineHeight: 1.2
                    maximumLineCount: 1
                    color: snapshot.isDirect ? body.tokens.warning : body.tokens.textPrimary
                    transformOrigin: Item.Left
                    scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                }
            }
            Item {
                width: 1
                height: 2
            }
            Text {
                objectName: "iosStatusSubtitle"
                width: parent.width
                text: HomeShells.detailLine(snapshot.isConnected, snapshot.isDirect,
                                            snapshot.statusText, snapshot.sessionTime)
                font.pixelSize: 15
                lineHeight: 1.3
                color: body.tokens.textSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        ShellExitLine {
            x: 20
            width: Math.min(parent.width - 40, item ? item.implicitWidth : 0)
            source: body.slots.exitLine
            color: body.tokens.textSecondary
            fontSize: 13
        }

        Item {
            width: 1
            height: 16
        }

        // The VPN section.
        IosSection {
            objectName: "iosVpnSection"
            surface: body.tokens.surface
            Item {
                objectName: "iosVpnRow"
                width: parent.width
                height: 48
                ColorIconTile {
                    id: power
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "power_settings_new_rounded"
                    // Deep enough for the white glyph (dark's bright green is not).
                    colour: (Theme.revision, Theme.readableOn(
                                 body.settledOn ? body.tokens.success : "#8E8E93", "white", 3.2))
                }
                Text {
                    anchors.left: power.right
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "VPN"
                    font.pixelSize: 17
                    color: body.tokens.textPrimary
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    KitProgressRing {
                        objectName: "iosVpnSpinner"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        stroke: 2
                        color: body.tokens.textSecondary
                        visible: body.disabled || (body.flow !== null && body.flow.isTransitioning)
                    }
                    SettingSwitch {
                        objectName: "iosVpnSwitch"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !body.disabled
                        enabled: !body.disabled
                        value: body.flow !== null && body.flow.isStarted
                        onValueToggled: body.flow.press()
                    }
                }
                TapHandler {
                    enabled: !body.disabled
                    onTapped: body.flow.press()
                }
            }
        }

        Item {
            width: 1
            height: 16
        }

        // The node card and the mode tile.
        IosSection {
            objectName: "iosNodeSection"
            surface: body.tokens.surface
            visible: nodeCard.item !== null || mode.item !== null
            SlotLoader {
                id: nodeCard
                width: parent.width
                sourceComponent: body.slots.nodeCard
                settings: ({ "tileLook": false, "inset": false })
            }
            SlotLoader {
                id: mode
                width: parent.width
                sourceComponent: body.slots.boardMode ? body.slots.boardMode
                                                      : (body.slots.modeBinding ? modeSegments : null)
            }
        }

        Item {
            width: 1
            height: 16
        }

        // The rates.
        IosSection {
            objectName: "iosSpeedSection"
            surface: body.tokens.surface
            IosRateRow {
                width: parent.width
                icon: "arrow_upward_rounded"
                // In light the deeper tones of the same hues keep the white arrow readable; in
                // dark the bright hues deepen as far as the arrow needs.
                tile: Theme.drawsDark ? (Theme.revision, Theme.readableOn("#FF9500", "white", 3.2))
                                      : body.tokens.warning
                title: HomeShells.text("upload")
                value: snapshot.uploadSpeed
                titleColour: body.tokens.textPrimary
                valueColour: body.tokens.textSecondary
            }
            Rectangle {
                x: 57
                width: parent.width - 57
                height: 1
                color: body.tokens.border
            }
            IosRateRow {
                width: parent.width
                icon: "arrow_downward_rounded"
                tile: Theme.drawsDark ? (Theme.revision, Theme.readableOn("#34C759", "white", 3.2))
                                      : body.tokens.success
                title: HomeShells.text("download")
                value: snapshot.downloadSpeed
                titleColour: body.tokens.textPrimary
                valueColour: body.tokens.textSecondary
            }
        }

        Item {
            width: 1
            height: 22
        }

        SlotLoader {
            x: 16
            width: parent.width - 32
            sourceComponent: body.slots.myPlanCard
        }
    }

    Component {
        id: modeSegments
        Item {
            implicitHeight: bar.implicitHeight + 16
            HomeModeSegments {
                id: bar
                y: 8
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 16, 360)
                binding: body.slots.modeBinding
                segments: body.slots.modeSegments
                tunOn: body.slots.tunTile ? body.slots.tunTile.on : false
                tunWorking: body.slots.tunTile ? body.slots.tunTile.working : false
            }
        }
    }
}
