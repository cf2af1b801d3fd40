/*
 * Builds the connection controller with its core owner, session and seams, and adapts other
 * modules to the interfaces these expect. The ControllerGraph constructor checks its parts, fills
 * the core owner's hooks, and only then creates the controller, the lifecycle and the self-check.
 * SubscriptionSeams has to exist before the graph, whose parts refer to its services; link() later
 * hands it the finished controller. GraphStartSteps passes start-up and quit steps on to the
 * graph. Most objects here hold references or bare pointers to one another, so the order of
 * building and destroying matters.
 */
#include "shell/composition/controller_graph.h"

#include <QJsonDocument>
#include <QNetworkInformation>
#include <stdexcept>

#include "core/connect_errors.h"
#include "core/runtime_state.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "helper_client/helper_client.h"
#include "helper_client/helper_core_launcher.h"
#include "helper_client/windows_probes.h"
#include "panel/clock_skew.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/controller_apply_hook.h"
#include "platform/pipe.h"
#include "shell/app/app_controller_factory.h"
#include "shell/boot/data_folder_repair.h"
#include "state/global_app_state.h"
#include "subscription/download_orchestration.h"
#include "subscription/profile_update.h"

namespace vusk::shell {

QCoro::Task<bool> SystemNetworkReachability::isNetworkReachable() {
  if (stated_) co_return *stated_;
  // Loaded on first use; once an instance exists, later calls skip this. If no backend loads, the
  // instance stays null and the network counts as reachable.
  if (QNetworkInformation::instance() == nullptr) QNetworkInformation::loadDefaultBackend();
  const QNetworkInformation* info = QNetworkInformation::instance();
  if (info == nullptr) co_return true;
  co_return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

VeltraEmptyReason AccountNotifierStatus::accountBlockReason() {
  // The account is fetched anew on each call, and the shared pointer keeps the notifier alive
  // while its state is read. With no account the subscription is empty, and the reason is worked
  // out from that.
  const std::shared_ptr<panel_api::AccountNotifier> account = account_ ? account_() : nullptr;
  const std::optional<DomainSubscription> subscription =
      account ? account->state().subscription : std::nullopt;
  // Shifts the machine's time by the panel's offset: with an offset count of 90000, 12:00:00
  // becomes 12:01:30. The reason is thus judged at the panel's time even when the local clock is
  // off.
  const QDateTime serverNow = clock_.now().addMSecs(board::panelClockOffset().count());
  return accountBlockReasonOf(subscription, serverNow);
}

void BusCoreLogForwarding::startCoreLogForwarding() {
  // The event hook is set before the stream starts, so the first log events already have a
  // receiver. Each event goes through JSON text because the bus takes another JSON type than the
  // handler delivers.
  handler_.hooks().postControllerEvent = [](const QJsonObject& event) {
    coreMessageBus().add(Json::parse(QJsonDocument(event).toJson().toStdString()));
  };
  handler_.streams().setForwardCoreLogs(true);
  handler_.streams().startCoreLogStream();
}

ExternalCoreHandler::InstanceFactory coreInstanceFactory(CoreInstanceSources sources) {
  // The sources are moved into the factory, which reads them again for every start. The strings
  // are its own, but the clock, the pause and the helper are only referred to and must outlive it.
  return [s = std::move(sources)](bool useHelper, int port,
                                  ExternalCoreHandler::StartBudgetFn budget) {
    if (useHelper && s.helper != nullptr)
      return newHelperCoreInstance(s.clock, s.pause, *s.helper, s.homeDir, std::move(budget), port,
                                   &fixDataFolderOwner, s.patch);
    return newUserCoreInstance(s.clock, s.pause, s.coreExecutable, s.homeDir, std::move(budget),
                               port, s.patch);
  };
}

namespace {
// Runs while parts_, the first member, is initialised, so a missing part throws before a core
// owner or session has been made.
ControllerGraphParts checked(ControllerGraphParts parts) {
  if (parts.coreExecutable.isEmpty())
    throw std::invalid_argument("ControllerGraph: no core executable");
  if (!parts.savePreferences) throw std::invalid_argument("ControllerGraph: no preferences save");
  if (!parts.account) throw std::invalid_argument("ControllerGraph: no account source");
  return parts;
}
}  // namespace

// The parameter is moved from at once, so everything after it reads parts_. Members are
// initialised in the order the class declares them: the pause and the data path come before the
// handler that takes them, and the handler before the session and the builder.
ControllerGraph::ControllerGraph(ControllerGraphParts parts)
    : parts_(checked(std::move(parts))),
      pause_(parts_.clock),
      dataPath_(parts_.clock),
      debouncer_(parts_.clock),
      traffic_(parts_.clock, parts_.trafficPreferences),
      handler_(std::make_unique<ExternalCoreHandler>(
          parts_.clock, pause_, dataPath_, parts_.homeDir, parts_.coreExecutable,
          parts_.coreInstances ? parts_.coreInstances
                               : coreInstanceFactory(CoreInstanceSources{
                                     parts_.clock, pause_, parts_.homeDir, parts_.coreExecutable,
                                     parts_.helperCores}))),
      session_(std::make_unique<VpnSession>(parts_.clock, *handler_)),
      builder_(parts_.container, *handler_, parts_.generator),
      preferences_(parts_.container, debouncer_, parts_.savePreferences),
      network_(parts_.networkReachable),
      account_(parts_.clock, parts_.account),
      logForwarding_(*handler_) {
  // Filled by position, so the order must match the fields of AppController::Seams. Several
  // entries point at members of this graph; the TUN entry may be null.
  seams_ = AppController::Seams{&parts_.guard,     &parts_.profiles, &parts_.importer,
                                &parts_.reapplier, &builder_,        &network_,
                                &account_,         &preferences_,    parts_.tun};
  ExternalCoreHandler::Hooks& h = handler_->hooks();
  h.sessionConnected = [this] { return session_->connected(); };
  // controller_ is still null here. This hook and the next read it when called, so neither may run
  // until createAppController below has returned.
  h.disconnectQuietly = [this] { return controller_->updateStatus(false, true, false); };
  h.applyProfileSilently = [this] { controller_->applyProfile(true); };
  // The same route detection the configuration builder asks at each start.
  h.machineHasIpv6 = parts_.generator.detectIpv6Route;
  // The log stream opens at debug when the user chose the core's debug log level.
  h.appLogLevelIsDebug = [this] { return preferences_.userCoreLogLevelIsDebug(); };
  // A core an earlier run left behind (the client was killed) would keep the mixed port and
  // the account's nodes; it goes before every start, and so do the sockets dead cores left.
  h.killStrayCores = [exe = parts_.coreExecutable.toStdString(),
                      home = parts_.homeDir.toStdString()] {
    const int stopped = killStrayCores(exe, home);
    // Comes after the kill, so that sockets left by the cores just stopped can be cleared in the
    // same pass.
    const int sockets = platform::removeDeadPipeSockets("vuskcore-");
    if (stopped > 0 || sockets > 0)
      appLog(QString::fromUtf8("[core] 已结束残留内核 %1 个, 清理失效管道 %2 个")
                 .arg(stopped)
                 .arg(sockets));
  };
  // Without a helper these three hooks are left as they were.
  if (HelperClient* helper = parts_.helperCores) {
    // The handshake decides whether a start without TUN goes through the helper too; a helper
    // of another version may still run a core of its own, which goes before our start.
    h.probeHelper = [helper] { return helper->probeHelper(); };
    // Reports on the most recent handshake and does not start one, so its answer is only as fresh
    // as the last probe.
    h.helperVersionMismatch = [helper] {
      return helper->lastHandshakeReason() == QStringLiteral("version_mismatch");
    };
    h.stopHelperCore = [helper]() -> QCoro::Task<void> {
      QCoro::Task<bool> stopping = helper->stopHelperCore();
      co_await std::move(stopping);
    };
  }
  controller_ = createAppController(AppControllerParts{parts_.clock, parts_.container, *handler_,
                                                       *session_, dataPath_, intent_, debouncer_,
                                                       traffic_, seams_, parts_.savePreferences});
  // The lifecycle and the self-check take the controller by reference, so both are made after it.
  lifecycle_ = std::make_unique<ControllerLifecycle>(
      ControllerLifecycle::Parts{parts_.clock, *controller_, *handler_, *session_, intent_, pause_,
                                 parts_.prefs, parts_.container, debouncer_},
      parts_.exitProxy, parts_.helper, parts_.lifecycleHooks);
  selfCheck_ = std::make_unique<screens::tools::ConnectionSelfCheck>(
      screens::tools::ConnectionSelfCheck::Parts{parts_.clock, parts_.container, *controller_,
                                                 resolver_, connectionTypes_, systemProxy_, nullptr,
                                                 parts_.selfCheckTargets});
}

// Users of the controller go before it. The last reset drops only the graph's share: a copy still
// held from sharedController() would keep the controller alive while the handler and the session
// are destroyed, so such copies must be released first.
ControllerGraph::~ControllerGraph() {
  selfCheck_.reset();
  lifecycle_.reset();
  controller_.reset();
}

QCoro::Task<void> ControllerGraph::stopCore() {
  QCoro::Task<void> stopping = handler_->stopCore();
  co_await std::move(stopping);
}

namespace {
// Works on a copy, and a favourites store or download already given by the caller wins over the
// one in the parts.
ImportEnvironment importEnvironmentOf(const SubscriptionSeamParts& parts) {
  ImportEnvironment env = parts.import;
  env.container = &parts.container;
  env.files = &parts.files;
  env.core = nullptr;  // the core hook comes with link()
  if (!env.favorites) env.favorites = parts.favorites;
  if (!env.downloadSubscription) {
    // Capturing this pointer, not the parts, keeps the hook free of the parts object's lifetime;
    // the orchestrator itself must outlive the hook.
    DownloadOrchestrator* downloads = &parts.downloads;
    env.downloadSubscription = [downloads](QString url) {
      return downloads->downloadSubscription(std::move(url));
    };
  }
  return env;
}

// Serves both the profile source and the updater, so the two download through the same
// orchestrator.
ProfileSourceService::Download profileDownloadOf(DownloadOrchestrator& downloads) {
  return [&downloads](Profile profile) {
    return downloads.downloadProfileSubscription(std::move(profile));
  };
}
}  // namespace

// Each service is handed to the next: the import service to the notifier, the notifier to the
// guard. The core hook and the updater stay null until link().
SubscriptionSeams::SubscriptionSeams(SubscriptionSeamParts parts)
    : parts_(std::move(parts)),
      profiles_(parts_.clock, parts_.container, parts_.files, profileDownloadOf(parts_.downloads)),
      imports_(parts_.clock, importEnvironmentOf(parts_)),
      importer_(parts_.clock, imports_, parts_.container),
      guard_(parts_.clock, importer_, parts_.guard) {}

SubscriptionSeams::~SubscriptionSeams() = default;

void SubscriptionSeams::setAccount(std::shared_ptr<PanelSubscriptionSource> account) {
  // The guard gets a copy first, because the move on the next line leaves the pointer empty.
  guard_.setSource(account);
  profiles_.setAccount(std::move(account));
}

void SubscriptionSeams::link(ControllerGraph& graph) {
  // linked() looks at the updater, which is set only after the core hook has been made and given
  // to the import service.
  if (linked()) throw std::logic_error("SubscriptionSeams: linked twice");
  AppController& controller = graph.controller();
  coreHook_ =
      std::make_unique<panel_api::ControllerApplyHook>(panel_api::ControllerApplyHook::Parts{
          controller, parts_.container, graph.dataPath(), parts_.downloader, parts_.bootstrap,
          parts_.files, parts_.favorites});
  imports_.setCore(coreHook_.get());
  updater_ =
      std::make_unique<ProfileUpdater>(parts_.clock, parts_.container, parts_.files, *coreHook_,
                                       profileDownloadOf(parts_.downloads), parts_.reportIssue);
  ProfileImportNotifier* importer = &importer_;
  profiles_.link(ProfileSourceService::Links{
      updater_.get(), coreHook_.get(), [&controller, importer] {
        // Either flag is enough: an import shown only by the notifier's state still counts as in
        // progress while the controller's own flag is false.
        return controller.importInProgress || importer->state().isImporting;
      }});
  // Starts from a copy of the hooks the guard was built with and fills only the empty ones, then
  // replaces the guard's whole set.
  GuardHooks hooks = parts_.guard;
  if (!hooks.isConnected) hooks.isConnected = [&controller] { return controller.isVpnConnected(); };
  if (!hooks.disconnect) {
    hooks.disconnect = [&controller]() -> QCoro::Task<void> {
      co_await controller.updateStatus(false);
    };
  }
  guard_.setHooks(std::move(hooks));
}

// Stores a bare pointer and takes no ownership, so it has to be replaced or set to null before
// that controller is destroyed.
void attachAppController(AppController* controller) { globalAppState().appController = controller; }

// While no navigator is mounted this returns false and leaves the global pointer unchanged, so the
// call can be repeated later.
bool GraphStartSteps::reattachControllerWithNavigator() {
  // The controller reaches its dialogs through the global navigator at each use, so the one
  // built at set-up serves once a navigator is mounted: it is attached again, not rebuilt (a
  // second controller would share the core owner and the debouncer with the first, and the
  // bindings made on the lifecycle would be lost).
  if (GlobalNavigator::instance().current() == nullptr) return false;
  attachAppController(&graph_.controller());
  return true;
}

void GraphStartSteps::installCoreStartHooks(std::function<void(int, std::optional<int>)> mixedPort,
                                            std::function<void(bool)> tunFallback) {
  // Works on the handler's own hooks by reference: only these two slots change, and those the
  // graph's constructor filled stay in place.
  ExternalCoreHandler::Hooks& h = graph_.handler().hooks();
  h.mixedPortHook = std::move(mixedPort);
  h.tunFallbackHook = std::move(tunFallback);
}

bool GraphStartSteps::isCoreRunning() { return graph_.handler().runState().coreRunning; }

void GraphStartSteps::startCoreLogStream() { graph_.logForwarding().startCoreLogForwarding(); }

QCoro::Task<void> GraphStartSteps::reapplyCurrentProfile() {
  QCoro::Task<void> applying = graph_.seams().reapplier->reapplyCurrentProfile(true);
  co_await std::move(applying);
}

// Asks the session, while isCoreRunning() asks the handler's run state, so the two answers can
// differ.
bool GraphStartSteps::vpnSessionActive() { return graph_.session().connected(); }

QCoro::Task<void> GraphStartSteps::updateStatus(bool connect) {
  QCoro::Task<void> status = graph_.controller().updateStatus(connect, false);
  co_await std::move(status);
}

// Quitting goes through the lifecycle, which was given the exit proxy steps and the helper
// stopper, and not straight to stopCore().
QCoro::Task<void> GraphStartSteps::requestQuit(QuitSource source) {
  QCoro::Task<void> quitting = graph_.lifecycle().requestQuit(source);
  co_await std::move(quitting);
}

}  // namespace vusk::shell
