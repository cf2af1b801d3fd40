import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The brand skin's home shell on the brand gradient: the tinted banners, the brand connect
// button over its status block, and a light sheet (wide: a card column rounded on its left) of
// the mode segments, the speeds row, the node card and the plan card.
Item {
    id: shell
    objectName: "brandHomeShell"

    required property QtObject slots
    // The backdrop reaches under the page's header bar; the layout keeps below it.
    readonly property bool underHeader: true

    readonly property bool dark: Theme.drawsDark
    readonly property color fg: dark ? "white" : "#1B2140"
    readonly property color gradientInk: (Theme.revision, HomeShells.gradientText(shell.dark))
    readonly property color brandInk: (Theme.revision, HomeShells.brandInk())
    readonly property var gradient: (Theme.revision, HomeShells.brandGradient(shell.dark))
    readonly property color sheetColour: dark ? "#141A2E" : "white"
    // The state word's chip while not connected: the ink's faint tint where the word reads on it
    // all down the gradient, else (a light ink on a light end) the deep brand ink, as faint as it
    // may be for the word to read.
    readonly property color idleChip: {
        const faint = ConnectLooks.at(shell.gradientInk, 0.22);
        const reads = fill => shell.gradient.every(
            end => Theme.contrastRatio(shell.gradientInk, Qt.tint(end, fill)) >= 4.6);
        if (reads(faint) || Theme.contrastRatio(shell.gradientInk, "white") >= 4.5)
            return faint;
        for (let a = 0.3; a < 1; a += 0.05) {
            const deep = ConnectLooks.at(shell.brandInk, a);
            if (reads(deep))
                return deep;
        }
        return shell.brandInk;
    }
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
                color: shell.gradient[0]
            }
            GradientStop {
                position: 1
                color: shell.gradient[1]
            }
        }
    }

    Component {
        id: header
        ShellHeaderItems {
            items: shell.slots.headerItems
            tinted: true
            tint: ConnectLooks.at(shell.gradientInk, 0.9)
        }
    }

    Component {
        id: statusBlock
        Column {
            spacing: 0
            Rectangle {
                objectName: "brandStatusPill"
                anchors.horizontalCenter: parent.horizontalCenter
                width: word.implicitWidth + 28
                height: word.implicitHeight + 10
                radius: 20
                color: snapshot.isConnected ? Qt.rgba(1, 1, 1, 0.95) : shell.idleChip
                Text {
                    id: word
                    anchors.centerIn: parent
                    text: HomeShells.stateWord(snapshot.isConnected, snapshot.isDirect)
                    font.pixelSize: 13
                    font.weight: 700
                    color: snapshot.isConnected ? shell.brandInk : shell.gradientInk
                }
            }
            Item {
                width: 1
                height: 8
            }
            Text {
                objectName: "brandSessionTime"
                anchors.horizontalCenter: parent.horizontalCenter
                text: snapshot.isConnected && snapshot.sessionTime !== "" ? snapshot.sessionTime : " "
                color: shell.gradientInk
                font.pixelSize: 30
                font.weight: 300
                font.letterSpacing: 2
            }
            Item {
                width: 1
                height: 4
            }
            ShellExitLine {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 300)
                source: shell.slots.exitLine
                color: ConnectLooks.at(shell.gradientInk, 0.85)
                fontSize: 13
            }
            Item {
                width: 1
                height: 8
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
                bubbleColor: "white"
                textColor: shell.brandInk
                look: Component {
                    BrandConnectButton {}
                }
            }
            Item {
                width: 1
                height: 16
            }
            Loader {
                anchors.horizontalCenter: parent.horizontalCenter
                sourceComponent: statusBlock
            }
        }
    }

    Component {
        id: speedsRow
        Row {
            objectName: "brandSpeedsRow"
            readonly property real half: width / 2
            BrandSpeedItem {
                width: parent.half
                icon: "arrow_downward_rounded"
                colour: Theme.accentColor
                label: HomeShells.text("download")
                value: snapshot.downloadSpeed
                textColour: shell.fg
            }
            BrandSpeedItem {
                width: parent.half
                icon: "arrow_upward_rounded"
                colour: (Theme.revision, HomeShells.secondAccent())
                label: HomeShells.text("upload")
                value: snapshot.uploadSpeed
                textColour: shell.fg
            }
        }
    }

    Component {
        id: cards
        Column {
            spacing: 0
            Loader {
                width: parent.width
                sourceComponent: speedsRow
            }
            Item {
                width: 1
                height: 12
            }
            SlotLoader {
                width: parent.width
                sourceComponent: shell.slots.nodeCard
                settings: ({ "tileLook": true, "inset": true })
            }
            Item {
                width: 1
                height: 10
            }
            SlotLoader {
                width: parent.width
                sourceComponent: shell.slots.myPlanCard
            }
        }
    }

    Component {
        id: modeSegments
        Item {
            implicitHeight: bar.implicitHeight
            visible: shell.slots.modeBinding !== null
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
            leftItems: header
            hero: orbBlock
            modeView: modeSegments
            panelPadding: 18
            bottomInset: shell.slots.bottomInset
            panelDecoration: Component {
                Item {
                    ShadowBox {
                        anchors.fill: parent
                        topLeftRadius: 28
                        bottomLeftRadius: 28
                        topRightRadius: 0
                        bottomRightRadius: 0
                        color: Qt.rgba(0, 0, 0, 0.12)
                        offsetY: -4
                        blur: 24
                    }
                    Rectangle {
                        objectName: "brandCardColumn"
                        anchors.fill: parent
                        radius: 28
                        color: shell.sheetColour
                    }
                    Rectangle {
                        anchors.right: parent.right
                        width: 28
                        height: parent.height
                        color: shell.sheetColour
                    }
                }
            }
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
            headerItems: header
            hero: orbBlock
            addBottomInset: false
            bottomInset: shell.slots.bottomInset
            body: Component {
                Item {
                    implicitHeight: sheetColumn.height + 10 + shell.slots.bottomInset + 12
                    ShadowBox {
                        anchors.fill: sheet
                        topLeftRadius: 28
                        topRightRadius: 28
                        bottomLeftRadius: 0
                        bottomRightRadius: 0
                        color: Qt.rgba(0, 0, 0, 0.12)
                        offsetY: -4
                        blur: 24
                    }
                    Rectangle {
                        id: sheet
                        objectName: "brandSheet"
                        anchors.fill: parent
                        radius: 28
                        color: shell.sheetColour
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 28
                            color: shell.sheetColour
                        }
                    }
                    Column {
                        id: sheetColumn
                        x: 16
                        y: 10
                        width: parent.width - 32
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 36
                            height: 4
                            radius: 2
                            color: ConnectLooks.at(shell.fg, 0.15)
                        }
                        Item {
                            width: 1
                            height: 12
                        }
                        Loader {
                            width: parent.width
                            sourceComponent: modeSegments
                        }
                        Item {
                            width: 1
                            height: 12
                        }
                        Loader {
                            width: parent.width
                            sourceComponent: cards
                        }
                    }
                }
            }
        }
    }
}
