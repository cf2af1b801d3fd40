#pragma once

// The composition root of the application view: every service the controller graph, the start
// steps and the post-frame start take, built once from the modules that own them, in the order
// they need each other. The start-up builds it after the boot, starts it once the root view
// shows the application view, and stops it (the core with it) at exit.

#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/controller_lifecycle.h"
#include "core/external_core_handler.h"
#include "helper_client/helper_names.h"
#include "shell/app/application_init.h"
#include "shell/composition/controller_graph.h"
#include "shell/update/update_deps.h"

class QQuickWindow;

namespace vusk {
class AppLinkProfiles;
class CoreSettingsWatcher;
class DownloadOrchestrator;
class ExitProxyRelease;
class HelperClient;
class HelperInstaller;
class HelperTunGate;
class LocalHelperInstallBackend;
class LoggedOutBootstrap;
class NodeChangeWatcher;
class NodeFavoritesStore;
class PlatformBrightnessFollower;
class ProfileFileStore;
class ProfileImportNotifier;
class ProfileImportService;
class ProfileUpdater;
class ProxyChainStore;
class ProxyManager;
class SettingsSaveNotice;
class PoolUrlDownloader;
class SubscribeUrlPool;
class SubscriptionDownloader;
class SubscriptionGuardService;
class SystemProxyApplier;
class SystemProxyChannel;
class SystemProxyMarker;
class TunHelperFlow;
class Ipv6BasisLog;
class VeltraDeviceStore;
namespace platform {
class CredentialStore;
}
namespace update {
class SdkPanelVersionSource;
}
namespace board {
class ApiInbound;
class BoardSdkProvider;
class BoardConfig;
class DomainStatusNotifier;
class FallbackOssFetcher;
class InitializationNotifier;
class RemoteConfigRefresher;
}  // namespace board
namespace panel_api {
class AccountPlanSource;
class AccountRefresh;
class AccountStartup;
class BoardSdkReadiness;
class PanelReadyNotice;
class PanelServices;
class SessionEndImpl;
class SignIn;
class SupportChatPrewarm;
}  // namespace panel_api
namespace screens::tools {
class ConnectivityProbeService;
}
}  // namespace vusk

namespace vusk::shell {

class ApplicationState;
class AppLifecycleObserver;
class AppLinkListener;
class AppRouterHost;
class CommerceBinding;
class GuardBlockDialog;
class SignInState;
class ControllerTimerSteps;
class FolderGeoAssets;
class ModuleUpdateRoad;
class PostFrameStart;
class RootDisposal;
class ShellStartSteps;
class TrayActions;
class TrayManager;
class TrayPlatform;
class WindowShellAutoLaunch;

// What the composition cannot build itself: the process's clock, state and stores, the folders,
// and the parts other modules of the shell provide. Every reference outlives the composition.
struct AppCompositionParts {
  Clock& clock;
  state::Container& container;
  PreferencesStore& prefs;
  // The protected storage of the profile-file key and the API inbound's credentials.
  platform::CredentialStore& credentials;
  // The app data folder: the core's home, the profiles and the stores under it.
  QString appDataDir;
  QString coreExecutable;
  // The router the application view opens; null: the composition's own host over the account's
  // signed-in flag.
  AppRouterFactory* routers = nullptr;
  // The notification-area icon of this platform, and the folder of the client's assets.
  TrayPlatform& trayPlatform;
  QString assetFolder;
  // The app-link plug-in (the single-instance channel and the start-up arguments); null: the
  // process's app-link service.
  AppLinkListener* appLinks = nullptr;
  // The privileged helper's places; none: this platform has no helper (TUN is in force exactly
  // when asked for, and the exit order stops no helper core).
  std::optional<HelperLocations> helper;
  // Told when the panel answered an authenticated request; null: nobody waits for it.
  panel_api::PanelReadyNotice* panelReady = nullptr;
  // The panel start whose warm-up runs once the view is set up; null: the composition builds
  // the process's own over the modules that own each step.
  board::InitializationNotifier* initialization = nullptr;
  // The configuration builder's rules summary (the QUIC status the settings show); none: kept
  // nowhere.
  std::function<void(QuicEffective)> publishRulesSummary = {};
  // Writes the panel diagnostic file with the start-up's failure text; none: no file.
  std::function<QCoro::Task<void>(QString)> panelDiagnosticLog = {};
  // The remote configuration (default: the process's instance).
  std::function<board::BoardConfig*()> boardConfig;
  // Where the bundled geo databases are read from.
  QString geoAssetRoot = QStringLiteral(":/assets/data");
  // How each start's core process is made (default: the core owner's own).
  ExternalCoreHandler::InstanceFactory coreInstances = {};
  // The lifecycle's steps the root view owns (quit dialog, window destroy, toasts).
  ControllerLifecycle::Hooks lifecycleHooks = {};
  // Whether the machine's network is reachable, as stated by the runner; none: the platform's.
  std::optional<bool> networkReachable = std::nullopt;
};

class AppComposition {
 public:
  // Builds everything; throws std::invalid_argument for a missing part.
  explicit AppComposition(AppCompositionParts parts);
  ~AppComposition();
  AppComposition(const AppComposition&) = delete;
  AppComposition& operator=(const AppComposition&) = delete;

