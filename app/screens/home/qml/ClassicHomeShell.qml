import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The classic skin's home shell: the stock orb block on a soft vertical gradient under three
// painted accent glows. Wide: the plan card, the node card and the fastest-node panel in the
// card column. Narrow: the mode segments, a gap that grows with the window's height, and the
// plan card beside the node card over the fastest-node panel (above them both when narrow).
Item {
    id: shell
    objectName: "classicHomeShell"

    required property QtObject slots
    // The backdrop reaches under the page's header bar; the layout keeps below it.
    readonly property bool underHeader: true

    readonly property bool dark: Theme.drawsDark
    readonly property real intensity: dark ? 1 : 0.32
    readonly property bool wide: HomeShells.isWide(width, height - slots.topInset
                                                              - slots.bottomInset)
    readonly property real narrowGap: HomeShells.classicGap(slots.windowHeight > 0
                                                            ? slots.windowHeight : height)

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0
                color: shell.dark ? "#0B1120" : "#F4F7FE"
            }
            GradientStop {
                position: 0.5
                color: shell.dark ? "#080C17" : "#EEF2F9"
            }
            GradientStop {
                position: 1
                color: shell.dark ? "#060910" : "#E7EDF9"
            }
        }
    }

    Item {
        objectName: "classicGlows"
        anchors.fill: parent
        clip: true
        enabled: false
        GlowSpot {
            x: -150
            y: -180
            diameter: 560
            colour: Theme.accentColor
            strength: 0.42 * shell.intensity
        }
        GlowSpot {
            x: (parent.width - diameter) / 2
            y: (parent.height - diameter) / 2 * (1 - 0.18)
            diameter: 480
            colour: Theme.accentColor
            strength: 0.26 * shell.intensity
        }
        GlowSpot {
            x: parent.width + 170 - diameter
            y: parent.height + 140 - diameter
            diameter: 600
            colour: Theme.accentSecondaryColor
            strength: 0.42 * shell.intensity
        }
    }

    Component {
        id: header
        ShellHeaderItems {
            items: shell.slots.headerItems
        }
    }

    // The stock orb block for a size, then the exit line.
    Component {
        id: orbColumn
        Column {
            id: column
            property real size: 176
            width: 360
            SlotLoader {
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                sourceComponent: shell.slots.orbBlock
                settings: ({ "buttonSize": column.size })
            }
            Item {
                width: 1
                height: 8
            }
            ShellExitLine {
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                source: shell.slots.exitLine
                color: Theme.textSecondaryColor
                fontSize: 12
            }
            Item {
                width: 1
                height: 14
            }
        }
    }

    Component {
        id: modeSegments
        Item {
            implicitHeight: bar.implicitHeight
            Loader {
                id: bar
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 360)
                active: shell.slots.modeBinding !== null
                sourceComponent: HomeModeSegments {
                    binding: shell.slots.modeBinding
                    segments: shell.slots.modeSegments
                    tunOn: shell.slots.tunTile ? shell.slots.tunTile.on : false
                    tunWorking: shell.slots.tunTile ? shell.slots.tunTile.working : false
                }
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
            hero: orbColumn
            modeView: modeSegments
            panelPadding: 16
            bottomInset: shell.slots.bottomInset
            panelContent: Component {
                Column {
                    spacing: 8
                    SlotLoader {
                        width: parent.width
                        sourceComponent: shell.slots.myPlanCard
                    }
                    SlotLoader {
                        width: parent.width
                        sourceComponent: shell.slots.nodeCard
                        settings: ({ "tileLook": true, "inset": true })
                    }
                    SlotLoader {
                        width: parent.width
                        sourceComponent: shell.slots.fastestPanel
                        settings: ({ "tall": false, "topInset": 8 })
                    }
                }
            }
        }
    }

    Component {
        id: narrowLayout
        NarrowHomeLayout {
            headerItems: header
            hero: orbColumn
            bottomInset: shell.slots.bottomInset
            addBottomInset: true
            body: Component {
                Column {
                    leftPadding: 10
                    rightPadding: 10
                    bottomPadding: 8
                    readonly property real inner: width - 20
                    Loader {
                        width: parent.inner
                        sourceComponent: modeSegments
                    }
                    Item {
                        objectName: "classicNarrowGap"
                        width: 1
                        height: shell.narrowGap
                    }
                    Grid {
                        id: cards
                        width: parent.inner
                        // Under 440 px the two halves are too narrow for the plan's name and
                        // figures: the plan card then takes the whole width above the others.
                        readonly property bool stacked: width < 440
                        columns: stacked ? 1 : 2
                        spacing: 8
                        readonly property real share: width - 8
                        SlotLoader {
                            width: cards.stacked ? cards.width : cards.share * 54 / 100
                            sourceComponent: shell.slots.myPlanCard
                        }
                        Column {
                            width: cards.stacked ? cards.width : cards.share * 46 / 100
                            spacing: 8
                            SlotLoader {
                                width: parent.width
                                sourceComponent: shell.slots.nodeCard
                                settings: ({ "tileLook": true, "inset": true })
                            }
                            SlotLoader {
                                width: parent.width
                                sourceComponent: shell.slots.fastestPanel
                                settings: ({ "tall": true, "topInset": 0 })
                            }
                        }
                    }
                }
            }
        }
    }
}
