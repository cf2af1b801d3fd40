#include "shell/composition/app_composition.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSysInfo>
#include <QUrl>
#include <stdexcept>

#include <platform/folders.h>
#include <platform/method_channel.h>

#include "core/controller_client.h"
#include "core/core_settings_watcher.h"
#include "core/ipv6_route.h"
#include "core/request_service.h"
#include "core/rule_pages.h"
#include "core/runtime_state.h"
#include "core_config/api_proxy.h"
#include "core_config/bootstrap_config.h"
#include "core_config/proxy_chain.h"
#include "core_config/veltra_nodes.h"
#include "foundation/config_persistence.h"
#include "foundation/gate.h"
#include "foundation/issue_reports.h"
#include "foundation/lifetime.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/settings_save_notice.h"
#include "foundation/shared_preferences.h"
#include "foundation/single_key_settings.h"
#include "foundation/started_task.h"
#include "foundation/task_registry.h"
#include "foundation/toasts.h"
#include "foundation/window_control.h"
#include "helper_client/helper_client.h"
#include "helper_client/helper_installer.h"
#include "helper_client/helper_tun_gate.h"
#include "helper_client/system_proxy_applier.h"
#include "helper_client/tun_helper_flow.h"
#include "models/config_document.h"
#include "net/download_backoff.h"
#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel/board_subscription_origins.h"
#include "panel/build_constants.h"
#include "panel/built_in_proxy.h"
#include "panel/clock_skew.h"
#include "panel/domain_status.h"
#include "panel/fallback_oss_fetch.h"
#include "panel/http_service.h"
#include "panel/module_initializer.h"
#include "panel/panel_domains.h"
#include "panel/panel_http.h"
#include "panel/panel_startup.h"
#include "panel/remote_config_refresh.h"
#include "panel/token_manager.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_plan_source.h"
#include "panel_api/account/account_refresh.h"
#include "panel_api/account/account_startup.h"
#include "panel_api/account/controller_apply_hook.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/account/login_hooks.h"
#include "panel_api/account/session_end.h"
#include "panel_api/account/sign_in.h"
#include "panel_api/client/panel_request.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/client/reachability.h"
#include "panel_api/client/sdk_readiness.h"
#include "panel_api/commerce/plan_list.h"
#include "panel_api/user_centre/panel_holders.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "screens/tools/diagnostics/connectivity_probe.h"
#include "screens/tools/diagnostics/panel_diagnostic_log.h"
#include "screens/tools/diagnostics/uncaught_error_sink.h"
#include "settings_actions/platform_brightness.h"
#include "settings_actions/settings_actions.h"
#include "settings_actions/user_agent.h"
#include "shell/app/app_state_parts.h"
#include "shell/app/application_state.h"
#include "shell/app/geo_install.h"
#include "shell/app/post_frame_start.h"
#include "shell/app/shell_start_steps.h"
#include "shell/composition/commerce_binding.h"
#include "shell/composition/guard_block_dialog.h"
#include "shell/composition/node_chains_binding.h"
#include "shell/composition/support_chat_binding.h"
#include "shell/frame/application_root_disposal.h"
#include "shell/listeners/shell_states.h"
#include "shell/power/power_events.h"
#include "shell/router/app_links.h"
#include "shell/router/app_router.h"
#include "shell/router/panel_hosts.h"
#include "shell/services/autolaunch_service.h"
#include "shell/tray/tray_actions.h"
#include "shell/tray/tray_manager.h"
#include "state/app_holders.h"
#include "state/clash_patch.h"
#include "state/global_app_state.h"
#include "state/views.h"
#include "subscription/app_link_profile.h"
#include "subscription/download_orchestration.h"
#include "subscription/logged_out_bootstrap.h"
#include "subscription/node_change_watcher.h"
#include "subscription/node_favorites_store.h"
#include "subscription/pool_url_download.h"
#include "subscription/profile_files.h"
#include "subscription/profile_import_service.h"
#include "subscription/profile_records.h"
#include "subscription/profile_update.h"
#include "subscription/subscribe_url_pool.h"
#include "subscription/subscription_downloader.h"
#include "subscription/subscription_guard_service.h"
#include "subscription/subscription_origins.h"
#include "subscription/subscription_settings.h"

namespace vusk::shell {

namespace {

const TaggedLogger& compositionLog() {
  static const TaggedLogger log(QStringLiteral("app_composition"));
  return log;
}

// The settings document as the container holds it now, stored.
QCoro::Task<void> saveConfigDocument(PreferencesStore* prefs, state::Container* container) {
  std::function<QJsonObject()> document = [container] {
    return configToDocument(container->read(holders::configHolder));
  };
  const bool saved = co_await savePreferences(*prefs, std::move(document));
  (void)saved;
}

// The app-link confirmation: true only for an explicit confirm.
QCoro::Task<bool> confirmLink(QString title, QString content) {
  const std::optional<bool> answer =
      co_await showConfirmDialog(DialogText{std::move(content), false}, std::move(title));
  co_return answer.value_or(false);
}

QCoro::Task<ApiInboundCredentials> inboundCredentials(board::ApiInbound* inbound) {
  const std::pair<QString, QString> pair = co_await inbound->apiInboundCredentials();
  co_return ApiInboundCredentials{pair.first.toStdString(), pair.second.toStdString()};
}

QCoro::Task<std::string> profileKeyText(ProfileFileStore* files) {
  const QByteArray key = files->profileFileKey();
  co_return std::string(key.constData(), static_cast<std::size_t>(key.size()));
}

bool panelStartRunning(const board::InitializationNotifier& init) {
  const board::InitializationStatus status = init.state().status;
  return status == board::InitializationStatus::checkingDomain ||
         status == board::InitializationStatus::initializingSDK;
}

// Until the panel start's run in flight (if any) has ended.
QCoro::Task<void> panelStartSettled(board::InitializationNotifier* init) {
  if (init == nullptr || !panelStartRunning(*init)) co_return;
  auto gate = std::make_shared<Gate>();
  std::weak_ptr<Gate> weak = gate;
  init->listen([weak, init](const board::InitializationState&) {
    if (auto open = weak.lock(); open && !panelStartRunning(*init)) open->open();
  });
  co_await Gate::wait(gate);
}

// The panel's current subscribe URL; fails while the panel SDK is not ready.
QCoro::Task<QString> subscribeUrlOf(panel_api::PanelServices* services) {
  if (services == nullptr) throw std::runtime_error("the panel services are not built");
  QCoro::Task<QString> asking = services->subscriptionService().fetchSubscribeUrl();
  co_return co_await std::move(asking);
}

void reportImportIssue(const QString& type, const QString& message) {
  vusk::reportIssue(type, message);
}

QCoro::Task<void> repullAfterNodeFailure(AppController* controller, QString reason) {
  QCoro::Task<bool> repull = controller->nodeFailureRepull().repullOnNodeFailure(std::move(reason));
  const bool repulled = co_await std::move(repull);
  (void)repulled;
}

QCoro::Task<void> setupCoreAgain(AppController* controller) { co_await controller->setup(); }

// The node-change watcher's panel requests (an authorisation failure does not sign out).
QCoro::Task<Json> panelNodesFingerprint() {
  std::shared_ptr<board::HttpService> http = board::boardSdk().httpService();
  QCoro::Task<Json> asking = http->getJson(QStringLiteral("/user/vusk/nodes-fp"),
                                           Json{{board::extra::kSkipAuthError, true}});
  co_return co_await std::move(asking);
}

QCoro::Task<ServerListAnswer> panelServerList() {
  std::shared_ptr<board::HttpService> http = board::boardSdk().httpService();
  QCoro::Task<board::PanelResponse> asking = http->requestServerList();
  const board::PanelResponse response = co_await std::move(asking);
  ServerListAnswer answer;
  answer.status = response.status;
  // A body that is no text is taken as its JSON text; one that cannot be encoded gives none.
  answer.body = response.body.is_string()
                    ? std::optional(QString::fromStdString(response.body.get<std::string>()))
                    : panel_api::bodyAsJsonText(response.body);
  const QString etag = response.header(QStringLiteral("etag"));
  if (!etag.isEmpty()) answer.etag = etag;
  co_return answer;
}

std::optional<int> panelHttpStatusOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const board::HttpFailure& f) {
    if (f.response) return f.response->status;
  } catch (...) {
  }
  return std::nullopt;
}

