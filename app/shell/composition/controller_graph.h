#pragma once

// The connection controller and everything it is built from: the core owner over the core
// executable, the session, the connect intent and the shared helpers, the app controller with
// each of its seams bound to the module that owns it, and the controller lifecycle around it.
// The shell builds it once; the start-up attaches its controller.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/app_controller.h"
#include "core/controller_lifecycle.h"
#include "core/controller_seam_sources.h"
#include "core/external_core_handler.h"
#include "core_config/generator.h"
#include "screens/tools/diagnostics/connection_self_check.h"
#include "shell/app/post_frame_start.h"
#include "subscription/profile_import_service.h"
#include "subscription/profile_source_service.h"
#include "subscription/subscription_guard_service.h"

namespace vusk {
class PreferencesStore;
class ExitProxySteps;
class HelperClient;
class HelperCoreStopper;
class DownloadOrchestrator;
class LoggedOutBootstrap;
class NodeFavoritesStore;
class ProfileFileStore;
class ProfileUpdater;
class SubscriptionDownloader;
namespace panel_api {
class AccountNotifier;
class ControllerApplyHook;
}  // namespace panel_api
}  // namespace vusk

namespace vusk::shell {

// The machine's network as the platform reports it: reachable unless it is known to be
// disconnected (an unknown state counts as reachable). A stated reachability (the runner's
// environment) stands instead of the platform's report.
class SystemNetworkReachability final : public NetworkReachability {
 public:
  explicit SystemNetworkReachability(std::optional<bool> stated = std::nullopt)
      : stated_(stated) {}
  QCoro::Task<bool> isNetworkReachable() override;

 private:
  std::optional<bool> stated_;
};

// Why the signed-in account has no nodes, from the account's subscription and the panel's clock.
class AccountNotifierStatus final : public AccountStatus {
 public:
  AccountNotifierStatus(Clock& clock,
                        std::function<std::shared_ptr<panel_api::AccountNotifier>()> account)
      : clock_(clock), account_(std::move(account)) {}
  VeltraEmptyReason accountBlockReason() override;

 private:
  Clock& clock_;
  std::function<std::shared_ptr<panel_api::AccountNotifier>()> account_;
};

// The core's log events on the app's message bus, and the core's log stream opened.
class BusCoreLogForwarding final : public CoreLogForwarding {
 public:
  explicit BusCoreLogForwarding(ExternalCoreHandler& handler) : handler_(handler) {}
  void startCoreLogForwarding() override;

 private:
  ExternalCoreHandler& handler_;
};

// What the graph is built from: the modules that own the seams, built by the composition root
// before it.
struct ControllerGraphParts {
  Clock& clock;
  state::Container& container;
  PreferencesStore& prefs;
  // The core's home folder and its executable.
  QString homeDir;
  QString coreExecutable;
  // The subscription module: the plan guard, the import, the re-application of the current
  // profile and the profile store as the connect road needs it.
  ConnectGuard& guard;
  SubscriptionImporter& importer;
  ProfileReapplier& reapplier;
  ProfileSource& profiles;
  // The configuration builder's environment (core_config).
  GeneratorEnv generator;
  // The helper client's TUN readiness; none: no privileged helper on this platform.
  TunReadiness* tun = nullptr;
  // The exit order's system-proxy release and helper core stop (helper_client).
  ExitProxySteps& exitProxy;
  HelperCoreStopper* helper = nullptr;
  // The helper service that runs the core with rights (TUN, or whenever its handshake passes);
  // none: every core runs as the user.
  HelperClient* helperCores = nullptr;
  // The signed-in account (panel_api), asked at each use.
  std::function<std::shared_ptr<panel_api::AccountNotifier>()> account;
  // The settings document stored (the preferences save).
  std::function<QCoro::Task<void>()> savePreferences;
  // Where the traffic totals are kept (default: nowhere).
  TrafficStore::StoreSource trafficPreferences = {};
  // How each start's core process is made (default: coreInstanceFactory over these parts).
  ExternalCoreHandler::InstanceFactory coreInstances = {};
  // The lifecycle's steps other modules own (the wiring binds them later as well).
  ControllerLifecycle::Hooks lifecycleHooks = {};
  // Where the connection self-check measures (default: its public hosts).
  screens::tools::SelfCheckTargets selfCheckTargets = {};
  // Whether the machine's network is reachable, as stated by the runner; none: the platform's.
  std::optional<bool> networkReachable = std::nullopt;
};

// The instances of the core owner's starts: through the helper service when the start asks
// for it and a helper is there, else as the user.
struct CoreInstanceSources {
  Clock& clock;
  SelfHealPause& pause;
  QString homeDir;
  QString coreExecutable;
  HelperClient* helper = nullptr;
  CoreStartPatch patch = coreStartPatch;
};
ExternalCoreHandler::InstanceFactory coreInstanceFactory(CoreInstanceSources sources);

class ControllerGraph {
 public:
  // Throws std::invalid_argument when a required part is missing.
  explicit ControllerGraph(ControllerGraphParts parts);
  ~ControllerGraph();
  ControllerGraph(const ControllerGraph&) = delete;
  ControllerGraph& operator=(const ControllerGraph&) = delete;

