#include "shell/boot/application_assembly.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <stdexcept>

#include "core/app_controller.h"
#include "core/controller_actions.h"
#include "core/controller_lifecycle.h"
#include "shell/boot/crash_reporting.h"
#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/started_task.h"
#include "foundation/uncaught_errors.h"
#include "foundation/user_messages.h"
#include "foundation/window_control.h"
#include "panel/board_config.h"
#include "panel/connectivity_source.h"
#include "panel/single_instance_lock.h"
#include "panel_api/account/account_action_error.h"
#include "panel_api/account/account_refresh.h"
#include "panel_api/account/session_end.h"
#include "panel_api/account/sign_in.h"
#include "platform/method_channel.h"
#include "screens/account/payment/payment_waiting_overlay.h"
#include "screens/account/plans/plans_page.h"
#include "screens/home/small/logs_route_page.h"
#include "screens/settings/network/node_line_picker.h"
#include "screens/support/docs/docs_centre_page.h"
#include "screens/tools/diagnostics/connectivity_probe.h"
#include "screens/tools/diagnostics/log_files.h"
#include "screens/tools/dns/dns_query_page.h"
#include "screens/tools/logs/logs_page.h"
#include "settings_actions/settings_actions.h"
#include "settings_actions/window_listener.h"
#include "shell/boot/root_view.h"
#include "shell/composition/refresh_on_visible_binding.h"
#include "shell/composition/account_pages_binding.h"
#include "shell/composition/mine_page_binding.h"
#include "shell/composition/invite_page_binding.h"
#include "shell/composition/app_composition.h"
#include "shell/composition/commerce_binding.h"
#include "shell/composition/controller_graph.h"
#include "shell/composition/guard_block_dialog.h"
#include "shell/composition/diagnostics_binding.h"
#include "shell/composition/docs_pages_binding.h"
#include "shell/composition/subscription_page_binding.h"
#include "shell/composition/home_page_binding.h"
#include "shell/composition/lifecycle_hooks.h"
#include "shell/composition/main_shell_binding.h"
#include "shell/composition/node_cards_binding.h"
#include "shell/composition/node_chains_binding.h"
#include "shell/composition/notice_binding.h"
#include "shell/composition/root_listeners_binding.h"
#include "panel_api/account/credentials.h"
#include "subscription/profile_files.h"
#include "panel_api/account/password_change.h"
#include "screens/support/chat/webview_runtime.h"
#include "shell/composition/account_entry_binding.h"
#include "shell/composition/root_overlays.h"
#include "shell/composition/settings_hooks.h"
#include "shell/composition/settings_page_binding.h"
#include "shell/composition/shell_wiring.h"
#include "shell/composition/sign_in_page_binding.h"
#include "shell/composition/support_chat_binding.h"
#include "ui_kit/views/load_failed_view.h"
#include "foundation/window_manager_channel.h"
#include "shell/frame/compact_window.h"
#include "shell/frame/frame_layer_model.h"
#include "shell/frame/text_layer.h"
#include "shell/power/power_events.h"
#include "shell/router/app_links.h"
#include "shell/router/app_router.h"
#include "shell/tray/tray_icon.h"
#include "shell/tray/tray_manager.h"
#include "shell/update/update_settings_hooks.h"
#include "shell/view/app_view.h"
#include "shell/view/shell_pages.h"
#include "state/global_app_state.h"

namespace vusk::shell {

class NoTrayPlatform final : public TrayPlatform {
 public:
  bool systemTrayAvailable() const override { return false; }
  std::unique_ptr<TrayIcon> createTrayIcon() override { return nullptr; }
};

// The frame's close button and Ctrl+W take the window listener's road (quit, or hide to the
// tray).
class ApplicationAssembly::CloseHandler final : public WindowCloseHandler {
 public:
  explicit CloseHandler(WindowListener& listener) : listener_(listener) {}
  QCoro::Task<void> handleWindowClose() override { return listener_.handleWindowClose(); }
  QCoro::Task<void> closeToBackground() override { return listener_.closeToBackground(); }