// The watcher's silent re-pull: the current subscription profile updated through its queue
// within the update limit; false without one.
QCoro::Task<bool> refreshCurrentSilently(state::Container* container, ProfileUpdater* updater,
                                         Clock* clock) {
  const std::optional<Profile> current = currentProfile(container->read(holders::configHolder));
  if (!current || current->url.empty()) co_return false;
  const StartedPtr<bool> update = startTask(updater->updateProfile(*current));
  const bool ended = co_await waitWithin<bool>(update, *clock, ProfileUpdater::kUpdateLimit);
  if (!ended) throw std::runtime_error("the silent profile refresh ran out of time");
  if (update->error) std::rethrow_exception(update->error);
  co_return true;
}

QCoro::Task<bool> coreRunningWhileAlive(std::weak_ptr<bool> alive, ControllerGraph* graph) {
  if (alive.expired()) co_return false;
  co_return graph->handler().runState().coreRunning;
}

QCoro::Task<QString> inboundSocksUrlOf(board::ApiInbound* inbound) {
  QCoro::Task<QString> asking = inbound->apiInboundSocksUrl();
  co_return co_await std::move(asking);
}

// The in-app log list takes the app logger's entries (and appLog's lines) for as long as this
// composition's controller is the attached one.
void feedLogListOf(state::Container* container) {
  setLogEntryConsumer([container](const AppLogEntry& entry) {
    appendLogEntry(*container,
                   Log{entry.level, entry.payload.toStdString(), entry.dateTime.toStdString()});
  });
}

QCoro::Task<QString> clientUserAgentOf(state::Container* container, QString version,
                                       PreferencesStore* prefs) {
  const QString ua =
      clientUserAgent(container->read(holders::configHolder).patchClashConfig, version);
  if (!prefs) co_return ua;
  // The panel lists every sign-in with the user agent it came with: the tag at the end (the OS
  // and the install id) is how the devices page finds this installation's own sign-in.
  QCoro::Task<QString> tagging =
      board::deviceDescriptionWithPrefix(*prefs, ua, QSysInfo::prettyProductName());
  co_return co_await std::move(tagging);
}

// The panel SDK's HTTP configuration of the next build: the remote configuration's built-in
// proxy, else the core's authenticated inbound as the fallback road, and the app's user agent.
QCoro::Task<board::HttpConfig> sdkHttpConfigOf(board::ApiInbound* inbound,
                                               std::function<board::BoardConfig*()> board,
                                               state::Container* container,
                                               std::function<QCoro::Task<bool>()> coreRunning,
                                               PreferencesStore* prefs) {
  const board::BoardConfig* config = board ? board() : nullptr;
  board::FallbackProxyInputs in;
  in.apiProxySpec = config != nullptr ? config->apiProxySpec() : QString();
  if (!in.apiProxySpec.trimmed().isEmpty())
    in.builtInApiProxyJson =
        QString::fromStdString(builtInApiProxyJson(in.apiProxySpec.toStdString()));
  in.inboundSocksUrl = [inbound] { return inboundSocksUrlOf(inbound); };
  in.inboundPort = inbound->currentPort();
  const QString version = QString::fromStdString(globalAppState().packageInfo.version);
  in.userAgent = [container, version, prefs] {
    return clientUserAgentOf(container, version, prefs);
  };
  in.fallbackUserAgent = subscriptionUserAgentFrom(*container, version);
  in.coreRunning = std::move(coreRunning);
  QCoro::Task<board::HttpConfig> resolving = board::resolveSdkFallbackProxy(std::move(in));
  co_return co_await std::move(resolving);
}

QCoro::Task<bool> sessionConnected(ControllerGraph* graph) {
  co_return graph->session().connected();
}

QCoro::Task<bool> handlerCoreRunning(ControllerGraph* graph) {
  co_return graph->handler().runState().coreRunning;
}

// The port of the built-in proxy's inbound in the configuration the running core was given;
// none while no core runs or its configuration has none.
std::optional<int> runningApiInboundPort(ControllerGraph* graph) {
  if (graph == nullptr) return std::nullopt;
  const CoreRunState state = graph->handler().runState();
  if (!state.coreRunning || !state.appliedParams) return std::nullopt;
  const Json& listeners = state.appliedParams->config.value("listeners", Json::array());
  if (!listeners.is_array()) return std::nullopt;
  for (const Json& l : listeners)
    if (l.is_object() && l.value("name", "") == kApiInboundName && l.contains("port") &&
        l["port"].is_number_integer())
      return l["port"].get<int>();
  return std::nullopt;
}

// The panel connection's built-in proxy now: the remote configuration's own, else the core's
// authenticated inbound while the core runs with it.
QCoro::Task<std::optional<QString>> inboundProxyUrlOf(board::ApiInbound* inbound,
                                                      std::function<board::BoardConfig*()> board) {
  const board::BoardConfig* config = board ? board() : nullptr;
  const QString proxySpec = config != nullptr ? config->apiProxySpec() : QString();
  co_return co_await inbound->apiInboundProxyUrl(proxySpec);
}

// What the subscription download and the payload codec read: the build's shared key, client
// flag and flag switch, and the app's user agent (the patch's global one, else the client's).
SubscriptionSettings buildSubscriptionSettings(state::Container* container) {
  SubscriptionSettings settings;
  settings.buildKey = board::buildSharedKey();
  settings.clientFlag = board::buildClientFlag();
  settings.subscriptionFlagSwitch =
      board::buildSubscriptionFlagEnabled() ? QStringLiteral("yes") : QStringLiteral("no");
  settings.userAgent = [container] {
    return subscriptionUserAgentFrom(*container,
                                     QString::fromStdString(globalAppState().packageInfo.version));
  };
  return settings;
}

// The racing results of an earlier start are dropped; a failed removal is no reason to stop.
QCoro::Task<void> clearRacingCacheIn(PreferencesStore* prefs) {
  try {
    co_await prefs->prefsRemove(QString::fromLatin1(panel_api::sessionkey::kRacingCache));
  } catch (...) {
  }
}

// Signed out by the panel with the profiles kept: the core the account set up stops, unless
// the user connected again meanwhile.
QCoro::Task<void> stopCoreAfterSignOut(ControllerGraph* graph) {
  QCoro::Task<QString> stopping = graph->lifecycle().stopCoreWhileSignedOut(
      [graph] { return !graph->controller().isVpnConnected(); });
  const QString ignored = co_await std::move(stopping);
  (void)ignored;
}

QCoro::Task<void> readSdk(board::BoardSdkProvider* provider) {
  QCoro::Task<board::BoardSdk*> reading = provider->read();
  board::BoardSdk* sdk = co_await std::move(reading);
  (void)sdk;
}

// The remote configuration as the configuration builder reads it; none before it exists.
GeneratorRemoteView remoteViewOf(const board::BoardConfig* config) {
  GeneratorRemoteView view;
  if (config == nullptr) return view;
  view.exists = true;
  switch (config->status()) {
    case board::ConfigAccessorState::uninitialized:
      view.state = ConfigAccessorState::uninitialized;
      break;
    case board::ConfigAccessorState::loading:
      view.state = ConfigAccessorState::loading;
      break;
    case board::ConfigAccessorState::ready:
      view.state = ConfigAccessorState::ready;
      break;
    case board::ConfigAccessorState::error:
      view.state = ConfigAccessorState::error;
      break;
  }
  const board::BoardConfigFields& f = config->fields();
  for (const auto& [key, url] : f.geoXUrls) view.geoDataUrls[key.toStdString()] = url.toStdString();
  for (const QString& keep : f.nodeLineKeep) view.nodeLineKeep.push_back(keep.toStdString());
  if (!f.apiProxySpec.trimmed().isEmpty()) view.apiProxyText = f.apiProxySpec.toStdString();
  view.configuredApiProxyUrl = board::configuredApiProxyUrl(f.apiProxySpec).toStdString();
  for (const QString& domain : board::allowedPanelDomains(*config))
    view.panelDomains.push_back(domain.toStdString());
  return view;
}

