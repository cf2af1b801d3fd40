import QtQuick
import QtQuick.Window
import Vusk.UiKit as Kit
import Vusk.Screens.Home
import Vusk.Screens.Account

// The root view: the boot splash while the boot sequence runs, then the application view.
Window {
    id: root

    // RootAppState: `ready` turns true once the boot sequence is done.
    required property QtObject bootState
    // The splash's gradient stops (top-left to bottom-right), its foreground colour and glows.
    required property var gradientColors
    required property color foregroundColor
    required property bool showGlow
    // The application view's router (AppRouter) and model (AppViewModel); set once the
    // application state has made them.
    property QtObject router: null
    property QtObject appViewModel: null
    // The window chrome's models (FrameLayerModel, TextLayer); none: the system's frame.
    property QtObject frameModel: null
    property QtObject textModel: null
    // The routed screens' view-models (HomePageModel); none: the route shows a placeholder.
    property QtObject homePageModel: null
    // The sign-in route's page source (SignInPageBinding).
    property QtObject signInPages: null
    // The main shell around the branches (MainShellModel).
    property QtObject mainShellModel: null
    // The account screens' models (AccountViewModels): the payment-waiting layer
    // (PaymentOverlayLayer), the full pages above the routes (ShellPageStack), the plans page
    // (PlansPageModel), the logs route's page (LogsRoutePageModel) and its logs view
    // (LogsPageModel).
    property QtObject paymentLayer: null
    property QtObject shellPages: null
    property QtObject plansPageModel: null
    property QtObject logsRouteModel: null
    property QtObject logsPageModel: null
    // The "/mine" page's model (MinePageState).
    property QtObject minePageModel: null
    // The "/docs" page's model (DocsCentrePageModel).
    property QtObject docsPageModel: null
    // The DNS-tools view's models for the home header's TUN panel (DnsToolsViews).
    property QtObject dnsTools: null
    // The root navigator of the dialogs (RootNavigatorState).
    property QtObject rootNavigator: null

    width: 900
    height: 680
    minimumWidth: 380
    minimumHeight: 400
    visible: true
    title: root.appViewModel ? root.appViewModel.title : "Tolvi"
    color: "#0B1120"

    // The splash goes once the boot is done, and with it its painted gradients' buffers.
    Loader {
        anchors.fill: parent
        active: !root.bootState.ready
        sourceComponent: BootSplashApp {
            gradientColors: root.gradientColors
            foregroundColor: root.foregroundColor
            showGlow: root.showGlow
        }
    }

    // The application view once the boot is done and the router exists; rebuilt from scratch
    // when its key (brightness and brand colour) changes.
    Rectangle {
        objectName: "applicationView"
        anchors.fill: parent
        visible: root.bootState.ready
        color: root.appViewModel && root.appViewModel.isDark ? "#0F172A" : "#F8FAFC"

        // The skinned theme reaches the toolkit's controls of every screen.
        Kit.ThemeScope {
            objectName: "themeScope"
            anchors.fill: parent
            dark: root.appViewModel ? root.appViewModel.isDark : false

            Repeater {
                model: root.bootState.ready && root.router && root.appViewModel
                       ? [root.appViewModel.viewKey] : []
                // Loaded with its router and model as initial properties, so that no binding of
                // the view ever sees them unset.
                delegate: Loader {
                    width: root.width
                    height: root.height
                    Component.onCompleted: setSource("AppView.qml", {
                        router: root.router,
                        viewModel: root.appViewModel,
                        homePageModel: root.homePageModel,
                        signInPages: root.signInPages,
                        mainShellModel: root.mainShellModel,
                        frameModel: root.frameModel,
                        textModel: root.textModel,
                        shellPages: root.shellPages,
                        plansPageModel: root.plansPageModel,
                        logsRouteModel: root.logsRouteModel,
                        logsPageModel: root.logsPageModel,
                        minePageModel: root.minePageModel,
                        docsPageModel: root.docsPageModel,
                        dnsTools: root.dnsTools,
                        dialogs: root.rootNavigator
                    })
                }
            }
        }
    }

    // The payment-waiting overlay, above every route and full page, under the root dialogs.
    Loader {
        objectName: "paymentLayerSlot"
        anchors.fill: parent
        active: root.bootState.ready && root.paymentLayer !== null
        sourceComponent: PaymentWaitingLayer {
            objectName: "paymentWaitingLayer"
            model: root.paymentLayer
        }
    }

    // The top layer: toasts, dialogs and the busy indicator go here.
    Item {
        id: overlaySlot
        objectName: "overlaySlot"
        anchors.fill: parent
    }
}