  // Once the boot has switched the root view to the application view: the view's set-up with
  // the post-frame start behind the window's next frame. Throws std::logic_error when called
  // twice.
  void start(QQuickWindow& window, const QString& defaultRoute = QStringLiteral("/"));
  // The same behind another frame source (an offscreen view, a test's).
  void start(PostFrameScheduler& frames, const QString& defaultRoute = QStringLiteral("/"));
  bool started() const { return init_.has_value(); }

  // Stops the core; awaited at exit before the composition goes.
  QCoro::Task<void> stop();
  // The app's own timers (the notices' refresh after start, the update check) start nothing new
  // from now on: the first step of the way out.
  void stopOwnTimers();

  // ---- the built parts ----
  ControllerGraph& graph() { return *graph_; }
  // The core's authenticated local inbound for the panel's image client (none: direct only).
  std::function<QCoro::Task<std::optional<QString>>()> imageInboundProxyUrl();
  AppController& controller() { return graph_->controller(); }
  ProfileFileStore& profileFiles() { return *files_; }
  // The favourite nodes per profile the node cards read and change.
  NodeFavoritesStore& favorites() { return *favorites_; }
  SubscriptionSeams& subscription() { return *seams_; }
  SubscriptionGuardService& guard() { return seams_->guard(); }
  // The guard's block dialog (its renew's purchase screen is set once the pages exist).
  GuardBlockDialog& guardDialog() { return *guardDialog_; }
  ProfileImportService& importService() { return seams_->imports(); }
  ProfileImportNotifier& importNotifier() { return seams_->importer(); }
  ProfileUpdater& profileUpdater() { return seams_->updater(); }
  LoggedOutBootstrap& loggedOutBootstrap() { return *bootstrap_; }
  AppLinkProfiles& appLinkProfiles() { return *linkProfiles_; }
  DownloadOrchestrator& downloads() { return *orchestrator_; }
  // The subscribe URL pool behind the periodic refresh's failover.
  SubscribeUrlPool& urlPool() { return *urlPool_; }
  // The node-change watcher the profile updates take their fingerprint from.
  NodeChangeWatcher& nodeWatcher() { return *nodeWatcher_; }
  // Null without a privileged helper.
  HelperClient* helperClient() { return helperClient_.get(); }
  TunHelperFlow* tunHelperFlow() { return tunFlow_.get(); }
  HelperTunGate* tunGate() { return tunGate_.get(); }
  SystemProxyApplier& systemProxy() { return *applier_; }
  ProxyManager& proxyManager() { return *proxyManager_; }
  ExitProxyRelease& exitProxy() { return *exitProxy_; }
  const GeneratorEnv& generatorEnv() const { return generator_; }
  board::ApiInbound& apiInbound() { return *apiInbound_; }
  std::shared_ptr<panel_api::AccountNotifier> account();
  panel_api::AccountStartup& accountStartup() { return *accountStartup_; }
  // The account's refresh (the user-centre pages and the root listeners run it).
  panel_api::AccountRefresh& accountRefresh() { return *accountRefresh_; }
  // The panel sign-in the sign-in page runs (with the session end it falls back on).
  panel_api::SignIn& accountSignIn() { return *accountSignIn_; }
  // The commerce operations' parts (the payment-waiting overlay among them).
  CommerceBinding& commerce() { return *commerce_; }
  panel_api::SessionEndImpl& sessionEnd() { return *sessionEnd_; }
  board::RemoteConfigRefresher& remoteConfig() { return *remoteConfig_; }
  // The panel SDK as the container's holders read it, rebuilt on demand.
  board::BoardSdkProvider& sdkProvider() { return *sdkProvider_; }
  // The panel start the view's set-up warms up (the given one, else the composition's own).
  board::InitializationNotifier& initialization() { return *initialization_; }
  // The selected panel domain's holder; null when the panel start was given from outside.
  board::DomainStatusNotifier* domainStatus() { return domainStatus_.get(); }
  // The connectivity probe the sign-in road and the failure views ask why the panel is out of
  // reach.
  screens::tools::ConnectivityProbeService& connectivityProbe() { return *connectivityProbe_; }
  ApplicationState& applicationState() { return *application_; }
  // The app-lifecycle observer: saves on the way to the background, re-probes the providers
  // after a long stay there and refreshes the remote configuration on every return. It follows
  // the application's state changes while the composition lives.
  AppLifecycleObserver& appLifecycle() { return *appLifecycle_; }
  TrayManager& tray() { return *tray_; }
  ShellStartSteps& startSteps() { return *steps_; }
  PostFrameStart& postFrame() { return *postFrame_; }
  // The router's maker the start used (the composition's own host unless one was given).
  AppRouterFactory& routers() { return *routers_; }
  // What the view's set-up left; none before start().
  const std::optional<ApplicationInitResult>& initResult() const { return init_; }