// The update road's refresh of the remote configuration.
class RefresherRemoteConfig final : public update::RemoteConfigRefresh {
 public:
  explicit RefresherRemoteConfig(board::RemoteConfigRefresher& remote) : remote_(remote) {}
  QCoro::Task<void> refreshRemoteConfigNow() override { return remote_.refreshRemoteConfigNow(); }

 private:
  board::RemoteConfigRefresher& remote_;
};

// The update road's view of the connection: the session's connected-since time.
class SessionConnectionProbe final : public update::ConnectionProbe {
 public:
  explicit SessionConnectionProbe(ControllerGraph& graph) : graph_(graph) {}
  bool isConnected() override { return graph_.session().connected(); }

 private:
  ControllerGraph& graph_;
};

// Nobody waits for the panel's first answer.
class QuietPanelReady final : public panel_api::PanelReadyNotice {
 public:
  void panelSdkReadyHttp() override {}
};

// The sign-in's warm-up goes to the app's support chat, once it is set up.
class QuietSupportChat final : public panel_api::SupportChatPrewarm {
 public:
  void prewarmSupportChat() override {
    if (auto* desk = supportChatDesk()) desk->prewarmSupportChat();
  }
};

// The tray's menu actions over the controller, the settings document and the TUN helper.
class ControllerTrayActions final : public TrayActions {
 public:
  ControllerTrayActions(ControllerGraph& graph, state::Container& container,
                        PreferencesStore& prefs, TunHelperFlow* tunFlow)
      : graph_(graph), container_(container), prefs_(prefs), tunFlow_(tunFlow) {}

  void showMainWindow() override {
    if (WindowController* window = windowController()) startDetached(window->showMainWindow());
  }
  void recoverTunHelperOnConnect() override {
    if (tunFlow_ != nullptr) startDetached(tunFlow_->recoverTunHelperOnConnect());
  }
  void updateStatus(bool connect) override {
    startDetached(graph_.controller().updateStatus(connect));
  }
  void changeOutboundMode(Mode mode) override { graph_.controller().changeOutboundMode(mode); }
  void clearTunPending() override { graph_.controller().clearTunPending(); }
  void updatePatchClashConfig(const std::function<void(ClashConfig&)>& patch) override {
    vusk::updatePatchClashConfig(container_, [&](const ClashConfig& current) {
      ClashConfig next = current;
      patch(next);
      return std::optional<ClashConfig>(std::move(next));
    });
  }
  void scheduleSavePreferences() override {
    PreferencesStore* prefs = &prefs_;
    state::Container* container = &container_;
    vusk::scheduleSavePreferences(graph_.debouncer(), [prefs, container] {
      startDetached(saveConfigDocument(prefs, container));
    });
  }
  void updateNetworkSettings(const std::function<void(NetworkProps&)>& patch) override {
    updateAppConfig(container_, [&](const Config& current) {
      Config next = current;
      patch(next.networkProps);
      return next;
    });
  }
  void updateAppSettings(const std::function<void(AppSettingProps&)>& patch) override {
    updateAppConfig(container_, [&](const Config& current) {
      Config next = current;
      patch(next.appSetting);
      return next;
    });
  }
  void copyProxyEnvironment(int port) override {
    vusk::copyProxyEnvironment(port, [](const QString& text) {
      if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    });
  }
  void requestQuit(QuitSource source) override {
    startDetached(graph_.lifecycle().requestQuit(source));
  }

 private:
  ControllerGraph& graph_;
  state::Container& container_;
  PreferencesStore& prefs_;
  TunHelperFlow* tunFlow_;
};

}  // namespace

// The application root as its disposal ends it at the end of the quit road: the root state's
// subscriptions and timers, the panel SDK, the core, the preferences and the exit order. The core
// stop and the save keep the exit order's limits, so nothing hung holds the quit.
class RootDisposal final : public ApplicationRootParts {
 public:
  RootDisposal(Clock& clock, ApplicationState& application, ControllerLifecycle& lifecycle)
      : clock_(clock), application_(application), lifecycle_(lifecycle), disposal_(*this) {}

  QCoro::Task<void> dispose() { return disposal_.disposeApplicationRoot(); }

  void cancelAppLinks() override { application_.cancelAppLinks(); }
  void cancelRemoteConfigDebounces() override { application_.cancelRemoteConfigDebounces(); }
  void cancelRemoteConfigSubscription() override { application_.cancelRemoteConfigSubscription(); }
  void cancelAppTimer() override { application_.cancelAppTimer(); }
  void closeStateSubscription() override { application_.closeStateSubscription(); }
  QCoro::Task<void> releaseBoardSdk() override {
    // The panel's requests end now, before the core that may carry them stops.
    board::boardSdk().releaseBoardSdkResources(false);
    co_return;
  }
  QCoro::Task<void> stopCoreForExit() override {
    ExitHandler& exit = lifecycle_.exitHandler();
    const LifeWatch life = life_.watch();
    QCoro::Task<void> starting = exit.shutdownCoreForExit();
    co_await std::move(starting);
    if (!life) co_return;
    QCoro::Task<void> stopping = exit.shutdownCoreAtExit();
    co_await std::move(stopping);
  }
  QCoro::Task<void> savePreferences() override {
    const auto& save = lifecycle_.hooks().savePreferences;
    if (!save) co_return;
    try {
      QCoro::Task<void> saving = save();
      co_await withTimeLimit<void>(clock_, ExitHandler::kPreferencesLimit, std::move(saving));
    } catch (...) {
      // The exit order saves once more.
    }
  }
  QCoro::Task<void> handleExit() override {
    QCoro::Task<void> exiting = lifecycle_.handleExit();
    co_await std::move(exiting);
  }

 private:
  Clock& clock_;
  ApplicationState& application_;
  ControllerLifecycle& lifecycle_;
  ApplicationRootDisposal disposal_;
  Lifetime life_;
};

namespace {
AppCompositionParts checked(AppCompositionParts parts) {
  if (parts.appDataDir.isEmpty()) throw std::invalid_argument("AppComposition: no app data folder");
  if (parts.coreExecutable.isEmpty())
    throw std::invalid_argument("AppComposition: no core executable");
  if (!parts.boardConfig) parts.boardConfig = [] { return board::boardConfigInstance(); };
  return parts;
}
}  // namespace

AppComposition::AppComposition(AppCompositionParts parts) : parts_(checked(std::move(parts))) {
  buildSubscription();
  buildHelperSide();
  buildGenerator();
  buildGraph();
  buildConnectivityProbe();
  buildAccount();
  buildSignIn();
  buildApplication();
  buildAppLifecycle();
  buildStart();
  // The "system" theme mode follows the desktop's light or dark look.
  brightness_ = std::make_unique<PlatformBrightnessFollower>(parts_.container);
  // An unsolicited HTTP answer that escapes is told by how near it came to a data-path rebuild
  // (bound last, so a failed construction leaves nothing pointing at its parts).
  screens::tools::bindTransitionRecent(&graph_->dataPath());
  bindSaveNotice();
}