  AppController& controller() { return *controller_; }
  const std::shared_ptr<AppController>& sharedController() const { return controller_; }
  ControllerLifecycle& lifecycle() { return *lifecycle_; }
  ExternalCoreHandler& handler() { return *handler_; }
  VpnSession& session() { return *session_; }
  DataPathTransition& dataPath() { return dataPath_; }
  ConnectIntent& intent() { return intent_; }
  Debouncer& debouncer() { return debouncer_; }
  // Today's and the lifetime traffic counters (the monitor page reads today's).
  TrafficStore& trafficStore() { return traffic_; }
  // The machine's network as the platform reports it.
  NetworkReachability& network() { return network_; }
  CoreLogForwarding& logForwarding() { return logForwarding_; }
  // The connection self-check over this graph's controller, on the system's resolver, network
  // information and proxy setting; the diagnostic bundle runs it.
  screens::tools::ConnectionSelfCheck& selfCheck() { return *selfCheck_; }
  // The seams as bound to the controller.
  const AppController::Seams& seams() const { return seams_; }
  // What the graph was built from.
  const ControllerGraphParts& parts() const { return parts_; }

  // Stops the core (the process exits with the app); awaited before the graph goes.
  QCoro::Task<void> stopCore();

 private:
  ControllerGraphParts parts_;
  SelfHealPause pause_;
  DataPathTransition dataPath_;
  ConnectIntent intent_;
  Debouncer debouncer_;
  TrafficStore traffic_;
  std::unique_ptr<ExternalCoreHandler> handler_;
  std::unique_ptr<VpnSession> session_;
  GeneratorSetupBuilder builder_;
  StoredControllerPreferences preferences_;
  SystemNetworkReachability network_;
  AccountNotifierStatus account_;
  BusCoreLogForwarding logForwarding_;
  AppController::Seams seams_;
  std::shared_ptr<AppController> controller_;
  std::unique_ptr<ControllerLifecycle> lifecycle_;
  screens::tools::SystemHostResolver resolver_;
  screens::tools::PlatformConnectionTypes connectionTypes_;
  screens::tools::PlatformSystemProxyReader systemProxy_;
  std::unique_ptr<screens::tools::ConnectionSelfCheck> selfCheck_;
};

// What the subscription module's seams are built from.
struct SubscriptionSeamParts {
  Clock& clock;
  state::Container& container;
  ProfileFileStore& files;
  // The downloads of imports and of profile updates.
  DownloadOrchestrator& downloads;
  // Whose data-path wait the core hook passes on.
  SubscriptionDownloader& downloader;
  // Takes the core back after an import the logout cancelled.
  LoggedOutBootstrap& bootstrap;
  NodeFavoritesStore* favorites = nullptr;
  // The import's environment; its container, files and core are filled in here, and its
  // download (when none is given) and favourites store (when none) from these parts.
  ImportEnvironment import = {};
  // The plan guard's hooks; a connection pair left empty is the graph's controller's.
  GuardHooks guard = {};
  // reportIssue(type, message) of the profile updates; none: not reported.
  std::function<void(const QString&, const QString&)> reportIssue = {};
};

// The subscription module's four seams of the controller: the plan guard, the import, the
// re-application and the profile source. They are built before the graph (its parts take them)
// and linked to its controller once the graph exists, since the core hook they act through and
// the profile updater over it need that controller. Outlives the graph.
class SubscriptionSeams {
 public:
  explicit SubscriptionSeams(SubscriptionSeamParts parts);
  ~SubscriptionSeams();
  SubscriptionSeams(const SubscriptionSeams&) = delete;
  SubscriptionSeams& operator=(const SubscriptionSeams&) = delete;

  SubscriptionGuardService& guard() { return guard_; }
  ProfileImportNotifier& importer() { return importer_; }
  ProfileImportService& imports() { return imports_; }
  ProfileSourceService& profiles() { return profiles_; }
  // The signed-in account and its plan for the guard and the profile source; none: not known.
  void setAccount(std::shared_ptr<PanelSubscriptionSource> account);

  // The core hook over the graph's controller, the profile updater over it, and the guard's
  // connection pair; once.
  void link(ControllerGraph& graph);
  bool linked() const { return updater_ != nullptr; }
  // Valid after link.
  ProfileUpdater& updater() { return *updater_; }
  panel_api::ControllerApplyHook& coreHook() { return *coreHook_; }

 private:
  SubscriptionSeamParts parts_;
  ProfileSourceService profiles_;
  ProfileImportService imports_;
  ProfileImportNotifier importer_;
  SubscriptionGuardService guard_;
  std::unique_ptr<panel_api::ControllerApplyHook> coreHook_;
  std::unique_ptr<ProfileUpdater> updater_;
};

// The start steps the graph answers itself: the controller's attachment, the core, the session,
// the connect decision's status change, the core-start hook slots and the quit road. The
// composition root derives from it for the steps other parts own (tray, power channel, log
// file, account check, app links, launch at login, window, TUN component).
class GraphStartSteps : public StartSteps {
 public:
  explicit GraphStartSteps(ControllerGraph& graph) : graph_(graph) {}

  // With a mounted root navigator: the graph's controller attached application-wide.
  bool reattachControllerWithNavigator() override;
  void installCoreStartHooks(std::function<void(int, std::optional<int>)> mixedPort,
                             std::function<void(bool)> tunFallback) override;
  bool isCoreRunning() override;
  void startCoreLogStream() override;
  QCoro::Task<void> reapplyCurrentProfile() override;
  bool vpnSessionActive() override;
  QCoro::Task<void> updateStatus(bool connect) override;
  QCoro::Task<void> requestQuit(QuitSource source) override;

 protected:
  ControllerGraph& graph_;
};

// Attaches `controller` as the application-wide one (null detaches).
void attachAppController(AppController* controller);

}  // namespace vusk::shell