 private:
  void buildSubscription();
  QCoro::Task<Profile> refreshThroughPool(Profile profile);
  void buildHelperSide();
  void buildGenerator();
  void buildGraph();
  void buildConnectivityProbe();
  void buildAccount();
  void buildSignIn();
  void buildPanelStart();
  void buildNodeWatcher();
  void buildApplication();
  void buildAppLifecycle();
  void buildStart();
  void bindSaveNotice();
  // The signed-out core: the configuration of the built-in proxy only (none without a
  // node-form one), then the core started with it or stopped.
  QCoro::Task<bool> composeLoggedOutConfig();
  QCoro::Task<QString> setupLoggedOutCore(bool withProxy);

  AppCompositionParts parts_;
  std::unique_ptr<ProfileFileStore> files_;
  std::unique_ptr<NodeFavoritesStore> favorites_;
  std::unique_ptr<SubscriptionDownloader> downloader_;
  std::unique_ptr<DownloadOrchestrator> orchestrator_;
  std::unique_ptr<LoggedOutBootstrap> bootstrap_;
  std::unique_ptr<GuardBlockDialog> guardDialog_;
  std::unique_ptr<SubscriptionSeams> seams_;
  std::unique_ptr<PoolUrlDownloader> poolDownloads_;
  std::shared_ptr<NodeChangeWatcher> nodeWatcher_;
  std::unique_ptr<SubscribeUrlPool> urlPool_;
  bool urlPoolLoaded_ = false;
  std::unique_ptr<AppLinkProfiles> linkProfiles_;