// A settings save the disk refuses is told to the user once per cause, on the UI thread
// whichever thread wrote.
void AppComposition::bindSaveNotice() {
  saveNotice_ = std::make_unique<SettingsSaveNotice>(
      [](const QString& text) { return showErrorToast(text); });
  SharedPreferences::setWriteOutcomeListener(
      [alive = std::weak_ptr<bool>(alive_), notice = saveNotice_.get()](
          const std::filesystem::path& file, const std::optional<platform::Status>& why) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [alive, notice, file, why] {
              if (const auto live = alive.lock(); live && *live) notice->onWriteOutcome(file, why);
            },
            Qt::QueuedConnection);
      });
}

AppComposition::~AppComposition() {
  *alive_ = false;
  if (graph_) graph_->lifecycle().hooks().disposeApplicationRoot = {};
  // The start gave the panel's clock-skew check this composition's clock: it goes with it.
  board::removeClockSkewHooks(parts_.clock);
  coreSettings_.reset();
  SharedPreferences::setWriteOutcomeListener({});
  QObject::disconnect(appLifecycleChanges_);
  // What still waits on the helper (core launcher, TUN flow, installer, settings tiles) is
  // declared after the helper client and goes first: end those waits while it all stands.
  if (helperClient_) helperClient_->endPending();
  screens::tools::bindTransitionRecent(nullptr);
  proxyState_ = {};
  if (seams_) {
    seams_->guard().stopSubscriptionGuard();
    seams_->setAccount(nullptr);
  }
  if (tray_ && trayManager() == tray_.get()) setTrayManager(nullptr);
  board::setProfileImportWiring({});
  board::installSourcesProxyUrl({});
  board::setNodeWatcherWiring({});
  // The user agents and the connected mixed port read this composition's container.
  installSubscriptionSettings({});
  RequestService::instance().setUserAgent({});
  RequestService::instance().setConnectedMixedPort({});
  if (application_) application_->unmount();
  // The process's link listener hands links to this composition's profile import: it stops
  // with it (a later start listens again).
  if (parts_.appLinks == nullptr) cancelAppLinks(appLinkService());
  if (graph_ && globalAppState().appController == &graph_->controller()) {
    attachAppController(nullptr);
    setLogEntryConsumer(nullptr);
  }
  init_.reset();
  windowFrames_.reset();
  postFrame_.reset();
  steps_.reset();
  initialization_ = nullptr;
  ownInitialization_.reset();
}

std::shared_ptr<panel_api::AccountNotifier> AppComposition::account() {
  return parts_.container.read(panel_api::accountProvider).notifier;
}

void AppComposition::buildConnectivityProbe() {
  Clock* clock = &parts_.clock;
  std::function<board::BoardConfig*()> board = parts_.boardConfig;
  VpnSession* session = &graph_->session();
  state::Container* container = &parts_.container;
  connectivityProbe_ = std::make_unique<screens::tools::ConnectivityProbeService>(
      [clock, board, session, container] {
        screens::tools::ConnectivityProbeDeps d;
        d.clock = clock;
        d.internet = [clock](DownloadCancelTokenPtr stop) {
          return panel_api::probeInternet(*clock, panel_api::internetProbeEndpoints(),
                                          std::move(stop));
        };
        d.panelHost = [board] {
          return screens::tools::panelHostForProbe(&board::boardSdk(), board ? board() : nullptr);
        };
        d.lookup = screens::tools::systemHostLookup();
        d.panelAnswer = [clock, board](DownloadCancelTokenPtr stop)
            -> QCoro::Task<std::optional<int>> {
          const std::optional<QString> url =
              screens::tools::panelCheckUrl(&board::boardSdk(), board ? board() : nullptr);
          if (!url) co_return std::nullopt;
          QCoro::Task<std::optional<int>> asking =
              screens::tools::askPanel(*clock, *url, std::move(stop));
          const std::optional<int> status = co_await std::move(asking);
          co_return status;
        };
        d.readProxy = []() -> QCoro::Task<std::optional<SystemProxySetting>> {
          co_return readSystemProxySetting();
        };
        d.vpnConnected = [session, clock] {
          return screens::tools::isVpnSessionConnected(session, *clock);
        };
        d.localMixedPort = [container] { return screens::tools::probeLocalMixedPort(container); };
        return d;
      });
}

void AppComposition::buildSubscription() {
  Clock& clock = parts_.clock;
  state::Container& container = parts_.container;
  const std::filesystem::path dataDir = parts_.appDataDir.toStdString();

  installSubscriptionSettings(buildSubscriptionSettings(&container));
  // The app-wide HTTP clients send the app's user agent, and the proxy-following one goes
  // through the local core's mixed port while connected.
  RequestService::instance().setUserAgent([&container] {
    return subscriptionUserAgentFrom(container,
                                     QString::fromStdString(globalAppState().packageInfo.version));
  });
  RequestService::instance().setConnectedMixedPort(
      [&container] { return localCoreMixedPortFrom(container); });
  files_ = std::make_unique<ProfileFileStore>(dataDir, parts_.credentials, clock);
  favorites_ = std::make_unique<NodeFavoritesStore>(parts_.prefs);

  DownloadEnvironment downloads;
  downloads.dataPathEpoch = [this] {
    return graph_ ? graph_->dataPath().transitionEpoch() : std::uint64_t{0};
  };
  downloads.isDataPathRebuilding = [this] {
    return graph_ != nullptr && graph_->dataPath().inFlight() > 0;
  };
  downloads.dataPathIdle = [this] { return graph_->dataPath().waitUntilStable(); };
  downloads.localCoreMixedPort = [&container] { return localCoreMixedPortFrom(container); };
  downloader_ = std::make_unique<SubscriptionDownloader>(clock, downloadBackoff(), downloads);

  ImportDownloadContext context;
  context.prefs = &parts_.prefs;
  orchestrator_ =
      std::make_unique<DownloadOrchestrator>(clock, *downloader_, *files_, nullptr, context);

  BootstrapHooks bootstrap;
  bootstrap.hasCurrentProfile = [&container] {
    return currentProfile(container.read(holders::configHolder)).has_value();
  };
  bootstrap.isConnected = [this] { return graph_->controller().isVpnConnected(); };
  bootstrap.lastStartHadUserNodes = [this] { return graph_->lifecycle().coreRunsUserNodes(); };
  bootstrap.haveLoggedOutConfig = [this] { return composeLoggedOutConfig(); };
  bootstrap.setupCore = [this](bool withProxy) { return setupLoggedOutCore(withProxy); };
  bootstrap.requestApplyProfile = [this] { graph_->controller().applyProfile(true); };
  bootstrap.disconnect = [this] { return graph_->controller().updateStatus(false); };
  bootstrap.deleteRunningConfig = [dir = parts_.appDataDir] {
    QFile::remove(QDir(dir).filePath(QStringLiteral("running_config.yaml")));
  };
  bootstrap.remoteConfigReady = [board = parts_.boardConfig] {
    const board::BoardConfig* config = board();
    return config != nullptr && config->status() == board::ConfigAccessorState::ready;
  };
  bootstrap_ = std::make_unique<LoggedOutBootstrap>(bootstrap);

  ImportEnvironment env;
  env.prefs = &parts_.prefs;
  env.guardBlocks = [this] {
    return seams_ != nullptr && seams_->guard().blockingSubscriptionStatus().has_value();
  };
  env.fetchSubscribeUrl = [this] { return subscribeUrlOf(panelServices_.get()); };
  env.reportIssue = &reportImportIssue;
  // The remote configuration's origins, through the panel-domain allow-list.
  env.customOrigins = [] { return board::boardSubscriptionOrigins(); };
  // The pool over the panel's subscribe URL and the current custom origins; each candidate
  // downloaded on the pool's own two routes.
  poolDownloads_ = std::make_unique<PoolUrlDownloader>(clock, *downloader_, *files_);
  urlPool_ = std::make_unique<SubscribeUrlPool>(
      clock, parts_.prefs, [this] { return subscribeUrlOf(panelServices_.get()); },
      [] { return customSubscriptionOrigins(); },
      [pool = poolDownloads_.get()](QString url, DownloadCancelTokenPtr token,
                                    std::optional<QString> proxyUrl) {
        return pool->downloadPoolUrl(std::move(url), std::move(token), std::move(proxyUrl));
      });

  // The block dialog on the app's root navigator; its renew opens the purchase over the pages
  // the assembly hands it.
  guardDialog_ = std::make_unique<GuardBlockDialog>(
      container, [] { return GlobalNavigator::instance().current(); });
  GuardHooks guardHooks;
  guardHooks.showBlockedDialog = [dialog = guardDialog_.get()](SubscriptionStatusType status) {
    return dialog->show(status);
  };
  guardHooks.refreshViaPool = [this] {
    return seams_->updater().refreshSubscriptionViaPool(
        [this](Profile profile) { return refreshThroughPool(std::move(profile)); });
  };
  guardHooks.panelClockOffset = [] { return Millis(board::panelClockOffset().count()); };
  // The egress check's re-pull after a node failure: the controller's own, with its back-off.
  guardHooks.repullOnNodeFailure = [this](QString reason) {
    return repullAfterNodeFailure(&graph_->controller(), std::move(reason));
  };
  seams_ = std::make_unique<SubscriptionSeams>(SubscriptionSeamParts{
      .clock = clock,
      .container = container,
      .files = *files_,
      .downloads = *orchestrator_,
      .downloader = *downloader_,
      .bootstrap = *bootstrap_,
      .favorites = favorites_.get(),
      .import = env,
      .guard = guardHooks,
      .reportIssue = &reportImportIssue,
  });
  // The panel side's import holder hands out the seams' notifier: one import state in the app.
  board::setProfileImportWiring({&clock, &seams_->imports(), &seams_->importer()});

  AppLinkHooks links;
  links.isOwnPanelHost = [](const QString& url) { return isOwnPanelHost(url); };
  links.confirm = &confirmLink;
  links.hasScreenContext = [] { return GlobalNavigator::instance().current() != nullptr; };
  links.downloadProfile = [this](Profile profile) {
    return orchestrator_->downloadProfileSubscription(profile);
  };
  links.showError = [](const QString& title, const QString& error) {
    panel_api::showFailureDialog(title.isEmpty() ? panel_api::defaultFailureTitle() : title, error);
  };
  linkProfiles_ = std::make_unique<AppLinkProfiles>(clock, container, links);
}

