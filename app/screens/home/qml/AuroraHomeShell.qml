import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The aurora skin's home shell on the aurora backdrop: a status pill over the lock-ring connect
// button, then the pill mode segments, the traffic card, the plan card and the node card; the
// wide layout adds the fastest-node panel and the TUN tile to the card column.
Item {
    id: shell
    objectName: "auroraHomeShell"

    required property QtObject slots
    // The backdrop reaches under the page's header bar; the layout keeps below it.
    readonly property bool underHeader: true

    readonly property bool dark: Theme.drawsDark
    readonly property var tokens: (Theme.revision, HomeShells.palette("aurora", shell.dark))
    readonly property bool wide: HomeShells.isWide(width, height - slots.topInset
                                                              - slots.bottomInset)

    StatusSnapshot {
        id: snapshot
        source: shell.slots.statusSource
    }

    AuroraBackdrop {
        anchors.fill: parent
        background: shell.tokens.background
        accent: shell.tokens.accent
        dark: shell.dark
    }

    Component {
        id: header
        ShellHeaderItems {
            items: shell.slots.headerItems
        }
    }

    // The status pill: a dot and the status, with the exit line while proxied.
    Component {
        id: statusPill
        Item {
            implicitHeight: pill.height + 8
            Rectangle {
                id: pill
                objectName: "auroraStatusPill"
                y: 8
                anchors.horizontalCenter: parent.horizontalCenter
                // Padding, the dot and its gap, the status and, while proxied, the exit line.
                readonly property real exitRoom: exit.visible ? exit.width + 8 : 0
                width: Math.min(parent.width - 16, 24 + 14 + word.implicitWidth + exitRoom)
                height: pillRow.implicitHeight + 12
                radius: 99
                color: ConnectLooks.at(shell.tokens.surface, shell.dark ? 0.85 : 0.95)
                border.width: 1
                border.color: shell.tokens.border
                readonly property color tone: snapshot.isDirect ? shell.tokens.warning
                                              : snapshot.isConnected ? shell.tokens.accent
                                              : shell.tokens.textTertiary
                Row {
                    id: pillRow
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24
                    spacing: 7
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7
                        height: 7
                        radius: 3.5
                        color: pill.tone
                    }
                    Text {
                        id: word
                        objectName: "auroraStatusText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, Math.min(implicitWidth, pill.width - 24 - 14 - pill.exitRoom))
                        text: snapshot.isConnected ? snapshot.statusText : HomeShells.stateWord(false, false)
                        font.pixelSize: 13
                        font.weight: 600
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: snapshot.isDirect ? shell.tokens.warning
                               : snapshot.isConnected ? shell.tokens.textPrimary
                               : shell.tokens.textSecondary
                    }
                    ShellExitLine {
                        id: exit
                        anchors.verticalCenter: parent.verticalCenter
                        visible: snapshot.isConnected && !snapshot.isDirect && item !== null
                        width: visible && item ? Math.min(160, item.implicitWidth) : 0
                        source: shell.slots.exitLine
                        color: shell.tokens.textSecondary
                        fontSize: 12
                    }
                }
            }
        }
    }

    Component {
        id: orbBlock
        Item {
            id: block
            property real size: 120
            implicitWidth: hinted.implicitWidth
            implicitHeight: hinted.implicitHeight
            HintedConnect {
                id: hinted
                anchors.horizontalCenter: parent.horizontalCenter
                flow: shell.slots.connectFlow
                hint: shell.slots.firstConnectHint
                boxSize: block.size + 84
                bubbleColor: shell.tokens.accent
                textColor: shell.tokens.onAccent
                look: Component {
                    LockRingConnectButton {
                        objectName: "auroraLockRing"
                        background: shell.tokens.background
                        surface: shell.tokens.surface
                        surfaceVariant: shell.tokens.surfaceVariant
                        accent: shell.tokens.accent
                        textPrimary: shell.tokens.textPrimary
                        dark: shell.dark
                    }
                }
            }
        }
    }

    // Upload, the session clock and download in one card.
    Component {
        id: trafficCard
        Rectangle {
            objectName: "auroraTrafficCard"
            implicitHeight: trafficRow.implicitHeight + 20
            color: shell.tokens.surface
            border.width: 1
            border.color: shell.tokens.border
            radius: 22
            Item {
                id: trafficRow
                x: 16
                y: 10
                width: parent.width - 32
                implicitHeight: Math.max(up.implicitHeight, down.implicitHeight)
                TrafficColumn {
                    id: up
                    width: (parent.width - clock.width) / 2 - 4
                    icon: "arrow_upward_rounded"
                    iconColor: shell.tokens.warning
                    label: HomeShells.text("upload")
                    value: snapshot.uploadSpeed
                    labelColor: shell.tokens.textTertiary
                    valueColor: shell.tokens.textPrimary
                }
                Row {
                    id: clock
                    anchors.centerIn: parent
                    spacing: 5
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "schedule"
                        size: 14
                        color: shell.tokens.textTertiary
                    }
                    Text {
                        objectName: "auroraSessionTime"
                        anchors.verticalCenter: parent.verticalCenter
                        text: snapshot.isConnected && snapshot.sessionTime !== ""
                              ? snapshot.sessionTime : "00:00:00"
                        font.pixelSize: 14
                        color: shell.tokens.textSecondary
                    }
                }
                TrafficColumn {
                    id: down
                    anchors.right: parent.right
                    width: (parent.width - clock.width) / 2 - 4
                    alignEnd: true
                    icon: "arrow_downward_rounded"
                    iconColor: shell.tokens.accent
                    label: HomeShells.text("download")
                    value: snapshot.downloadSpeed
                    labelColor: shell.tokens.textTertiary
                    valueColor: shell.tokens.textPrimary
                }
            }
        }
    }

    Component {
        id: cardList
        Column {
            spacing: 10
            Item {
                width: parent.width
                height: pills.implicitHeight
                visible: shell.slots.modeBinding !== null
                PillModeSegments {
                    id: pills
                    width: parent.width
                    mode: shell.slots.modeBinding ? shell.slots.modeBinding.mode : ""
                    modes: shell.slots.modeBinding ? shell.slots.modeBinding.modes : []
                    shellPalette: ({ "accent": shell.tokens.accent,
                                     "selectedForeground": shell.tokens.onAccent,
                                     "unselectedText": shell.tokens.textPrimary,
                                     "unselectedIcon": shell.tokens.textSecondary,
                                     "barBackground": shell.tokens.surface,
                                     "barBorder": shell.tokens.border })
                    onSelect: mode => shell.slots.modeBinding.change(mode)
                }
            }
            Loader {
                width: parent.width
                sourceComponent: trafficCard
            }
            SlotLoader {
                width: parent.width
                sourceComponent: shell.slots.myPlanCard
            }
            SlotLoader {
                objectName: "auroraNodeCard"
                width: parent.width
                sourceComponent: shell.slots.nodeCard
                settings: ({ "tileLook": false, "inset": false })
            }
        }
    }

    Loader {
        anchors.fill: parent
        anchors.topMargin: shell.slots.topInset
        sourceComponent: shell.wide ? wideLayout : narrowLayout
    }

    Component {
        id: wideLayout
        WideHomeLayout {
            topItems: header
            leftItems: statusPill
            hero: orbBlock
            panelPadding: 16
            bottomInset: shell.slots.bottomInset
            panelContent: Component {
                Column {
                    Loader {
                        width: parent.width
                        sourceComponent: cardList
                    }
                    SlotLoader {
                        width: parent.width
                        sourceComponent: shell.slots.fastestPanel
                        settings: ({ "tall": false, "topInset": 10 })
                    }
                    Item {
                        width: 1
                        height: tun.item ? 10 : 0
                    }
                    SlotLoader {
                        id: tun
                        width: parent.width
                        sourceComponent: shell.slots.tunTile ? tunTile : null
                    }
                }
            }
        }
    }

    Component {
        id: tunTile
        TunTile {
            model: shell.slots.tunTile
            dark: shell.dark
        }
    }

    Component {
        id: narrowLayout
        NarrowHomeLayout {
            headerItems: Component {
                Column {
                    Loader {
                        width: parent.width
                        sourceComponent: header
                    }
                    Loader {
                        width: parent.width
                        sourceComponent: statusPill
                    }
                }
            }
            hero: orbBlock
            bottomInset: shell.slots.bottomInset
            addBottomInset: true
            body: Component {
                Item {
                    implicitHeight: list.height + 10
                    Loader {
                        id: list
                        x: 16
                        width: parent.width - 32
                        sourceComponent: cardList
                    }
                }
            }
        }
    }
}
