import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Home

// The plain skin's home shell, one scrolling column at every size: an accent band holding the
// status hero, the connect card overlapping the band's lower edge, the banners, a section of
// the node card and the mode tile, and the plan card.
Flickable {
    id: shell
    objectName: "plainHomeShell"

    required property QtObject slots

    readonly property bool dark: Theme.drawsDark
    readonly property var tokens: (Theme.revision, HomeShells.palette("plain", shell.dark))
    readonly property color inkOnAccent: tokens.onAccent
    readonly property color muted: ConnectLooks.at(inkOnAccent, 0.94)
    readonly property real columnWidth: Math.min(width, 560)
    readonly property var headerEntries: (slots.headerItems || []).filter(e => e && e.component)

    contentWidth: width
    contentHeight: column.height
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: KitScrollBar {
        visible: shell.contentHeight > shell.height
    }

    StatusSnapshot {
        id: snapshot
        source: shell.slots.statusSource
    }

    Rectangle {
        parent: shell
        anchors.fill: parent
        z: -1
        color: shell.tokens.background
    }

    Column {
        id: column
        width: shell.width
        bottomPadding: shell.slots.bottomInset + 20

        // The head: the band reaches down to 44 above the card's lower edge.
        Item {
            id: head
            objectName: "plainHead"
            width: parent.width
            height: headColumn.height
            clip: true
            Rectangle {
                objectName: "plainAccentBand"
                width: parent.width
                height: Math.max(0, parent.height - 44)
                color: shell.tokens.accent
            }
            Column {
                id: headColumn
                anchors.horizontalCenter: parent.horizontalCenter
                width: shell.columnWidth

                // The status hero.
                Column {
                    objectName: "plainStatusHero"
                    x: 20
                    width: parent.width - 40
                    topPadding: 8
                    bottomPadding: 16
                    Row {
                        width: parent.width
                        spacing: 10
                        KitIcon {
                            objectName: "plainShieldGlyph"
                            anchors.verticalCenter: parent.verticalCenter
                            icon: snapshot.isConnected && !snapshot.isDirect ? "shield" : "shield_outlined"
                            size: 30
                            color: shell.inkOnAccent
                        }
                        Item {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 40 - exit.width
                            height: word.implicitHeight
                            Text {
                                id: word
                                objectName: "plainStateWord"
                                text: HomeShells.stateWord(snapshot.isConnected, snapshot.isDirect)
                                color: shell.inkOnAccent
                                font.pixelSize: 28
                                font.weight: 600
                                lineHeight: 1.3
                                maximumLineCount: 1
                                transformOrigin: Item.Left
                                scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                            }
                        }
                        ShellExitLine {
                            id: exit
                            anchors.verticalCenter: parent.verticalCenter
                            width: item ? Math.min(132, item.implicitWidth) : 0
                            source: shell.slots.exitLine
                            color: shell.muted
                            fontSize: 12
                        }
                    }
                    Item {
                        width: 1
                        height: 2
                    }
                    Text {
                        objectName: "plainDetailLine"
                        width: parent.width
                        text: HomeShells.detailLine(snapshot.isConnected, snapshot.isDirect,
                                                    snapshot.statusText, snapshot.sessionTime)
                        color: shell.muted
                        font.pixelSize: 14
                        lineHeight: 1.4
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Item {
                        width: 1
                        height: 18
                    }
                    Row {
                        width: parent.width
                        PlainRate {
                            width: parent.width / 2
                            icon: "arrow_upward_rounded"
                            label: HomeShells.text("upload")
                            value: snapshot.uploadSpeed
                            valueColour: shell.inkOnAccent
                            mutedColour: shell.muted
                        }
                        PlainRate {
                            width: parent.width / 2
                            icon: "arrow_downward_rounded"
                            label: HomeShells.text("download")
                            value: snapshot.downloadSpeed
                            valueColour: shell.inkOnAccent
                            mutedColour: shell.muted
                        }
                    }
                }

                // The connect card.
                Item {
                    width: parent.width
                    height: card.height
                    PlainCard {
                        id: card
                        objectName: "plainConnectCard"
                        x: 16
                        width: parent.width - 32
                        padding: 16
                        HintedConnect {
                            width: card.width - 32
                            stretch: true
                            flow: shell.slots.connectFlow
                            hint: shell.slots.firstConnectHint
                            bubbleColor: shell.tokens.accent
                            textColor: shell.tokens.onAccent
                            look: Component {
                                PlainConnectBar {}
                            }
                        }
                    }
                }
            }
        }

        // The banners, only when there is at least one.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: shell.columnWidth
            height: banners.height
            visible: shell.headerEntries.length > 0
            ShellHeaderItems {
                id: banners
                objectName: "plainHeaderItems"
                width: parent.width
                items: shell.slots.headerItems
            }
        }

        Item {
            width: 1
            height: 12
        }

        // The section of the node card and the mode tile.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: shell.columnWidth
            height: section.height
            visible: sectionColumn.height > 0
            Rectangle {
                id: section
                objectName: "plainNodeSection"
                x: 16
                width: parent.width - 32
                height: sectionColumn.height
                radius: (Theme.revision, Theme.radiusLarge)
                color: shell.tokens.surface
                clip: true
                Column {
                    id: sectionColumn
                    width: parent.width
                    SlotLoader {
                        width: parent.width
                        sourceComponent: shell.slots.nodeCard
                        settings: ({ "tileLook": true, "inset": true })
                    }
                    SlotLoader {
                        width: parent.width
                        sourceComponent: shell.slots.boardMode ? shell.slots.boardMode
                                                               : (shell.slots.modeBinding ? modeSegments : null)
                    }
                }
            }
        }

        Item {
            width: 1
            height: 12
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: shell.columnWidth
            height: plan.item ? plan.height : 0
            SlotLoader {
                id: plan
                x: 16
                width: parent.width - 32
                sourceComponent: shell.slots.myPlanCard
            }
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
                binding: shell.slots.modeBinding
                segments: shell.slots.modeSegments
                tunOn: shell.slots.tunTile ? shell.slots.tunTile.on : false
                tunWorking: shell.slots.tunTile ? shell.slots.tunTile.working : false
            }
        }
    }
}