// The profile update's downloader through the pool: the stored pool read on first use, the
// built-in proxy of the moment handed down.
QCoro::Task<Profile> AppComposition::refreshThroughPool(Profile profile) {
  if (!urlPoolLoaded_) {
    urlPoolLoaded_ = true;
    QCoro::Task<void> loading = urlPool_->loadUrlPool();
    co_await std::move(loading);
  }
  QCoro::Task<std::optional<QString>> asking =
      inboundProxyUrlOf(apiInbound_.get(), parts_.boardConfig);
  const std::shared_ptr<bool> alive = alive_;
  const std::optional<QString> proxyUrl = co_await std::move(asking);
  if (!*alive) throw OwnerGoneError();
  QCoro::Task<Profile> refreshing =
      urlPool_->refreshViaUrlPool(std::move(profile), *files_, proxyUrl);
  co_return co_await std::move(refreshing);
}

void AppComposition::buildHelperSide() {
  Clock& clock = parts_.clock;
  state::Container& container = parts_.container;
  if (parts_.helper) {
    HelperLocations locations = *parts_.helper;
    locations.appDataDirectory = parts_.appDataDir.toStdString();
    helperClient_ = std::make_unique<HelperClient>(locations, clock);
    installBackend_ = std::make_unique<LocalHelperInstallBackend>(clock);
    installer_ = std::make_unique<HelperInstaller>(*helperClient_, *installBackend_, clock);
    TunFlowHooks hooks;
    hooks.realTunEnable = [&container] {
      return container.read(holders::appStateHolder).realTunEnable;
    };
    hooks.setRealTunEnable = [&container](bool on) {
      setAppStateField(container, &AppState::realTunEnable, on);
    };
    hooks.tunSetting = [&container] {
      return container.read(holders::configHolder).patchClashConfig.tun.enable;
    };
    hooks.setTunFallback = [&container](bool on) {
      container.holder(holders::tunFallbackFlagHolder).set(on);
    };
    hooks.showMainWindow = [] {
      if (WindowController* window = windowController()) startDetached(window->showMainWindow());
    };
    hooks.invalidateCoreConfigCache = [this] { graph_->controller().invalidateCoreConfigCache(); };
    hooks.clearTunPending = [this] { graph_->controller().clearTunPending(); };
    hooks.noteTunInstallDeclined = [this] { graph_->controller().setTunInstallDeclined(true); };
    hooks.scheduleCoreSetup = [this] { graph_->controller().scheduleCoreSetup(); };
    // TUN off in the settings, saved.
    const auto storeTunOff = [this] {
      if (!parts_.container.read(holders::configHolder).patchClashConfig.tun.enable) return;
      updateAppConfig(parts_.container, [](const Config& current) {
        Config next = current;
        next.patchClashConfig.tun.enable = false;
        return next;
      });
      PreferencesStore* prefs = &parts_.prefs;
      state::Container* container = &parts_.container;
      vusk::scheduleSavePreferences(graph_->debouncer(), [prefs, container] {
        startDetached(saveConfigDocument(prefs, container));
      });
    };
    hooks.storeTunOff = storeTunOff;
    // Around the helper's removal: TUN off in the settings (saved), the pending configuration
    // work cancelled; afterwards the core set up again without the helper.
    hooks.beforeRemoval = [this, storeTunOff] {
      storeTunOff();
      graph_->debouncer().cancelTask(FunctionTag::setupClashConfig);
      graph_->debouncer().cancelTask(FunctionTag::updateClashConfig);
    };
    // Every text of the TUN road in the user's language.
    hooks.text = &tunFlowCatalogueText;
    hooks.afterRemoval = [this] { return setupCoreAgain(&graph_->controller()); };
    tunFlow_ = std::make_unique<TunHelperFlow>(*helperClient_, *installer_, clock, hooks);
    tunGate_ = std::make_unique<HelperTunGate>(*tunFlow_);
  }

  proxyChannel_ = std::make_unique<SystemProxyChannel>(clock);
  proxyMarker_ = std::make_unique<SystemProxyMarker>(SystemProxyMarker::defaultValueName());
  applier_ = std::make_unique<SystemProxyApplier>(*proxyChannel_, *proxyMarker_, clock);
  // The manager's own failure toast and report.
  proxyManager_ = std::make_unique<ProxyManager>(*applier_);
  exitProxy_ = std::make_unique<ExitProxyRelease>(*proxyManager_, *applier_);
}

QCoro::Task<bool> AppComposition::composeLoggedOutConfig() {
  loggedOutConfig_.reset();
  std::optional<std::string> value;
  if (generator_.remote) {
    const GeneratorRemoteView remote = generator_.remote();
    value = builtInApiProxyNodesOrNull(remote.exists, remote.state, remote.apiProxyText);
  }
  const ClashConfig clash = parts_.container.read(holders::patchClashConfigProvider);
  BootstrapEnv env;
  env.controllerAddress = std::string(enumJsonText(clash.externalController));
  env.ipv6Wanted = clash.ipv6;
  env.detectIpv6Route = generator_.detectIpv6Route;
  env.ensureUniqueApiInboundPort = generator_.ensureUniqueApiInboundPort;
  env.apiInboundCredentials = generator_.apiInboundCredentials;
  auto alive = alive_;
  std::optional<ConfigValue> config =
      co_await composeBootstrapCoreConfig(std::move(value), std::move(env));
  if (!*alive) co_return false;
  loggedOutConfig_ = std::move(config);
  co_return loggedOutConfig_.has_value();
}

