import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.Screens.Account
import Vusk.Screens.Home
import Vusk.UiKit
import Vusk.Screens.Support
import Vusk.Screens.Tools

// The application view: the shell's five branches kept alive side by side (only the current
// one shown, each with its own navigator) inside the main shell with its navigation bar, and
// the full pages ("/mine/invite", "/subscription", "/login") on the root navigator above them. The router decides; the stacks follow it. Every
// routed screen sits in its frame slot (the window chrome's layers) and is rebuilt when the
// language changes.
Item {
    id: view
    objectName: "appView"

    // AppRouter: branchIndex, branchNames, pages, location.
    required property QtObject router
    // AppViewModel: isDark, localeText, placeholderLine.
    required property QtObject viewModel
    // The window chrome around each screen: the frame layer's model (FrameLayerModel) and the
    // text layer's (TextLayer). Without a frame model the window has the system's frame and
    // the screens fill it.
    property QtObject frameModel: null
    property QtObject textModel: null
    // The home route's view-model (HomePageModel); none: the route shows a placeholder.
    property QtObject homePageModel: null
    // The sign-in route's page source: newPage(parent) gives a page model per visit; none:
    // the route shows a placeholder.
    property QtObject signInPages: null
    // The main shell's model (MainShellModel); none: the branches fill the view without a bar.
    property QtObject mainShellModel: null
    // The full pages the screens push above the routes (ShellPageStack); none: no such pages.
    property QtObject shellPages: null
    // The "/plans" page's model (PlansPageModel) and the "/logs" page's (LogsRoutePageModel,
    // with LogsPageModel for its logs view); none: the route shows a placeholder.
    property QtObject plansPageModel: null
    property QtObject logsRouteModel: null
    property QtObject logsPageModel: null
    // The "/mine" page's model (MinePageState); none: the route shows a placeholder.
    property QtObject minePageModel: null
    // The "/docs" page's model (DocsCentrePageModel); none: the route shows a placeholder.
    property QtObject docsPageModel: null
    // The DNS-tools view's models (DnsToolsViews), one per opening of the home header's TUN
    // panel; none: the panel shows its heading alone.
    property QtObject dnsTools: null
    // The root navigator (RootNavigatorState): while it shows a dialog, Escape is the dialog's.
    property QtObject dialogs: null
    property real systemTextScale: 1.0
    // The pre-release ribbon (never set in this build).
    property bool preRelease: false

    // No full page covers the branches: what the two page stacks below follow, read from their
    // models so that it holds before the stacks are filled.
    readonly property bool branchesUncovered: view.router.pages.length === 0
                                              && !(view.shellPages && view.shellPages.depth > 0)

    readonly property color pageColour: viewModel.isDark ? "#0F172A" : "#F8FAFC"
    readonly property color inkColour: viewModel.isDark ? "#E2E8F0" : "#0F172A"
    readonly property color mutedColour: viewModel.isDark ? "#94A3B8" : "#64748B"

    // A screen that is not built yet: its route name and one short line.
    component PlaceholderPage: Rectangle {
        id: placeholder
        property string routeName
        objectName: "placeholder_" + routeName
        color: view.pageColour

        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 360)
            spacing: 8
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: placeholder.routeName
                color: view.inkColour
                font.pixelSize: 22
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: view.viewModel.placeholderLine
                color: view.mutedColour
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
    }

    // One routed screen in the app-wide layers, from the outside in: the badge, the window
    // frame and the text layer; the screen is keyed by the language.
    component RoutedScreen: Item {
        id: routed
        property string routeName
        objectName: "frameSlot"

        Component {
            id: screen
            Item {
                id: screenRoot
                Repeater {
                    model: [view.viewModel.localeText]
                    delegate: Loader {
                        width: screenRoot.width
                        height: screenRoot.height
                        sourceComponent: routed.routeName === "home" && view.homePageModel
                                         ? homeScreen
                                         : routed.routeName === "login" && view.signInPages
                                         ? signInScreen
                                         : routed.routeName === "plans" && view.plansPageModel
                                           ? plansScreen
                                           : routed.routeName === "logs" && view.logsRouteModel
                                             ? logsScreen
                                           : routed.routeName === "mine" && view.minePageModel
                                             ? mineScreen
                                             : routed.routeName === "docs" && view.docsPageModel
                                             ? docsScreen
                                             : (["plans", "docs", "mine"].indexOf(routed.routeName) >= 0
                                                ? glassPlaceholderScreen : placeholderScreen)
                    }
                }
            }
        }

        // The plans, docs and user-centre pages sit in the glass page theme wrapper, which
        // changes nothing under a skin without a glass page style.
        Component {
            id: placeholderScreen
            PlaceholderPage {
                routeName: routed.routeName
            }
        }
        Component {
            id: glassPlaceholderScreen
            GlassPageTheme {
                objectName: "glassPageTheme_" + routed.routeName
                PlaceholderPage {
                    anchors.fill: parent
                    routeName: routed.routeName
                }
            }
        }

        Component {
            id: homeScreen
            HomePage {
                model: view.homePageModel
                bottomInset: shellFrame.item ? shellFrame.item.bottomInset : 0
                noticeBanner: Component {
                    NoticeBanner {}
                }
                dnsTools: view.dnsTools ? dnsToolsPanel : null
            }
        }
        // The header panel's DNS-tools view over a model of its own, which goes with it.
        Component {
            id: dnsToolsPanel
            DnsToolsHost {
                views: view.dnsTools
            }
        }

        // A fresh page model for each visit, owned by the view that shows it.
        Component {
            id: signInScreen
            Item {
                id: signInHost
                readonly property QtObject pageModel: view.signInPages.newPage(signInHost)
                SignInPage {
                    anchors.fill: parent
                    model: signInHost.pageModel
                    languagePicker: view.signInPages.languageMenu ? signInLanguage : null
                }
            }
        }
        Component {
            id: signInLanguage
            LanguageMenuButton {
                model: view.signInPages.languageMenu
            }
        }

        Component {
            id: plansScreen
            GlassPageTheme {
                objectName: "glassPageTheme_plans"
                PlansPage {
                    anchors.fill: parent
                    model: view.plansPageModel
                    bottomInset: shellFrame.item ? shellFrame.item.bottomInset : 0
                }
            }
        }

        Component {
            id: mineScreen
            GlassPageTheme {
                objectName: "glassPageTheme_mine"
                MinePage {
                    anchors.fill: parent
                    model: view.minePageModel
                    bottomInset: shellFrame.item ? shellFrame.item.bottomInset : 0
                }
            }
        }

        Component {
            id: docsScreen
            GlassPageTheme {
                objectName: "glassPageTheme_docs"
                DocsCentrePage {
                    anchors.fill: parent
                    model: view.docsPageModel
                    bottomInset: shellFrame.item ? shellFrame.item.bottomInset : 0
                }
            }
        }

        Component {
            id: logsScreen
            LogsRoutePage {
                model: view.logsRouteModel
                logsView: view.logsPageModel ? logsBody : null
            }
        }
        Component {
            id: logsBody
            LogsPage {
                model: view.logsPageModel
            }
        }

        BadgeLayer {
            anchors.fill: parent
            preRelease: view.preRelease

            Loader {
                anchors.fill: parent
                sourceComponent: view.frameModel && view.textModel ? framed : plain
            }
        }

        Component {
            id: plain
            Loader {
                sourceComponent: screen
            }
        }

        Component {
            id: framed
            FrameLayer {
                model: view.frameModel
                dark: view.viewModel.isDark

                TextLayer {
                    anchors.fill: parent
                    model: view.textModel
                    systemTextScale: view.systemTextScale

                    Loader {
                        anchors.fill: parent
                        sourceComponent: screen
                    }
                }
            }
        }
    }

    // The branches, placed into the main shell when there is one. Covered by a full page: kept
    // alive, not drawn. A branch's screen is made the first time the branch shows, then kept.
    Item {
        id: branchArea
        objectName: "branchArea"
        anchors.fill: parent
        visible: pages.depth === 0 && pushed.depth === 0

        StackLayout {
            id: branches
            objectName: "branches"
            anchors.fill: parent
            currentIndex: view.router.branchIndex

            Repeater {
                model: view.router.branchNames
                delegate: StackView {
                    id: branch
                    required property string modelData
                    required property int index
                    readonly property bool shown: view.branchesUncovered
                                                  && branch.index === branches.currentIndex
                    objectName: "branch_" + modelData

                    function makeScreen() {
                        if (branch.shown && branch.depth === 0)
                            branch.push(pageComponent, { routeName: branch.modelData },
                                        StackView.Immediate);
                    }
                    onShownChanged: makeScreen()
                    Component.onCompleted: makeScreen()
                }
            }
        }
    }

    // Made the first time the branches show (not behind the sign-in page), then kept.
    Loader {
        id: shellFrame
        objectName: "mainShellSlot"
        property bool wanted: view.branchesUncovered
        anchors.fill: parent
        active: view.mainShellModel !== null && wanted
        visible: pages.depth === 0 && pushed.depth === 0
        // Once wanted, always: the binding goes.
        function latch() {
            if (wanted)
                wanted = true;
        }
        onWantedChanged: latch()
        Component.onCompleted: latch()
        sourceComponent: MainShell {
            model: view.mainShellModel
            body: branchArea
            textScale: view.systemTextScale
        }
    }

    // Every page of the two stacks below lies on the skin's backdrop where the skin has one;
    // the main shell paints its own frame.
    BackdropStackView {
        id: pages
        objectName: "pages"
        anchors.fill: parent
        visible: depth > 0 && pushed.depth === 0

        Component {
            id: pageComponent
            RoutedScreen {}
        }

        // Brings the stack in line with the router's pages: the common bottom stays, the rest
        // is replaced.
        function sync() {
            const want = view.router.pages;
            let keep = 0;
            while (keep < depth && keep < want.length && pageOf(get(keep)).routeName === want[keep])
                ++keep;
            if (depth > keep) {
                if (keep === 0)
                    clear(StackView.Immediate);
                else
                    pop(get(keep - 1), StackView.Immediate);
            }
            for (let i = keep; i < want.length; ++i)
                pushPage(pageComponent, { routeName: want[i] }, StackView.Immediate);
        }

        Component.onCompleted: sync()

        Connections {
            target: view.router
            function onChanged() {
                pages.sync();
            }
        }
    }

    // The pages pushed with a model of their own (the plan purchase page, ...), above every
    // route, below the window's title bar (the window chrome of the routed screens); the back
    // button and the Escape key close the top one.
    Item {
        id: pushedArea
        objectName: "pushedArea"
        anchors.fill: parent
        visible: pushed.depth > 0

        Loader {
            anchors.fill: parent
            active: view.frameModel !== null && view.textModel !== null
            sourceComponent: FrameLayer {
                model: view.frameModel
                dark: view.viewModel.isDark

                TextLayer {
                    anchors.fill: parent
                    model: view.textModel
                    systemTextScale: view.systemTextScale

                    Item {
                        id: pushedSlot
                        anchors.fill: parent
                        Component.onCompleted: pushed.parent = pushedSlot
                        Component.onDestruction: pushed.parent = pushedArea
                    }
                }
            }
        }

        BackdropStackView {
            id: pushed
            objectName: "pushedPages"
            anchors.fill: parent
            visible: depth > 0

            // The stack follows the page stack's entries: the common bottom stays, the rest is
            // replaced.
            function sync() {
                const stack = view.shellPages;
                const want = stack ? stack.depth : 0;
                let keep = 0;
                while (keep < depth && keep < want && pageOf(get(keep)).model === stack.modelAt(keep))
                    ++keep;
                if (depth > keep) {
                    const leaving = [];
                    for (let j = keep; j < depth; ++j)
                        leaving.push(get(j));
                    if (keep === 0)
                        clear(StackView.Immediate);
                    else
                        pop(get(keep - 1), StackView.Immediate);
                    // The pages are this view's: they go before their models do.
                    for (const entry of leaving) {
                        const page = pageOf(entry);
                        page.destroy();
                        if (entry !== page)
                            entry.destroy();
                    }
                }
                for (let i = keep; i < want; ++i) {
                    // Made with its model, so that no binding of the page ever sees it unset.
                    const component = Qt.createComponent(stack.viewAt(i));
                    const page = component.createObject(pushed, { model: stack.modelAt(i) });
                    if (!page) {
                        console.warn("pushed page not made:", stack.viewAt(i), component.errorString());
                        continue;
                    }
                    if (page.hasOwnProperty("backShown"))
                        page.backShown = true;
                    if (page.backRequested)
                        page.backRequested.connect(() => view.shellPages.handleBack());
                    pushItem(page, StackView.Immediate);
                }
            }

            Component.onCompleted: sync()

            Shortcut {
                sequence: StandardKey.Cancel
                enabled: pushed.depth > 0 && !(view.dialogs && view.dialogs.open)
                onActivated: view.shellPages.handleBack()
            }

            Connections {
                target: view.shellPages
                function onChanged() { pushed.sync(); }
            }
        }
    }
}
