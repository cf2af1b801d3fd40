import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The orb skin's home shell on a navy (light: pale blue to white) gradient: the rates row, the
// gradient power button over the status and detail lines, and the node card over the plan
// card; the wide layout adds the fastest-node panel.
Item {
    id: shell
    objectName: "orbHomeShell"

    required property QtObject slots
    // The backdrop reaches under the page's header bar; the layout keeps below it.
    readonly property bool underHeader: true

    readonly property bool dark: Theme.drawsDark
    readonly property color fg: dark ? "white" : "#1B2140"
    readonly property color muted: ConnectLooks.at(fg, 0.7)
    readonly property color brand: (Theme.revision, HomeShells.brandColour())
    readonly property bool wide: HomeShells.isWide(width, height - slots.topInset
                                                              - slots.bottomInset)

    StatusSnapshot {
        id: snapshot
        source: shell.slots.statusSource
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0
                color: shell.dark ? "#1C2347" : "#EAF1FF"
            }
            GradientStop {
                position: 1
                color: shell.dark ? "#0B1024" : "#FFFFFF"
            }
        }
    }

    Component {
        id: header
        ShellHeaderItems {
            items: shell.slots.headerItems
        }
    }

    Component {
        id: speedsRow
        Item {
            objectName: "orbSpeedsRow"
            implicitHeight: up.implicitHeight + 10
            OrbRate {
                id: up
                x: 24
                y: 10
                width: (parent.width - 48) / 2
                label: HomeShells.text("upload")
                value: snapshot.uploadSpeed
                labelColour: shell.muted
                valueColour: shell.fg
            }
            OrbRate {
                x: parent.width / 2
                y: 10
                width: (parent.width - 48) / 2
                alignEnd: true
                label: HomeShells.text("download")
                value: snapshot.downloadSpeed
                labelColour: shell.muted
                valueColour: shell.fg
            }
        }
    }

    Component {
        id: statusBlock
        Column {
            id: status
            width: 320
            readonly property color wordColour: snapshot.isDirect ? (shell.dark ? "#F0A63A" : "#9A5B00")
                                                : snapshot.isConnected ? (shell.dark ? "#22D3A6" : "#0A7D62")
                                                : shell.muted
            Item {
                width: parent.width
                height: statusLine.implicitHeight
                Row {
                    id: statusLine
                    objectName: "orbStatusLine"
                    anchors.horizontalCenter: parent.horizontalCenter
                    scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                    Text {
                        text: HomeShells.text("status") + ":  "
                        color: shell.fg
                        font.pixelSize: 18
                        font.weight: 600
                    }
                    Text {
                        objectName: "orbStateWord"
                        text: HomeShells.stateWord(snapshot.isConnected, snapshot.isDirect)
                        color: status.wordColour
                        font.pixelSize: 18
                        font.weight: 600
                    }
                }
            }
            Item {
                width: 1
                height: 4
            }
            Text {
                objectName: "orbDetailLine"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: HomeShells.detailLine(snapshot.isConnected, snapshot.isDirect,
                                            snapshot.statusText, snapshot.sessionTime)
                color: shell.muted
                font.pixelSize: 13
                font.letterSpacing: 0.5
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item {
                width: 1
                height: 4
            }
            ShellExitLine {
                width: parent.width
                source: shell.slots.exitLine
                color: shell.muted
                fontSize: 12
            }
        }
    }

    Component {
        id: orbBlock
        Column {
            id: block
            property real size: 160
            HintedConnect {
                anchors.horizontalCenter: parent.horizontalCenter
                flow: shell.slots.connectFlow
                hint: shell.slots.firstConnectHint
                boxSize: block.size
                bubbleColor: shell.brand
                textColor: HomeShells.foregroundFor(shell.brand)
                look: Component {
                    GradientPowerButton {
                        objectName: "orbPowerButton"
                        dark: shell.dark
                    }
                }
            }
            Item {
                width: 1
                height: 18
            }
            Loader {
                anchors.horizontalCenter: parent.horizontalCenter
                sourceComponent: statusBlock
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

    Component {
        id: cards
        Column {
            spacing: 10
            SlotLoader {
                width: parent.width
                sourceComponent: shell.slots.nodeCard
                settings: ({ "tileLook": true, "inset": true })
            }
            SlotLoader {
                width: parent.width
                sourceComponent: shell.slots.myPlanCard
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
            leftItems: speedsRow
            hero: orbBlock
            modeView: modeSegments
            panelPadding: 16
            bottomInset: shell.slots.bottomInset
            panelContent: Component {
                Column {
                    Loader {
                        width: parent.width
                        sourceComponent: cards
                    }
                    SlotLoader {
                        width: parent.width
                        sourceComponent: shell.slots.fastestPanel
                        settings: ({ "tall": false, "topInset": 10 })
                    }
                }
            }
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
                        sourceComponent: speedsRow
                    }
                }
            }
            hero: orbBlock
            bottomInset: shell.slots.bottomInset
            addBottomInset: true
            body: Component {
                Column {
                    leftPadding: 16
                    rightPadding: 16
                    bottomPadding: 10
                    spacing: 10
                    readonly property real inner: width - 32
                    Loader {
                        width: parent.inner
                        sourceComponent: modeSegments
                    }
                    Loader {
                        width: parent.inner
                        sourceComponent: cards
                    }
                }
            }
        }
    }
}