QCoro::Task<QString> AppComposition::setupLoggedOutCore(bool withProxy) {
  state::Container* container = &parts_.container;
  AppController* controller = &graph_->controller();
  // Tested again on the status chain: a sign-in or a connect meanwhile keeps its own core.
  std::function<bool()> stillSignedOut = [container, controller] {
    return needsBootstrapCore(*container) && !controller->isVpnConnected();
  };
  if (!withProxy || !loggedOutConfig_) {
    QString stopped = co_await graph_->lifecycle().stopCoreWhileSignedOut(stillSignedOut);
    co_return stopped;
  }
  SetupParams params;
  params.config = *std::move(loggedOutConfig_);
  loggedOutConfig_.reset();
  params.testUrl = container->read(holders::configHolder).appSetting.testUrl;
  params.ipv6Intent = false;
  // Written before the start, so that a start that never comes back leaves its mark.
  const QString version = QString::fromStdString(globalAppState().packageInfo.version);
  const int attempt = ++bootstrapAttempts_;
  auto alive = alive_;
  const std::shared_ptr<SharedPreferences> prefs = co_await parts_.prefs.instance();
  if (!*alive) co_return QString();
  if (prefs) recordBootstrapAttempt(*prefs, version, attempt, QStringLiteral("api-only"));
  QString error = co_await graph_->lifecycle().startCoreWhileSignedOut(std::move(params),
                                                                       std::move(stillSignedOut));
  if (!*alive) co_return error;
  if (prefs)
    recordBootstrapAttempt(
        *prefs, version, attempt,
        error.isEmpty() ? QString() : QStringLiteral("failed: ") + error.left(200));
  co_return error;
}

void AppComposition::buildGenerator() {
  apiInbound_ = std::make_unique<board::ApiInbound>(parts_.prefs, parts_.credentials);
  apiInbound_->runtime().coreRunning = [this] { return handlerCoreRunning(graph_.get()); };
  // The configuration builder records whether its last build held the inbound.
  apiInbound_->runtime().carriesInbound = [] {
    return builtInApiProxyState().lastConfigHasApiInbound;
  };
  // A rebuild while the core runs keeps the inbound's port: the running core holds it itself.
  apiInbound_->runtime().runningPort = [this] { return runningApiInboundPort(graph_.get()); };
  // The remote-configuration sources' proxied road goes through this inbound.
  board::installSourcesProxyUrl(board::builtInProxyUrlProvider(*apiInbound_));
  ProfileFileStore* files = files_.get();
  chains_ = std::make_unique<ProxyChainStore>(
      std::filesystem::path(parts_.appDataDir.toStdString()) / std::string(kProxyChainFileName),
      [files] { return profileKeyText(files); });
  ipv6Log_ = std::make_unique<Ipv6BasisLog>(
      [](const QString& line) { compositionLog().logTaggedInfo(line); });

  GeneratorEnv& e = generator_;
  e.getProfileConfig = [files](std::string profileId) {
    return files->getProfileConfig(QString::fromStdString(profileId));
  };
  e.detectIpv6Route = [log = ipv6Log_.get()] { return log->detectIpv6Route(); };
  e.ipv6.prefs = &parts_.prefs;
  e.ipv6.isSessionConnected = [this] { return sessionConnected(graph_.get()); };
  e.ipv6.setUserChoiceState = [](bool chose) { ipv6UserChoiceSetting().set(chose); };
  // The node domains' address lookups of the IPv6 intent ask the system's resolver.
  e.ipv6.lookupHasFamily = [clock = &parts_.clock](std::string domain, HostFamily family) {
    return systemLookupHasFamily(std::move(domain), family, *clock);
  };
  e.publishRulesSummary = parts_.publishRulesSummary;
  e.quicMode = [] { return quicModeSetting().value(); };
  e.fakeIpExclusions = [] {
    std::vector<std::string> domains;
    for (const QString& domain : fakeIpExcludeSetting().value())
      domains.push_back(domain.toStdString());
    return domains;
  };
  e.useLocalDns = [] { return useLocalDnsSetting().value(); };
  e.dnsUpstream = [] {
    return DnsUpstreamChoice{dnsUpstreamModeSetting().value(),
                             dnsUpstreamCustomSetting().value().toStdString()};
  };
  PreferencesStore* prefs = &parts_.prefs;
  e.readStoredNodeLine = [prefs] { return readStoredNodeLine(*prefs, &board::parseNodeLine); };
  e.remote = [board = parts_.boardConfig] { return remoteViewOf(board()); };
  e.ensureUniqueApiInboundPort = [inbound = apiInbound_.get()](std::set<int> inUse) {
    return inbound->ensureUniqueApiInboundPort(std::move(inUse));
  };
  e.apiInboundCredentials = [inbound = apiInbound_.get()] { return inboundCredentials(inbound); };
  e.loadProxyChainForBuild = [chains = chains_.get()] { return chains->loadProxyChainForBuild(); };
  e.profilesDirectory = files_->profilesDirectory();
  e.coreHome = parts_.appDataDir.toStdString();
}

void AppComposition::buildGraph() {
  PreferencesStore* prefs = &parts_.prefs;
  state::Container* container = &parts_.container;
  std::function<QCoro::Task<void>()> save = [prefs, container] {
    return saveConfigDocument(prefs, container);
  };
  ControllerLifecycle::Hooks lifecycle = parts_.lifecycleHooks;
  if (!lifecycle.savePreferences) lifecycle.savePreferences = save;
  graph_ = std::make_unique<ControllerGraph>(ControllerGraphParts{
      .clock = parts_.clock,
      .container = parts_.container,
      .prefs = parts_.prefs,
      .homeDir = parts_.appDataDir,
      .coreExecutable = parts_.coreExecutable,
      .guard = seams_->guard(),
      .importer = seams_->importer(),
      .reapplier = seams_->imports(),
      .profiles = seams_->profiles(),
      .generator = generator_,
      .tun = tunGate_.get(),
      .exitProxy = *exitProxy_,
      .helper = helperClient_.get(),
      .helperCores = helperClient_.get(),
      .account = [this] { return account(); },
      .savePreferences = save,
      .coreInstances = parts_.coreInstances,
      .lifecycleHooks = lifecycle,
      .networkReachable = parts_.networkReachable,
  });
  seams_->link(*graph_);
  // The controller knows an import runs: the settings watcher and the apply recovery leave the
  // profile it changes to the import.
  seams_->importer().watchImporting(
      [controller = std::weak_ptr<AppController>(graph_->sharedController())](bool importing) {
        if (const auto c = controller.lock()) c->importInProgress = importing;
      });
  proxyState_ = parts_.container.holder(holders::proxyStateProvider)
                    .listen([this](const ProxyState&, const ProxyState& next) {
                      proxyManager_->onProxyState(next);
                    });
  proxyManager_->onProxyState(parts_.container.read(holders::proxyStateProvider));
}