 private:
  WindowListener& listener_;
};

namespace {

std::unique_ptr<ApplicationAssembly>& assemblySlot() {
  static std::unique_ptr<ApplicationAssembly> slot;
  return slot;
}

TrayPlatform*& desktopTraySlot() {
  static TrayPlatform* slot = nullptr;
  return slot;
}

screens::tools::FileSaveDialog*& desktopSaveDialogSlot() {
  static screens::tools::FileSaveDialog* slot = nullptr;
  return slot;
}

std::optional<std::vector<ExitIpService>>& desktopExitIpSourcesSlot() {
  static std::optional<std::vector<ExitIpService>> slot;
  return slot;
}

std::optional<std::vector<NetworkInterfaceInfo>>& desktopNetworkAdaptersSlot() {
  static std::optional<std::vector<NetworkInterfaceInfo>> slot;
  return slot;
}

std::optional<bool>& desktopNetworkReachabilitySlot() {
  static std::optional<bool> slot;
  return slot;
}

platform::MethodChannelHub& channelsOf(const ApplicationAssemblyParts& parts) {
  return parts.channels ? *parts.channels : platform::methodChannels();
}

// One window event; a failure is its own log line (nobody waits for it).
QCoro::Task<void> runWindowEvent(WindowListener& listener, QString name) {
  try {
    QCoro::Task<void> handling = listener.onWindowEvent(name);
    co_await std::move(handling);
  } catch (...) {
    appLog(QStringLiteral("[window] 窗口事件 ") + name + QStringLiteral(" 处理失败: ") +
           exceptionText(std::current_exception()));
  }
}

}  // namespace

ApplicationAssembly::ApplicationAssembly(ApplicationAssemblyParts parts) : parts_(parts) {
  RootView& view = parts_.view;
  if (!view.root() || !view.window())
    throw std::invalid_argument("ApplicationAssembly: the root view is not loaded");
  state::Container& container = view.container();
  noTray_ = std::make_unique<NoTrayPlatform>();
  TrayPlatform& tray = parts_.tray ? *parts_.tray : *noTray_;

  AppCompositionParts composed{
      .clock = parts_.clock,
      .container = container,
      .prefs = parts_.prefs,
      .credentials = parts_.credentials,
      .appDataDir = parts_.appDataDir,
      .coreExecutable = parts_.coreExecutable,
      .trayPlatform = tray,
      .assetFolder = parts_.assetFolder,
  };
  composed.helper = parts_.helper;
  composed.initialization = parts_.initialization;
  if (parts_.networkAdapters)
    composed.lifecycleHooks.interfaces = [adapters = *parts_.networkAdapters] { return adapters; };
  composed.networkReachable = parts_.networkReachable;
  // The builder's QUIC outcome, kept for the settings page once the wiring is in place.
  composed.publishRulesSummary = [this](QuicEffective status) {
    if (wiring_) wiring_->quicStatus().publish(status);
  };
  composition_ = std::make_unique<AppComposition>(std::move(composed));
  AppController& controller = composition_->controller();
  ControllerLifecycle& lifecycle = composition_->graph().lifecycle();
  // The bundle's self-check and core snapshot come from this process's controller graph.
  screens::tools::DiagnosticSources checks;
  ControllerGraph* graph = &composition_->graph();
  checks.runSelfCheck = [graph] { return graph->selfCheck().runConnectionSelfCheck(); };
  checks.fetchCoreDiag = [graph] { return screens::tools::fetchCoreDiag(graph->handler()); };
  diagnostics_ = std::make_unique<DiagnosticBundleBinding>(parts_.clock, container,
                                                           parts_.saveDialog, std::move(checks));

  // The lifecycle's issue tags go to the crash reports the boot started, when it started any.
  CrashReportClient* crashReports = crashReportClient();
  wiring_ = std::make_unique<ShellWiring>(
      ShellWiringParts{parts_.clock, *view.root(), parts_.windows, parts_.prefs, container,
                       controller, lifecycle, diagnostics_->exporter(), parts_.appDataDir,
                       crashReports != nullptr ? &crashReports->scope() : nullptr});
  // The account pages' connection failures open the network error dialog with its log export.
  RootOverlays& overlays = wiring_->overlays();
  overlays.navigator().setDialogView(screens::tools::kNetworkErrorDialogKind,
                                     networkErrorDialogUrl());
  bindNodeChainDialogs(overlays.navigator());
  screens::settings::registerNodeLinePickerView(overlays.navigator());
  panel_api::setAccountErrorDialogOpener(networkErrorDialogOpener(diagnostics_->exporter()));
  // The notice pop-up for its three openers, the banner's notices and the notice pictures.
  notices_ = std::make_unique<NoticeBinding>(
      NoticeBindingParts{container, parts_.clock, overlays.navigator(), GlobalNavigator::instance(),
                         composition_->imageInboundProxyUrl()});

  hooks_ = std::make_unique<SettingsActionHooks>();
  wiring_->bindSettingsHooks(*hooks_);
  update::installUpdateHooks(*hooks_, container);
  settings_ = std::make_unique<SettingsActions>(container, parts_.prefs, parts_.clock, controller,
                                                controller.coreSource(), *hooks_);
  // The account's and the session's long-lived listeners; they start with the view.
  TrayManager* trayManager = &composition_->tray();
  RootView* shown = &view;
  listeners_ = std::make_unique<RootListenersBinding>(RootListenersBindingParts{
      .clock = parts_.clock,
      .debouncer = composition_->graph().debouncer(),
      .container = container,
      .frames = wiring_->frames(),
      .network = composition_->graph().network(),
      .guard = composition_->guard(),
      .refresher = composition_->accountRefresh(),
      .sessionEnd = composition_->sessionEnd(),
      .latency = controller.latency(),
      .exitIpSources = parts_.exitIpSources,
      .showTraffic =
          [trayManager](const std::optional<TrafficSample>& sample) {
            updateTrayState(sample, trayManager->updateHooks());
          },
      .routeTo =
          [this](const QString& location) {
            if (composition_->initResult() && composition_->initResult()->router)
              composition_->initResult()->router->go(location);
          },
      .darkMode = [this] { return viewModel_ && viewModel_->isDark(); },
      .mounted = [shown] { return shown->root() != nullptr; },
  });

  nodeCards_ = std::make_unique<NodeCardsBinding>(
      NodeCardsBindingParts{parts_.clock, container, controller, composition_->favorites(),
                            overlays.navigator(), hooks_->ensureDataDirPrivate});
  AppComposition* built = composition_.get();
  accountPages_ = std::make_unique<AccountPagesBinding>(AccountPagesBindingParts{
      .clock = parts_.clock,
      .container = container,
      .dialogs = overlays.navigator(),
      .global = globalAppState(),
      .router = [built]() -> AppRouter* {
        return built->initResult() ? built->initResult()->router : nullptr;
      },
      .probe = &composition_->connectivityProbe(),
      .exporter = &diagnostics_->exporter(),
  });
  AccountPagesBinding* accountPages = accountPages_.get();
  passwordReSignIn_ =
      std::make_unique<panel_api::SignInPasswordReSignIn>(composition_->accountSignIn());
  minePage_ = std::make_unique<MinePageBinding>(MinePageBindingParts{
      .clock = parts_.clock,
      .container = container,
      .accountPages = *accountPages_,
      .dialogs = overlays.navigator(),
      .router = [built]() -> AppRouter* {
        return built->initResult() ? built->initResult()->router : nullptr;
      },
      .sessionEnd = &composition_->sessionEnd(),
      .serverNow = [built] { return built->guard().serverAdjustedNow(); },
      .sdkProvider = &composition_->sdkProvider(),
      .probe = &composition_->connectivityProbe(),
      // The settings binding is built further down; the rows run long after.
      .openSettings =
          [this] {
            if (settingsPage_) settingsPage_->openSettingsPage();
          },
      .openToolPage =
          [this](const QString& page, const QString& title) {
            if (settingsPage_) settingsPage_->openToolPage(page, title);
          },
      .reSignIn = passwordReSignIn_.get(),
      .credentials = [this]() -> panel_api::SavedCredentials* {
        return signInPage_ ? &signInPage_->credentials() : nullptr;
      },
      // The docs binding is built just below; the row runs long after.
      .openDocsCentre =
          [this] {
            if (docsPages_) docsPages_->openCentrePage();
          },
      // So is the invite binding.
      .openInvite =
          [this] {
            if (invitePages_) invitePages_->openInvitePage();
          },
  });
  // The "/docs" branch's page; its articles go on the account pages' stack of full pages.
  docsPages_ = std::make_unique<DocsPagesBinding>(DocsPagesBindingParts{
      .clock = parts_.clock,
      .container = container,
      .pages = accountPages_->pages(),
      .probe = &composition_->connectivityProbe(),
      // Without the web-view runtime the articles take the styled fallback.
      .isWebViewInstalled = [] { return screens::support::isWebView2Installed(); },
  });
  // The support chat before the pages that offer it: its panel on the root navigator.
  supportChat_ =
      std::make_unique<SupportChatBinding>(parts_.clock, container, overlays.navigator());
  ui::setSupportChat(&supportChat_->desk());
  invitePages_ = std::make_unique<InvitePageBinding>(InvitePageBindingParts{
      .clock = parts_.clock,
      .container = container,
      .dialogs = overlays.navigator(),
      .pages = accountPages_->pages(),
      .probe = &composition_->connectivityProbe(),
  });
  subscriptionPages_ = std::make_unique<SubscriptionPageBinding>(SubscriptionPageBindingParts{
      .container = container,
      .pages = accountPages_->pages(),
  });
  // The plan guard's renew opens the purchase page the way the plan card's does.
  guardRenew_ = std::make_unique<RoutedPlanPurchase>(
      [built](const QString& location) {
        if (built->initResult() && built->initResult()->router)
          built->initResult()->router->go(location);
      },
      [accountPages](const DomainPlan& plan, const std::optional<QString>& period) {
        accountPages->openPlanPurchase(plan, period);
      });
  composition_->guardDialog().setPurchase(guardRenew_.get());
  homePage_ = std::make_unique<HomePageBinding>(HomePageBindingParts{
      .clock = parts_.clock,
      .container = container,
      .frames = wiring_->frames(),
      .prefs = parts_.prefs,
      .debouncer = composition_->graph().debouncer(),
      .controller = controller,
      .guard = composition_->guard(),
      .config = board::boardConfigInstance(),
      .nodeLine = settings_->nodeLineHolder(),
      .settings = settings_.get(),
      .checkIp = &listeners_->checkIp(),
      .images = notices_->imageFetcher(),
      .refresher = &composition_->accountRefresh(),
      .routeTo =
          [this](const QString& location) {
            if (composition_->initResult() && composition_->initResult()->router)
              composition_->initResult()->router->go(location);
          },
      .favorites = &composition_->favorites(),
      .openPurchase =
          [accountPages](const DomainPlan& plan, const std::optional<QString>& period) {
            accountPages->openPlanPurchase(plan, period);
          },
      .nodeServices = &nodeCards_->services(),
      .pages = &accountPages_->pages(),
      .imports = &composition_->importNotifier(),
      .ensureDataDirPrivate = hooks_->ensureDataDirPrivate,
      // The settings binding is built further down; the action runs long after.
      .openProxyChain =
          [this] {
            if (settingsPage_)
              settingsPage_->openToolPage(QStringLiteral("proxyChain"),
                                          userMessage("proxyChain", "Proxy Chain"));
          },
  });

  // The "/login" route's page, a fresh model on every visit.
  signInPage_ = std::make_unique<SignInPageBinding>(SignInPageBindingParts{
      .clock = parts_.clock,
      .container = container,
      .frames = wiring_->frames(),
      .prefs = parts_.prefs,
      .initialization = composition_->initialization(),
      .provider = composition_->sdkProvider(),
      .login = composition_->accountSignIn(),
      .secureStore = parts_.credentials,
      .probe = composition_->connectivityProbe(),
      .config = board::boardConfigInstance(),
  });
  // Its registration, reset and mail-link links open the entry pages on the root navigator.
  accountEntry_ = std::make_unique<AccountEntryBinding>(AccountEntryBindingParts{
      .clock = parts_.clock,
      .container = container,
      .provider = composition_->sdkProvider(),
      .probe = composition_->connectivityProbe(),
      .config = board::boardConfigInstance(),
      .navigator = overlays.navigator(),
      .credentials = signInPage_->credentials(),
      .signIn = composition_->accountSignIn(),
      .languageMenu = signInPage_->languageMenu(),
  });
  signInPage_->parts().routes = accountEntry_->routes();

  QQuickWindow* window = view.window();
  WindowListener::Hooks listenerHooks;
  PreferencesStore* prefs = &parts_.prefs;
  state::Container* held = &container;
  listenerHooks.savePreferences = [prefs, held] {
    startDetached(saveSettingsDocument(*prefs, *held));
  };
  listenerHooks.devicePixelRatio = [window] { return window->devicePixelRatio(); };
  windowListener_ = std::make_unique<WindowListener>(container, *windowController(),
                                                     composition_->graph().debouncer(), lifecycle,
                                                     tray, std::move(listenerHooks));
  closeHandler_ = std::make_unique<CloseHandler>(*windowListener_);
  ScreenRetriever* screens = parts_.screens;
  if (!screens) {
    channelScreens_ = std::make_unique<ChannelScreenRetriever>(channelsOf(parts_));
    screens = channelScreens_.get();
  }
  compactWindow_ = std::make_unique<CompactWindowBinding>(
      container, parts_.windows, *screens, [window] { return window->devicePixelRatio(); });
  frame_ =
      std::make_unique<FrameLayerModel>(parts_.windows, *closeHandler_, &compactWindow_->tab());
  textLayer_ = std::make_unique<TextLayer>(container, globalAppState(), wiring_->frames());

  if (parts_.networkReachable)
    networkSource_ = std::make_unique<board::StatedConnectivitySource>(*parts_.networkReachable);
  else
    networkSource_ = std::make_unique<board::NetworkInformationSource>();
  ControllerLifecycle* life = &lifecycle;
  network_ =
      std::make_unique<board::ConnectivityListener>(parts_.clock, [life](const QStringList& kinds) {
        // Nobody waits for the clean-up; its outcome is its own log line.
        startTask(life->cleanupAfterNetworkChange(kinds));
      });
  logLevel_ = std::make_unique<CoreStreamsLogLevel>(composition_->graph().handler().streams());

  // The settings page on the account pages' stack, its dialogs on the root navigator.
  ShellWiring* wiring = wiring_.get();
  settingsPage_ = std::make_unique<SettingsPageBinding>(SettingsPageBindingParts{
      .clock = parts_.clock,
      .container = container,
      .prefs = parts_.prefs,
      .controller = controller,
      .core = controller.coreSource(),
      .hooks = *hooks_,
      .pages = accountPages_->pages(),
      .dialogs = overlays.navigator(),
      .global = globalAppState(),
      .quicEffect = [wiring] { return wiring->quicStatus().current(); },
      .graph = &composition_->graph(),
      .readProfileConfig =
          [files = &composition_->profileFiles()](std::string id) -> QCoro::Task<Json> {
        co_return co_await files->getProfileConfig(QString::fromStdString(id));
      },
      .scheduleCoreSetup = [appController = &controller] { appController->scheduleCoreSetup(); },
      .tunFlow = composition_->tunHelperFlow(),
      .helper = composition_->helperClient(),
      .exporter = &diagnostics_->exporter(),
      .actions = settings_.get(),
      .changeOutboundMode =
          [appController = &controller](Mode mode) { appController->changeOutboundMode(mode); },
  });
}

ApplicationAssembly::~ApplicationAssembly() {
  *alive_ = false;
  // The runner's window events and termination request stop reaching what goes below.
  if (windowEventsBound_)
    channelsOf(parts_).setHandler(platform::channels::kWindowManagerEvents, nullptr);
  terminate_.reset();
  // The failure views no longer offer the support chat that goes with this assembly.
  ui::setSupportChat(nullptr);
  // The account pages fall back to their plain dialog: the export goes with this assembly.
  panel_api::setAccountErrorDialogOpener(nullptr);
  // The post-frame start ends first: the dialogs it may wait for are answered when the wiring
  // goes, and nothing of it may run on after that. Then the views go before the models they
  // read, the wiring before the controller it binds.
  composition_->postFrame().retire();
  composition_->guardDialog().setPurchase(nullptr);
  // The refresh-on-visible wrappers read the pages and the router below: they go first.
  refreshOnVisible_.reset();
  network_.reset();
  // The home page's model lets go of the services; its view may read it until the window goes.
  if (homePage_) homePage_->retire();
  // The listeners and the pushed pages go while the navigator their dialogs sit on is still
  // there.
  listeners_.reset();
  // The pushed pages sit on the account pages' stack: the stack empties before their bindings
  // go.
  if (accountPages_) accountPages_->pages().clear();
  settingsPage_.reset();
  minePage_.reset();
  docsPages_.reset();
  invitePages_.reset();
  subscriptionPages_.reset();
  accountPages_.reset();
  if (signInPage_) signInPage_->parts().routes = {};
  accountEntry_.reset();
  // The notice binding takes its pop-up models off the wiring's navigator.
  notices_.reset();
  if (wiring_) wiring_->dispose();
  wiring_.reset();
}

void ApplicationAssembly::start() {
  RootView& view = parts_.view;
  QQuickWindow* window = view.window();
  composition_->start(*window);
  AppRouter* router = composition_->initResult()->router;
  viewModel_ = std::make_unique<AppViewModel>(view.container(), *router, logLevel_.get());
  view.setWindowChrome(frame_.get(), textLayer_.get());
  mainShell_ = std::make_unique<MainShellBinding>(view.container(), *router, parts_.prefs);
  view.setScreenModels(&homePage_->model(), &mainShell_->model());
  view.setSignInPages(signInPage_.get());
  composition_->commerce().setWindow(window);
  view.setAccountModels(AccountViewModels{
      .paymentLayer = &composition_->commerce().overlayLayer(),
      .pages = &accountPages_->pages(),
      .plansPage = &accountPages_->plansPage(),
      .logsRoute = &accountPages_->logsRoutePage(),
      .logsPage = &accountPages_->logsPage(),
      .minePage = &minePage_->minePage(),
  });
  view.setDocsPage(docsPages_ ? &docsPages_->centrePage() : nullptr);
  // The home header's TUN panel shows the same DNS-tools view as the tools and network pages.
  view.setDnsTools(&settingsPage_->dnsTools());
  view.showApplicationView(router, viewModel_.get());
  invitePages_->attachRouter(*router);
  subscriptionPages_->attachRouter(*router);
  // The branches' pages and those pushed above them refresh their panel data when shown again.
  refreshOnVisible_ = std::make_unique<RefreshOnVisibleBinding>(RefreshOnVisibleParts{
      .clock = parts_.clock,
      .pages = accountPages_->pages(),
      .router = *router,
      .branchModel = [this](const QString& routeName) -> QObject* {
        if (routeName == QLatin1String("mine")) return &minePage_->minePage();
        if (routeName == QLatin1String("plans")) return &accountPages_->plansPage();
        if (routeName == QLatin1String("docs") && docsPages_) return &docsPages_->centrePage();
        return nullptr;
      },
  });
  listeners_->start();
  frame_->refresh();
  network_->watchConnectivity(*networkSource_);
  bindRunnerChannels();
  deliverStartupAppLinks(parts_.arguments);
}

void ApplicationAssembly::bindRunnerChannels() {
  platform::MethodChannelHub& hub = channelsOf(parts_);
  // The window's own changes, as the runner's window manager reports them. They arrive on the
  // UI thread; the handler goes before the listener does.
  WindowListener* listener = windowListener_.get();
  hub.setHandler(platform::channels::kWindowManagerEvents, [listener](const std::string& method,
                                                                      const nlohmann::json& args,
                                                                      platform::MethodReply reply) {
    reply(platform::MethodResult::success());
    if (method != "onEvent" || !args.is_object()) return;
    const auto name = args.find("eventName");
    if (name == args.end() || !name->is_string()) return;
    startDetached(runWindowEvent(*listener, QString::fromStdString(name->get<std::string>())));
  });
  windowEventsBound_ = true;
  // SIGTERM and the session manager's quit: the same quit road as the tray's Quit (shutdown
  // right after a power-off). Unbound, the runner ends the loop itself.
  terminate_ = std::make_unique<TerminateChannel>(parts_.clock);
  terminate_->addListener(
      terminateQuitListener(processPowerEvents(), composition_->graph().lifecycle()));
  terminate_->bind(hub);
}

QCoro::Task<void> ApplicationAssembly::stop() {
  // Nothing new starts by the app's own timers while the listeners settle: a notices read begun
  // then would still wait when its state goes with the composition.
  composition_->stopOwnTimers();
  const std::shared_ptr<bool> alive = alive_;
  // The listeners' refreshes and session ends reach back into the composition: they end first.
  if (listeners_) {
    QCoro::Task<void> settled = listeners_->settled();
    co_await std::move(settled);
    if (!*alive) co_return;
  }
  co_await composition_->stop();
}

void assembleApplication(RootView& view, const QStringList& args, Clock& clock,
                         platform::CredentialStore& credentials, WindowManager& windows) {
  try {
    const HelperLocations helper = HelperLocations::current();
    ApplicationAssemblyParts parts{
        .clock = clock,
        .view = view,
        .prefs = preferencesStore(),
        .credentials = credentials,
        .windows = windows,
        .appDataDir = QString::fromStdString(helper.appDataDirectory.string()),
        .coreExecutable = QString::fromStdString(helper.coreExecutablePath().string()),
        .assetFolder = QString::fromLatin1(kClientAssetFolder),
        .arguments = args,
        .tray = desktopTrayPlatform(),
        .saveDialog = desktopFileSaveDialog(),
        .exitIpSources = desktopExitIpSources(),
        .networkAdapters = desktopNetworkAdapters(),
        .networkReachable = desktopNetworkReachability(),
    };
    parts.helper = helper;
    auto assembly = std::make_unique<ApplicationAssembly>(std::move(parts));
    ApplicationAssembly* started = assembly.get();
    setApplicationAssembly(std::move(assembly));
    started->start();
  } catch (...) {
    appLog(QStringLiteral("[init] 应用装配失败: ") + exceptionText(std::current_exception()));
    reportUncaughtError(std::current_exception(), std::nullopt);
  }
}

void setDesktopTrayPlatform(TrayPlatform* tray) { desktopTraySlot() = tray; }
TrayPlatform* desktopTrayPlatform() { return desktopTraySlot(); }

void setDesktopFileSaveDialog(screens::tools::FileSaveDialog* dialog) {
  desktopSaveDialogSlot() = dialog;
}
screens::tools::FileSaveDialog* desktopFileSaveDialog() { return desktopSaveDialogSlot(); }

void setDesktopExitIpSources(std::optional<std::vector<ExitIpService>> sources) {
  desktopExitIpSourcesSlot() = std::move(sources);
}
const std::optional<std::vector<ExitIpService>>& desktopExitIpSources() {
  return desktopExitIpSourcesSlot();
}

void setDesktopNetworkAdapters(std::optional<std::vector<NetworkInterfaceInfo>> adapters) {
  desktopNetworkAdaptersSlot() = std::move(adapters);
}
const std::optional<std::vector<NetworkInterfaceInfo>>& desktopNetworkAdapters() {
  return desktopNetworkAdaptersSlot();
}

void setDesktopNetworkReachability(std::optional<bool> reachable) {
  desktopNetworkReachabilitySlot() = reachable;
}
std::optional<bool> desktopNetworkReachability() { return desktopNetworkReachabilitySlot(); }

ApplicationAssembly* applicationAssembly() { return assemblySlot().get(); }
void setApplicationAssembly(std::unique_ptr<ApplicationAssembly> assembly) {
  // Whoever ends the process without releasing the view first, it still goes while the
  // application object exists (its windows and engine cannot outlive it).
  static bool routineAdded = false;
  if (assembly && !routineAdded && QCoreApplication::instance()) {
    qAddPostRoutine(releaseApplication);
    routineAdded = true;
  }
  assemblySlot() = std::move(assembly);
}

void ApplicationAssembly::closePushedPages() {
  if (accountPages_) accountPages_->pages().clear();
}

void releaseApplication() {
  // The pushed pages leave before the window and its views go.
  if (ApplicationAssembly* assembly = assemblySlot().get()) assembly->closePushedPages();
  setRootView(nullptr);
  assemblySlot().reset();
  // The views' delegates are handed to deleteLater as the window goes (those without a parent
  // under the application object). No event loop runs after this, so they go now, while the
  // application is whole: later, its destructor would take them down after its own parts.
  if (QCoreApplication::instance())
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace vusk::shell