  std::unique_ptr<HelperClient> helperClient_;
  std::unique_ptr<LocalHelperInstallBackend> installBackend_;
  std::unique_ptr<HelperInstaller> installer_;
  std::unique_ptr<TunHelperFlow> tunFlow_;
  std::unique_ptr<HelperTunGate> tunGate_;
  std::unique_ptr<SystemProxyChannel> proxyChannel_;
  std::unique_ptr<SystemProxyMarker> proxyMarker_;
  std::unique_ptr<SystemProxyApplier> applier_;
  std::unique_ptr<ProxyManager> proxyManager_;
  std::unique_ptr<ExitProxyRelease> exitProxy_;
  state::Subscription proxyState_;

  std::unique_ptr<board::ApiInbound> apiInbound_;
  std::unique_ptr<PlatformBrightnessFollower> brightness_;
  std::unique_ptr<ProxyChainStore> chains_;
  std::unique_ptr<Ipv6BasisLog> ipv6Log_;
  GeneratorEnv generator_;
  // What the last signed-out check composed, and the number of signed-out core starts.
  std::optional<ConfigValue> loggedOutConfig_;
  int bootstrapAttempts_ = 0;

  std::unique_ptr<ControllerGraph> graph_;

  std::unique_ptr<board::RemoteConfigRefresher> remoteConfig_;
  std::unique_ptr<board::BoardSdkProvider> sdkProvider_;
  std::unique_ptr<board::DomainStatusNotifier> domainStatus_;
  std::unique_ptr<board::FallbackOssFetcher> fallbackOss_;
  std::unique_ptr<board::InitializationNotifier> ownInitialization_;
  board::InitializationNotifier* initialization_ = nullptr;
  std::unique_ptr<panel_api::PanelServices> panelServices_;
  std::unique_ptr<panel_api::BoardSdkReadiness> sdkReadiness_;
  std::unique_ptr<update::SdkPanelVersionSource> panelVersions_;
  std::unique_ptr<update::RemoteConfigRefresh> updateRemoteConfig_;
  std::unique_ptr<update::ConnectionProbe> updateConnection_;
  std::unique_ptr<panel_api::AccountRefresh> accountRefresh_;
  std::shared_ptr<panel_api::AccountPlanSource> planSource_;
  std::unique_ptr<panel_api::PanelReadyNotice> quietPanelReady_;
  std::unique_ptr<panel_api::AccountStartup> accountStartup_;
  std::unique_ptr<VeltraDeviceStore> devices_;
  std::unique_ptr<panel_api::SessionEndImpl> sessionEnd_;
  std::unique_ptr<panel_api::SupportChatPrewarm> supportChat_;
  std::unique_ptr<panel_api::SignIn> accountSignIn_;
  std::unique_ptr<CommerceBinding> commerce_;

  std::unique_ptr<ModuleUpdateRoad> updateRoad_;
  std::unique_ptr<ControllerTimerSteps> timerSteps_;
  std::unique_ptr<ApplicationState> application_;
  std::unique_ptr<RootDisposal> rootDisposal_;
  std::unique_ptr<TrayActions> trayActions_;
  std::unique_ptr<TrayManager> tray_;
  std::unique_ptr<AppLifecycleObserver> appLifecycle_;
  std::unique_ptr<WindowShellAutoLaunch> autoLaunch_;
  QMetaObject::Connection appLifecycleChanges_;

  std::unique_ptr<ShellStartSteps> steps_;
  std::shared_ptr<FolderGeoAssets> geo_;
  std::unique_ptr<PostFrameStart> postFrame_;

  std::unique_ptr<SignInState> signIn_;
  std::unique_ptr<screens::tools::ConnectivityProbeService> connectivityProbe_;
  std::unique_ptr<AppRouterHost> routerHost_;
  AppRouterFactory* routers_ = nullptr;
  std::unique_ptr<WindowFrameScheduler> windowFrames_;
  std::optional<ApplicationInitResult> init_;
  // Gone with the composition: what outlives it (the panel SDK's fallback probe) checks it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<SettingsSaveNotice> saveNotice_;
  // From the start on: the settings the user changes reach the core (a hot patch of the running
  // one, or a setup again).
  std::unique_ptr<CoreSettingsWatcher> coreSettings_;
};

}  // namespace vusk::shell