void AppComposition::buildAccount() {
  remoteConfig_ = std::make_unique<board::RemoteConfigRefresher>(parts_.clock, parts_.prefs,
                                                                 parts_.boardConfig);
  accountRefresh_ =
      std::make_unique<panel_api::AccountRefresh>(parts_.container, parts_.clock, *remoteConfig_);
  board::SdkProviderDeps sdkDeps;
  sdkDeps.sdk = board::BoardSdkDeps{.clock = &parts_.clock,
                                    .credentials = &parts_.credentials,
                                    .prefs = &parts_.prefs,
                                    .backoff = &downloadBackoff()};
  sdkDeps.board = parts_.boardConfig;
  sdkDeps.refreshRemoteConfigNow = [remote = remoteConfig_.get()] {
    return remote->refreshRemoteConfigNow();
  };
  // The domain the panel start selected and the races it ran; none while it has not run.
  sdkDeps.selectedDomain = [this] {
    return domainStatus_ ? domainStatus_->currentPanelDomain() : QString();
  };
  sdkDeps.lastRaceResults = [this] {
    return initialization_ != nullptr ? initialization_->lastRaceResults()
                                      : QList<board::DomainRacingResult>{};
  };
  sdkDeps.inboundProxyUrl = [inbound = apiInbound_.get(), board = parts_.boardConfig] {
    return inboundProxyUrlOf(inbound, board);
  };
  sdkDeps.resolveHttpConfig = [this] {
    std::weak_ptr<bool> alive = alive_;
    ControllerGraph* graph = graph_.get();
    return sdkHttpConfigOf(apiInbound_.get(), parts_.boardConfig, &parts_.container,
                           [alive, graph] { return coreRunningWhileAlive(alive, graph); },
                           &parts_.prefs);
  };
  sdkDeps.setInboundPortListener = [inbound = apiInbound_.get()](std::function<void(int)> l) {
    inbound->setPortChangeListener(std::move(l));
  };
  sdkProvider_ = std::make_unique<board::BoardSdkProvider>(sdkDeps);
  buildPanelStart();
  buildNodeWatcher();
  panelServices_ = std::make_unique<panel_api::PanelServices>(board::boardSdk(), parts_.clock);
  panel_api::bindBoardSdkProvider(parts_.container, *sdkProvider_, *panelServices_);
  sdkReadiness_ = std::make_unique<panel_api::BoardSdkReadiness>(*sdkProvider_);
  // The user-centre holders (notices, devices, invites, traffic) reach the panel through these.
  parts_.container.overrideValue(
      panel_api::userCentreDepsProvider,
      panel_api::UserCentreDeps{.sdk = sdkReadiness_.get(),
                                .refresher = accountRefresh_.get(),
                                .prefs = &parts_.prefs,
                                .clock = &parts_.clock});
  // The plans, purchase and payment screens reach the panel and the overlay through these.
  commerce_ = std::make_unique<CommerceBinding>(parts_.container, parts_.clock, *sdkReadiness_,
                                                *accountRefresh_);

  planSource_ = std::make_shared<panel_api::AccountPlanSource>(parts_.container, *accountRefresh_);
  seams_->setAccount(planSource_);
  panel_api::PanelReadyNotice* ready = parts_.panelReady;
  if (ready == nullptr) {
    quietPanelReady_ = std::make_unique<QuietPanelReady>();
    ready = quietPanelReady_.get();
  }
  accountStartup_ = std::make_unique<panel_api::AccountStartup>(panel_api::AccountStartup::Parts{
      parts_.container, parts_.clock, parts_.prefs, board::boardSdk(), *downloader_,
      graph_->controller().latency(), *ready});
}

void AppComposition::buildSignIn() {
  const std::filesystem::path dataDir(parts_.appDataDir.toStdString());
  devices_ = std::make_unique<VeltraDeviceStore>(
      parts_.credentials, dataDir, [files = files_.get()] { return profileKeyText(files); },
      parts_.clock);
  panel_api::SessionEndImpl::Parts end;
  end.container = &parts_.container;
  end.prefs = &parts_.prefs;
  end.credentials = &parts_.credentials;
  end.sdk = &board::boardSdk();
  end.sdkProvider = sdkProvider_.get();
  end.controller = &graph_->controller();
  end.core = &seams_->coreHook();
  end.guard = &seams_->guard();
  end.urlPool = urlPool_.get();
  end.bootstrap = bootstrap_.get();
  installNodeChainTexts();
  end.chains = &graph_->lifecycle().startProxyChains(*chains_, nodeChainPageHooks());
  end.devices = devices_.get();
  end.supportDir = dataDir;
  end.clearRacingCache = [prefs = &parts_.prefs] { return clearRacingCacheIn(prefs); };
  end.stopCore = [graph = graph_.get()] { return stopCoreAfterSignOut(graph); };
  sessionEnd_ = std::make_unique<panel_api::SessionEndImpl>(std::move(end));
  supportChat_ = std::make_unique<QuietSupportChat>();

  panel_api::SignInDeps deps;
  deps.clock = &parts_.clock;
  deps.container = &parts_.container;
  deps.provider = sdkProvider_.get();
  deps.initialization = initialization_;
  deps.prefs = &parts_.prefs;
  deps.sessionEnd = sessionEnd_.get();
  deps.importer = &seams_->importer();
  deps.urlPool = urlPool_.get();
  deps.supportChat = supportChat_.get();
  deps.panelReady = parts_.panelReady != nullptr ? parts_.panelReady : quietPanelReady_.get();
  deps.session = &graph_->session();
  deps.guard = &seams_->guard();
  deps.bootstrap = bootstrap_.get();
  accountSignIn_ = std::make_unique<panel_api::SignIn>(deps);
}

void AppComposition::buildPanelStart() {
  initialization_ = parts_.initialization;
  if (initialization_ != nullptr) return;
  Clock& clock = parts_.clock;
  domainStatus_ = std::make_unique<board::DomainStatusNotifier>(clock);
  fallbackOss_ = std::make_unique<board::FallbackOssFetcher>(
      clock, parts_.boardConfig, board::buildOssUrls(), board::buildXorKey());
  board::StartupDeps d;
  d.clock = &clock;
  d.prefs = &parts_.prefs;
  d.board = parts_.boardConfig;
  board::RemoteConfigRefresher* remote = remoteConfig_.get();
  d.refreshRemoteConfigNow = [remote] { return remote->refreshRemoteConfigNow(); };
  d.persistRemoteConfigSnapshot = [remote] { return remote->persistRemoteConfigSnapshot(); };
  d.fetchFallbackOssConfig = [fallback = fallbackOss_.get()] {
    return fallback->fetchFallbackOssConfig();
  };
  d.clearRacingCache = [prefs = &parts_.prefs] { return clearRacingCacheIn(prefs); };
  d.writePanelDiagnosticLog =
      parts_.panelDiagnosticLog
          ? parts_.panelDiagnosticLog
          : screens::tools::panelDiagnosticLogHook({.clock = &clock, .board = parts_.boardConfig});
  d.inboundProxyUrl = [inbound = apiInbound_.get(), board = parts_.boardConfig] {
    return inboundProxyUrlOf(inbound, board);
  };
  d.readBoardSdk = [provider = sdkProvider_.get()] { return readSdk(provider); };
  d.updateSdkBaseUrl = [](QString address) { board::boardSdk().updateSdkBaseUrl(address); };
  d.apiPrefix = board::buildApiPrefix();
  ownInitialization_ =
      std::make_unique<board::InitializationNotifier>(std::move(d), *domainStatus_);
  initialization_ = ownInitialization_.get();
  // The plan list follows the start-up's status.
  panel_api::followPanelStartup(parts_.container, *initialization_);
}

void AppComposition::buildNodeWatcher() {
  state::Container* container = &parts_.container;
  board::NodeWatcherWiring wiring;
  wiring.clock = &parts_.clock;
  wiring.requests.getFingerprint = &panelNodesFingerprint;
  wiring.requests.fetchServerList = &panelServerList;
  wiring.requests.httpStatusOf = &panelHttpStatusOf;
  wiring.refreshCurrentProfileSilently = [this] {
    return refreshCurrentSilently(&parts_.container, &seams_->updater(), &parts_.clock);
  };
  wiring.currentProfile = [container] {
    return currentProfile(container->read(holders::configHolder));
  };
  board::setNodeWatcherWiring(std::move(wiring));
  // The updates prime and commit the fingerprint of the same watcher the container holds.
  nodeWatcher_ = parts_.container.read(board::nodeChangeWatcher);
  seams_->updater().setNodeWatcher(nodeWatcher_.get());
}

