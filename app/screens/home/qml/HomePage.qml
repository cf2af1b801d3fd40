import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Vusk.UiKit
import Vusk.Screens.Home
import Vusk.Screens.Nodes
import Vusk.Screens.Settings

// The home page: the header bar (bell, node-line tile, support, TUN panel) over the dashboard
// that the home shell lays out from the page's slots. The dashboard's pieces come from their
// own parts through the component slots below; an empty slot is left out.
Item {
    id: page
    objectName: "homePage"

    // HomePageModel.
    required property QtObject model

    // The status lines tick only while a user can see the page.
    Binding {
        target: page.model.statusBinding
        when: page.model.statusBinding !== null
        property: "onScreen"
        value: page.visible && page.Window.visibility !== Window.Minimized
               && page.Window.visibility !== Window.Hidden
    }

    // The notice banner above the dashboard.
    property Component noticeBanner: null
    // The banner that tells that the proxy chains are not in force.
    property Component chainInactiveBanner: page.model.chainBanner ? chainBannerView : null
    property Component myPlanCard: page.model.myPlanCard ? planCard : null
    // The home screen's own pieces, placed from the model's view-models; a slot given from
    // outside replaces its piece.
    // The recommended apps (shown on the narrow layout only).
    property Component recommendedApps: page.model.recommendedApps ? appsStrip : null
    // The connect button (the glowing look inside the connect flow and the first-connect
    // hint); it is given the section's size through a `size` property when it has one.
    property Component connectButton: page.model.connectButton && page.model.firstConnectHint
                                      ? glowingConnect : null
    property Component exitCountryLine: page.model.exitLine ? exitLine : null
    property Component modeSegments: page.model.modeBinding ? modeSegmentsBar : null
    property Component tunTile: page.model.tunTile ? tunCard : null
    // The header's node-line picker tile; it is given the tile size through `size`. By default
    // the settings' node-line chip over the model's chip view-model.
    property Component nodeLineTile: page.model.nodeLineChip ? nodeLineChip : null
    // The DNS-tools view of the header's TUN panel, made anew on each opening; given by the view
    // that places the page (the view belongs to the tools screens).
    property Component dnsTools: null
    // The node selection card, the fastest-node panel, the quick actions, the current group's
    // node list and the grouped lists' mode tile, for the shells that place them.
    property Component nodeCard: page.model.nodeCard ? nodeCardView : null
    property Component fastestPanel: page.model.fastestPanel ? fastestView : null
    property Component quickActions: page.model.quickActions ? quickActionsView : null
    property Component nodeList: page.model.nodeList ? nodeListView : null
    property Component boardMode: page.model.boardMode && page.model.modeSheet ? boardModeTile : null
    // A home shell given from outside, given `slots`; none: the active skin's registered shell,
    // else every slot in one column.
    property Component homeShell: null
    // The active skin's registered shell (empty: none).
    readonly property url skinShell: (Theme.revision, Theme.skinComponent("homeShell"))
    // The room the main shell's floating bar takes at the bottom: the body stays above it (the
    // background still reaches under the bar).
    property real bottomInset: 0
    // The shell shown paints its own backdrop (under the header and the floating bar).
    property bool shellPaintsBackdrop: false

    readonly property real iconSize: page.model.toolbarIconSizeFor(page.width)
    readonly property real connectSize: page.model.mobileView ? 148 : 176

    function openTunQuickPanel() {
        tunPanel.open();
    }

    // Built anew on a language change: the model's texts follow the catalogue now in force.
    Component.onCompleted: page.model.refreshTexts()

    Binding {
        target: page.model
        property: "shown"
        value: page.visible
    }

    Rectangle {
        anchors.fill: parent
        color: (Theme.revision, Theme.homeBackground(Theme.drawsDark))
    }

    HomeShellSlots {
        id: shellSlots
        headerItems: [
            { "component": page.noticeBanner, "inset": false },
            { "component": page.chainInactiveBanner, "inset": true },
            { "component": page.model.mobileView ? page.recommendedApps : null, "inset": true }
        ]
        myPlanCard: page.myPlanCard
        connectButton: page.connectButton
        status: statusLines
        orbBlock: orbBlock
        controls: [page.modeSegments, page.tunTile]
        // The shells' own looks are drawn from the connect control.
        connectFlow: page.model.connectControl
        firstConnectHint: page.model.firstConnectHint
        statusSource: page.model.statusBinding
        exitLine: page.model.exitLine
        modeBinding: page.model.modeBinding
        modeSegments: page.model.modeSegments
        tunTile: page.model.tunTile
        nodeCard: page.nodeCard
        fastestPanel: page.fastestPanel
        quickActions: page.quickActions
        nodeList: page.nodeList
        boardMode: page.boardMode
        // A shell that paints its own backdrop reaches the page's bottom edge, under the
        // floating bar, and keeps its content above the bar's room.
        bottomInset: page.shellPaintsBackdrop ? page.bottomInset : 0
        topInset: header.height
        windowHeight: page.Window.height > 0 ? page.Window.height : page.height
    }

    Component {
        id: planCard
        MyPlanCard {
            model: page.model.myPlanCard
        }
    }

    Component {
        id: statusLines
        Column {
            HomeStatusLine {
                width: parent.width
                model: page.model
            }
            Loader {
                width: parent.width
                sourceComponent: page.exitCountryLine
            }
        }
    }

    Component {
        id: orbBlock
        HomeConnectSection {
            model: page.model
            exitLineWidth: page.width - 16
            buttonSize: page.connectSize
            connectButton: page.connectButton
        }
    }

    Component {
        id: glowingConnect
        FirstConnectHint {
            id: hintBox
            property real size: 176
            readonly property QtObject flow: page.model.connectButton
            hint: page.model.firstConnectHint
            GlowingButtonLook {
                objectName: "homeGlowingButton"
                size: hintBox.size
                isStarted: hintBox.flow.isStarted
                isTransitioning: hintBox.flow.isTransitioning
                isDisabled: hintBox.flow.isDisabled
                onPressed: hintBox.flow.press()
            }
        }
    }

    // The exit line at 12, smaller (down to 10) where a long hint would not fit on its line.
    Component {
        id: exitLine
        Item {
            implicitHeight: line.implicitHeight
            TextMetrics {
                id: natural
                font.pixelSize: 12
                text: page.model.exitLine.text
            }
            ExitCountryLine {
                id: line
                objectName: "homeExitCountryLine"
                width: parent.width
                model: page.model.exitLine
                color: Theme.textSecondaryColor
                fontSize: Math.max(10, Math.min(12, Math.floor(12 * (parent.width - 4)
                                                                / Math.max(1, natural.advanceWidth))))
            }
        }
    }

    Component {
        id: modeSegmentsBar
        Item {
            implicitHeight: bar.implicitHeight
            HomeModeSegments {
                id: bar
                anchors.horizontalCenter: parent.horizontalCenter
                binding: page.model.modeBinding
                segments: page.model.modeSegments
                tunOn: page.model.tunTile ? page.model.tunTile.on : false
                tunWorking: page.model.tunTile ? page.model.tunTile.working : false
            }
        }
    }

    Component {
        id: boardModeTile
        BoardOutboundMode {
            model: page.model.boardMode
            sheet: page.model.modeSheet
        }
    }

    Component {
        id: nodeLineChip
        NodeLineChip {
            model: page.model.nodeLineChip
            backgroundColor: Theme.drawsDark ? Theme.surfaceVariantColor : Qt.rgba(1, 1, 1, 0.85)
            borderColor: Theme.drawsDark ? Theme.borderColor : "#E3E0F2"
        }
    }
    Component {
        id: nodeCardView
        NodeSelectionCard {
            model: page.model.nodeCard
        }
    }
    Component {
        id: fastestView
        FastestNodePanel {
            model: page.model.fastestPanel
        }
    }
    Component {
        id: quickActionsView
        HomeQuickActions {
            model: page.model.quickActions
        }
    }
    Component {
        id: nodeListView
        GroupNodeList {
            model: page.model.nodeList
            services: page.model.nodeServices
            hasNodeLines: page.model.nodeLineChip ? page.model.nodeLineChip.shown : false
            chosenLine: page.model.nodeLineChip ? page.model.nodeLineChip.choiceName : ""
            onOpenNodeLinePicker: if (page.model.nodeLineChip) page.model.nodeLineChip.open()
        }
    }

    Component {
        id: chainBannerView
        ChainInactiveBanner {
            model: page.model.chainBanner
            margin: 0
        }
    }

    Component {
        id: tunCard
        TunTile {
            model: page.model.tunTile
        }
    }

    Component {
        id: appsStrip
        RecommendedAppsStrip {
            model: page.model.recommendedApps
            visible: page.model.recommendedApps.shown
        }
    }

    Component {
        id: columnShell
        HomeColumnShell {
            slots: shellSlots
        }
    }

    PointerWakeWrapper {
        objectName: "homePointerWake"
        anchors.fill: parent

        Item {
            id: header
            objectName: "homeHeader"
            width: parent.width
            height: 64
            z: 2

            ToolbarTile {
                objectName: "homeNoticeTile"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                icon: page.model.bellFilled ? "notifications" : "notifications_outlined"
                label: page.model.noticeLabel
                iconSize: page.iconSize
                onPressed: page.model.pressNotice()
            }

            Loader {
                objectName: "homeNodeLineTile"
                anchors.centerIn: parent
                active: page.model.nodeLineTileShown && page.nodeLineTile !== null
                sourceComponent: page.nodeLineTile
                onLoaded: {
                    if (item.hasOwnProperty("size"))
                        item.size = Qt.binding(() => page.iconSize + 20);
                }
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 8 + 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                ToolbarTile {
                    objectName: "homeSupportTile"
                    visible: page.model.supportShown
                    icon: "support_agent"
                    label: page.model.supportLabel
                    iconSize: page.iconSize
                    onPressed: page.model.openSupport()
                }
                ToolbarTile {
                    objectName: "homeTunTile"
                    visible: page.model.tunActionShown
                    icon: "vpn_lock_outlined"
                    label: page.model.tunLabel
                    iconSize: page.iconSize
                    onPressed: page.openTunQuickPanel()
                }
            }
        }

        // Rebuilt when the layout turns narrow or wide, and when the skin changes.
        Repeater {
            model: [[page.model.mobileView, page.skinShell.toString()]]
            delegate: Loader {
                id: body
                objectName: "homeBody"
                // A shell that paints its own backdrop reaches under the header bar.
                readonly property bool underHeader: item !== null && item.underHeader === true
                y: underHeader ? 0 : header.height
                width: page.width
                height: Math.max(0, page.height - y - (underHeader ? 0 : page.bottomInset))
                onUnderHeaderChanged: page.shellPaintsBackdrop = underHeader
                Component.onDestruction: page.shellPaintsBackdrop = false
                Component.onCompleted: {
                    if (page.homeShell)
                        sourceComponent = page.homeShell;
                    else if (page.skinShell.toString() !== "")
                        setSource(page.skinShell, { "slots": shellSlots });
                    else
                        sourceComponent = columnShell;
                }
                onLoaded: {
                    if (item.hasOwnProperty("slots") && item.slots !== shellSlots)
                        item.slots = shellSlots;
                }
            }
        }
    }

    HeaderMenuPanel {
        id: tunPanel
        content: page.dnsTools
        heading: page.model.tunLabel
    }
}
