import QtQuick
import QtQuick.Layouts
import Vusk.UiKit
import Vusk.Screens.Home

// The shield skin's home shell, always dark on the shield backdrop. Wide (from 640 × 420): the
// content at most 1040 wide and centred, the orb column on the left (banners, the orb sized to
// its area, the mode bar and the plan card) and the node panel with the current group's node
// list on the right. Narrow: one column at most 480 wide of the orb over the mode bar, the plan
// card and the node card.
Item {
    id: shell
    objectName: "shieldHomeShell"

    required property QtObject slots
    // The backdrop reaches under the page's header bar; the layout keeps below it.
    readonly property bool underHeader: true

    readonly property var tokens: (Theme.revision, HomeShells.palette("shield", true))
    readonly property color accent: tokens.accent
    readonly property color inkOnAccent: tokens.onAccent
    readonly property bool wide: HomeShells.isWide(width, height - slots.topInset
                                                              - slots.bottomInset)
    readonly property real margin: HomeShells.shieldMargin(width)
    readonly property real panelWidth: HomeShells.shieldPanelWidth(width)

    StatusSnapshot {
        id: snapshot
        source: shell.slots.statusSource
    }

    GradientBackdrop {
        anchors.fill: parent
        background: shell.tokens.background
        backgroundAlt: shell.tokens.backgroundAlt
        accent: shell.accent
    }

    // The orb block for a size s: the orb of diameter s + 100 in its hint, then the timer and
    // the speed row.
    Component {
        id: orbBlock
        Column {
            id: block
            property real size: 120
            spacing: 0

            HintedConnect {
                anchors.horizontalCenter: parent.horizontalCenter
                flow: shell.slots.connectFlow
                hint: shell.slots.firstConnectHint
                boxSize: block.size + 100
                lookSize: block.size + 100
                bubbleColor: shell.accent
                textColor: shell.inkOnAccent
                showBubble: flow !== null && !flow.isDisabled && !flow.isTransitioning
                look: Component {
                    ConnectOrb {
                        objectName: "shieldConnectOrb"
                        accent: shell.accent
                    }
                }
            }
            // The session time and the rates change every second: each in a layer of its own,
            // so that a change redraws only itself, not the glass over the page and what it
            // pictures.
            LoopLayer {
                anchors.horizontalCenter: parent.horizontalCenter
                width: sessionTime.implicitWidth
                height: sessionTime.implicitHeight
                Text {
                    id: sessionTime
                    objectName: "shieldSessionTime"
                    text: snapshot.isConnected && snapshot.sessionTime !== "" ? snapshot.sessionTime
                                                                              : " "
                    color: "white"
                    font.pixelSize: 16
                    font.weight: 500
                    font.letterSpacing: 2
                }
            }
            Item {
                width: 1
                height: 6
            }
            LoopLayer {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: snapshot.isConnected && !snapshot.isDirect
                width: speedRow.implicitWidth
                height: speedRow.height
                Row {
                    id: speedRow
                    objectName: "shieldSpeedRow"
                    height: 18
                    spacing: 2
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "arrow_downward_rounded"
                        size: 13
                        color: shell.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: snapshot.downloadSpeed
                        font.pixelSize: 13
                        color: shell.tokens.textSecondary
                    }
                    Item {
                        width: 14
                        height: 1
                    }
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "arrow_upward_rounded"
                        size: 13
                        color: shell.tokens.warning
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: snapshot.uploadSpeed
                        font.pixelSize: 13
                        color: shell.tokens.textSecondary
                    }
                }
            }
            Item {
                width: 1
                height: 22
            }
        }
    }

    Component {
        id: modeBar
        Item {
            implicitHeight: bar.implicitHeight
            visible: shell.slots.modeBinding !== null
            ShieldModeBar {
                id: bar
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                mode: shell.slots.modeBinding ? shell.slots.modeBinding.mode : "rule"
                tunOn: shell.slots.tunTile ? shell.slots.tunTile.on : false
                tunWorking: shell.slots.tunTile ? shell.slots.tunTile.working : false
                segments: shell.slots.modeSegments
                onSelect: mode => shell.slots.modeBinding.change(mode)
            }
        }
    }

    Component {
        id: header
        ShellHeaderItems {
            items: shell.slots.headerItems
        }
    }

    Loader {
        objectName: "homeShellLayout"
        anchors.fill: parent
        anchors.topMargin: shell.slots.topInset
        // The backdrop reaches the window's bottom edge; the layout keeps above the bar there.
        anchors.bottomMargin: shell.slots.bottomInset
        sourceComponent: shell.wide ? wideLayout : narrowLayout
    }

    Component {
        id: wideLayout
        Item {
            id: wideRoot
            objectName: "shieldWide"

            Item {
                id: leftArea
                x: shell.margin
                width: wideRoot.width - 2 * shell.margin - 16 - shell.panelWidth
                height: wideRoot.height - 10 - shell.slots.bottomInset

                Column {
                    id: leftColumn
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(460, parent.width)
                    height: parent.height

                    Loader {
                        id: leftHeader
                        width: parent.width
                        sourceComponent: header
                    }
                    Item {
                        width: 1
                        height: 8
                    }
                    Item {
                        id: orbArea
                        objectName: "shieldOrbArea"
                        readonly property real diameter: HomeShells.shieldOrbDiameter(width, height)
                        width: parent.width
                        height: Math.max(0, parent.height - leftHeader.height - 8 - wideMode.height
                                         - 10 - widePlan.height)
                        Loader {
                            id: orbLoader
                            anchors.centerIn: parent
                            sourceComponent: orbBlock
                            onLoaded: item.size = Qt.binding(() => orbArea.diameter - 100)
                            scale: item && item.implicitHeight > 0
                                   ? Math.min(1, orbArea.height / item.implicitHeight,
                                              orbArea.width / Math.max(1, item.implicitWidth))
                                   : 1
                        }
                    }
                    Loader {
                        id: wideMode
                        objectName: "shieldWideModeBar"
                        x: 10
                        width: parent.width - 20
                        sourceComponent: modeBar
                    }
                    Item {
                        width: 1
                        height: 10
                    }
                    SlotLoader {
                        id: widePlan
                        x: 10
                        width: parent.width - 20
                        sourceComponent: shell.slots.myPlanCard
                    }
                }
            }

            Rectangle {
                objectName: "shieldWideNodePanel"
                x: wideRoot.width - shell.margin - shell.panelWidth
                y: 8
                width: shell.panelWidth
                height: wideRoot.height - 8 - 10 - shell.slots.bottomInset
                radius: 24
                color: Qt.rgba(1, 1, 1, 0.05)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0x1F / 255)
                clip: true
                antialiasing: true

                Item {
                    id: panelHeader
                    x: 20
                    y: 6 + 2
                    width: parent.width - 20 - 8
                    height: Math.max(36, actions.height)
                    Text {
                        objectName: "shieldNodePanelTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - actions.width - 8
                        text: HomeShells.text("nodeSelection")
                        color: "white"
                        font.pixelSize: 15
                        font.weight: 600
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    SlotLoader {
                        id: actions
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: shell.slots.quickActions
                    }
                }
                SlotLoader {
                    objectName: "shieldNodeList"
                    y: panelHeader.y + panelHeader.height
                    width: parent.width
                    height: parent.height - y
                    sourceComponent: shell.slots.nodeList
                    active: shell.slots.nodeList !== null
                    readonly property var glass: HomeShells.translucentPalette("shield", true)
                    settings: ({
                        "compact": true,
                        "showSectionHeaders": false,
                        "accentColor": shell.accent,
                        "inkOnAccent": shell.inkOnAccent,
                        "surfaceColor": glass.surface,
                        "borderColor": glass.border,
                        "textPrimary": glass.textPrimary,
                        "textSecondary": glass.textSecondary,
                        "textTertiary": glass.textTertiary
                    })
                }
                // Without the group's node list the panel names the node in use.
                SlotLoader {
                    objectName: "shieldPanelNodeCard"
                    x: 12
                    y: panelHeader.y + panelHeader.height + 4
                    width: parent.width - 24
                    active: shell.slots.nodeList === null
                    sourceComponent: shell.slots.nodeCard
                    settings: ({ "tileLook": false, "inset": false })
                }
            }
        }
    }

    Component {
        id: narrowLayout
        Item {
            objectName: "shieldNarrow"
            NarrowHomeLayout {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 480)
                height: parent.height
                headerItems: header
                bottomInset: shell.slots.bottomInset
                addBottomInset: true
                hero: Component {
                    Item {
                        id: heroBox
                        property real size: 120
                        implicitHeight: block.implicitHeight
                        Loader {
                            id: block
                            anchors.horizontalCenter: parent.horizontalCenter
                            sourceComponent: orbBlock
                            onLoaded: item.size = Qt.binding(() => heroBox.size)
                        }
                    }
                }
                body: Component {
                    Column {
                        leftPadding: 16
                        rightPadding: 16
                        bottomPadding: 10
                        spacing: 10
                        readonly property real inner: width - 32
                        Loader {
                            width: parent.inner
                            sourceComponent: modeBar
                        }
                        SlotLoader {
                            width: parent.inner
                            sourceComponent: shell.slots.myPlanCard
                        }
                        SlotLoader {
                            objectName: "shieldNodeCard"
                            width: parent.inner
                            sourceComponent: shell.slots.nodeCard
                            settings: ({ "tileLook": false, "inset": false,
                                         "surfaceColor": Qt.rgba(1, 1, 1, 0x12 / 255) })
                        }
                    }
                }
            }
        }
    }
}