void AppComposition::buildApplication() {
  panelVersions_ = std::make_unique<update::SdkPanelVersionSource>(*sdkReadiness_,
                                                                   board::boardSdk(), parts_.clock);
  updateRemoteConfig_ = std::make_unique<RefresherRemoteConfig>(*remoteConfig_);
  updateConnection_ = std::make_unique<SessionConnectionProbe>(*graph_);
  const PackageInfo& package = globalAppState().packageInfo;
  parts_.container.overrideValue(
      update::updateDepsProvider,
      update::UpdateDeps{.clock = &parts_.clock,
                         .prefs = &parts_.prefs,
                         .panel = panelVersions_.get(),
                         .remoteConfig = updateRemoteConfig_.get(),
                         .connection = updateConnection_.get(),
                         .appVersion = QString::fromStdString(package.version),
                         .buildNumber = QString::fromStdString(package.buildNumber),
                         .tempDir = platform::temporaryDir()});
  updateRoad_ = std::make_unique<ModuleUpdateRoad>(parts_.container);
  timerSteps_ = std::make_unique<ControllerTimerSteps>(*remoteConfig_, *account(),
                                                       seams_->updater(), graph_->lifecycle());
  application_ = std::make_unique<ApplicationState>(ApplicationState::Parts{
      parts_.clock, parts_.prefs, parts_.container, *updateRoad_, GlobalNavigator::instance(),
      graph_->controller(), *bootstrap_, *timerSteps_});
  trayActions_ = std::make_unique<ControllerTrayActions>(*graph_, parts_.container, parts_.prefs,
                                                         tunFlow_.get());
  tray_ = std::make_unique<TrayManager>(parts_.clock, parts_.container, parts_.trayPlatform,
                                        *trayActions_, graph_->controller().coreSource(),
                                        parts_.assetFolder);
  if (trayManager() == nullptr) setTrayManager(tray_.get());
  // The quit road ends with the root's disposal, whose last step joins the exit order.
  rootDisposal_ = std::make_unique<RootDisposal>(parts_.clock, *application_, graph_->lifecycle());
  graph_->lifecycle().hooks().disposeApplicationRoot = [disposal = rootDisposal_.get()] {
    return disposal->dispose();
  };
}

void AppComposition::buildAppLifecycle() {
  PreferencesStore* prefs = &parts_.prefs;
  state::Container* container = &parts_.container;
  ExternalCoreHandler* handler = &graph_->handler();
  board::RemoteConfigRefresher* remote = remoteConfig_.get();
  AppLifecycleObserver::Hooks hooks;
  hooks.savePreferences = [prefs, container] {
    startDetached(saveConfigDocument(prefs, container));
  };
  hooks.resumeRendering = [] {
    if (WindowController* window = windowController()) window->pauser().resumeRendering();
  };
  hooks.reprobeProvidersAfterWake = [handler] {
    startDetached(handler->reprobeProvidersAfterWake());
  };
  hooks.autoRefreshRemoteConfig = [remote](Millis maxAge, QString reason) {
    auto started = startTask<std::optional<bool>>(
        remote->autoRefreshRemoteConfig(maxAge, std::move(reason)));
    Q_UNUSED(started);
  };
  hooks.log = [](const QString& line) { appLog(line); };
  appLifecycle_ = std::make_unique<AppLifecycleObserver>(parts_.clock, std::move(hooks));
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    appLifecycleChanges_ = connectAppLifecycle(*app, *appLifecycle_);
}

void AppComposition::buildStart() {
  // The launch-at-login entry follows its switch, from the settings and the tray alike, once a
  // burst of changes has settled.
  autoLaunch_ = std::make_unique<WindowShellAutoLaunch>(
      parts_.container, graph_->debouncer(),
      [](bool enabled) { startDetached(syncAutolaunch(autolaunchService(), enabled)); });
  steps_ = std::make_unique<ShellStartSteps>(ShellStartParts{
      *graph_, parts_.container, *application_, *tray_, processPowerEvents(),
      platform::methodChannels(), *bootstrap_, seams_->updater(),
      parts_.appLinks != nullptr ? *parts_.appLinks : appLinkService(), *linkProfiles_,
      parts_.appDataDir, accountStartup_.get(), &autolaunchService(), tunFlow_.get()});
  geo_ = std::make_shared<FolderGeoAssets>(parts_.geoAssetRoot);
  postFrame_ = std::make_unique<PostFrameStart>(
      PostFrameParts{parts_.clock, parts_.prefs, parts_.container, *steps_, geo_});
  routers_ = parts_.routers;
  if (routers_ == nullptr) {
    signIn_ = std::make_unique<AccountSignInState>(parts_.container);
    routerHost_ = std::make_unique<AppRouterHost>(*signIn_);
    routers_ = routerHost_.get();
  }
}

void AppComposition::start(QQuickWindow& window, const QString& defaultRoute) {
  if (started()) throw std::logic_error("AppComposition: started twice");
  windowFrames_ = std::make_unique<WindowFrameScheduler>(window);
  start(*windowFrames_, defaultRoute);
}

void AppComposition::start(PostFrameScheduler& frames, const QString& defaultRoute) {
  if (started()) throw std::logic_error("AppComposition: started twice");
  init_ = applicationInitState(ApplicationInitParts{
      .clock = parts_.clock,
      .container = parts_.container,
      .application = *application_,
      .postFrame = *postFrame_,
      .routers = *routers_,
      .frames = frames,
      .attachAppController =
          [this] {
            attachAppController(&graph_->controller());
            feedLogListOf(&parts_.container);
            return graph_->sharedController();
          },
      .boardConfig = parts_.boardConfig(),
      .initialization = initialization_,
      .defaultRoute = defaultRoute,
  });
  coreSettings_ = std::make_unique<CoreSettingsWatcher>(parts_.container, graph_->controller(),
                                                        graph_->handler(), graph_->logForwarding());
  coreSettings_->start();
}

void AppComposition::stopOwnTimers() {
  if (application_) application_->unmount();
}

QCoro::Task<void> AppComposition::stop() {
  // The app's own timers (the notices' refresh after start, the update check) start nothing new
  // while the composition winds down: a read begun now would still wait when its state goes.
  stopOwnTimers();
  // Nor does a setting changed on the way out.
  if (coreSettings_) coreSettings_->stop();
  // A stop the composition's end cuts short reads nothing of it after that.
  const std::shared_ptr<bool> alive = alive_;
  // The downloads in flight end as cancelled, and nothing downloads any more: a download that
  // outlived the composition would resume into its parts after they went.
  if (downloader_) downloader_->close();
  // The payment data's loads and the overlay's checks reach the panel's parts: they end first.
  QCoro::Task<void> payments = commerce_->settled();
  co_await std::move(payments);
  if (!*alive) co_return;
  // The account start-up's background work reaches back into it; it ends first.
  QCoro::Task<void> settled = accountStartup_->startedWork().settled();
  co_await std::move(settled);
  if (!*alive) co_return;
  // The panel start's run reaches back into its parts: a run in flight ends first.
  QCoro::Task<void> panelIdle = panelStartSettled(initialization_);
  co_await std::move(panelIdle);
  if (!*alive) co_return;
  // An import in flight (and any download an import gave up waiting for) reaches the files, the
  // core and the state: it ends before the core stops.
  if (downloader_) {
    QCoro::Task<void> downloads = downloader_->settled();
    co_await std::move(downloads);
    if (!*alive) co_return;
  }
  if (seams_) {
    QCoro::Task<void> imports = importNotifier().settled();
    co_await std::move(imports);
    if (!*alive) co_return;
  }
  // A core start in flight runs on into the handler and may still launch a core after the
  // stop: it is told the app is leaving and ends before the core stops.
  ExternalCoreHandler& handler = graph_->handler();
  handler.shutdownCoreForExit();
  if (std::optional<QCoro::Task<void>> setup = handler.setupInFlight()) {
    QCoro::Task<void> starting = std::move(*setup);
    co_await std::move(starting);
    if (!*alive) co_return;
  }
  QCoro::Task<void> stopping = graph_->stopCore();
  co_await std::move(stopping);
}

std::function<QCoro::Task<std::optional<QString>>()> AppComposition::imageInboundProxyUrl() {
  return [inbound = apiInbound_.get(), board = parts_.boardConfig] {
    return inboundProxyUrlOf(inbound, board);
  };
}

}  // namespace vusk::shell
