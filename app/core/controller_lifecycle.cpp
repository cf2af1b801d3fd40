/*
 * Ties the app controller, the core handler and the state container to the helpers for wake
 * recovery, exit, quit, network changes, geo data, system DNS and proxy chains. The constructor
 * gives each helper hooks that lead back to these shared parts, so much of the logic sits in small
 * lambdas. Work that must not overlap a connect or disconnect is queued through
 * serialiseOnAppController and tests its conditions when it runs. Calls to the core ask the
 * handler for the running client each time. Tasks and callbacks can outlive this object, so many
 * hold a copy of alive_, which the destructor clears first.
 */
#include "core/controller_lifecycle.h"

#include "core/app_controller.h"
#include "core/connection_pages.h"
#include "core/controller_client.h"
#include "core/external_core_handler.h"
#include "core/ipv6_probes.h"
#include "core/override_editor.h"
#include "core/quit_wiring.h"
#include "foundation/logger.h"
#include "foundation/task_registry.h"
#include "state/app_holders.h"
#include "state/views.h"

namespace vusk {

namespace {

QString yesNo(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// Makes the hooks through which proxy chains rebuild the core and read the groups. They hold plain
// pointers, so the controller, handler and container must outlive the notifier that gets them.
ProxyChainNotifier::Hooks controllerChainHooks(AppController& controller,
                                               ExternalCoreHandler& handler,
                                               state::Container& container) {
  ProxyChainNotifier::Hooks h;
  AppController* c = &controller;
  state::Container* state = &container;
  // The argument is not used: either value leads to the same setup. The flag is copied before the
  // wait because the controller may be gone when the setup ends. The groups come last, so they are
  // read after the new setup.
  h.rebuild = [c](bool) -> QCoro::Task<void> {
    const std::shared_ptr<const bool> alive = c->aliveFlag();
    co_await c->setupWithDecryptRecovery();
    if (!*alive) co_return;
    co_await c->updateGroups();
  };
  h.groups = [state] { return state->read(holders::groupsProvider); };
  h.allNodeNames = [state] {
    std::vector<std::string> names;
    std::set<std::string> seen;
    // Lists each name once, in the order it first appears: groups with [a, b] and [b, c] give a,
    // b, c. The set only finds duplicates, the vector keeps the order.
    for (const Group& g : state->read(holders::groupsProvider))
      for (const Proxy& p : g.all)
        if (seen.insert(p.name).second) names.push_back(p.name);
    return names;
  };
  h.chainNodeNames = [state] {
    return chainProviderNodeNames(state->read(holders::groupsProvider));
  };
  ExternalCoreHandler* owner = &handler;
  h.globalMode = [owner] { return owner->selection().isGlobalMode(); };
  h.changeProxyUnlessSmart = [c](std::string group, std::string node) {
    return c->nodeSwitcher().changeProxyUnlessSmart(std::move(group), std::move(node));
  };
  return h;
}

// The helpers are members whose hooks capture this, so the object must stay at one address for its
// whole life.
ControllerLifecycle::ControllerLifecycle(Parts parts, ExitProxySteps& systemProxy,
                                         HelperCoreStopper* helper, Hooks hooks)
    : parts_(parts),
      hooks_(std::move(hooks)),
      markers_(parts.preferences),
      wake_(
          parts.clock, parts.pause, markers_,
          WakeRecovery::Hooks{
              [this] { return parts_.session.connected() && parts_.intent.wantConnected; },
              [this] { return static_cast<std::int64_t>(parts_.intent.intentCounter); },
              // On the status chain: a connect or disconnect in progress ends first.
              [this]() -> QCoro::Task<bool> {
                // Shared, because the queued job writes it and this coroutine reads it afterwards.
                // It starts false, so a job that finds the object gone or the session ended
                // reports the core as not alive.
                auto alive = std::make_shared<bool>(false);
                // Queued: it may run after this object went.
                std::function<QCoro::Task<void>()> job = [this, alive,
                                                          owner = alive_]() -> QCoro::Task<void> {
                  if (!*owner || !parts_.session.connected()) co_return;
                  *alive = co_await parts_.handler.isCoreAlive();
                };
                // A coroutine lambda's captures live in the function object, not in its frame.
                // That is why job is moved along: whoever runs it has to keep it until it has
                // finished.
                co_await parts_.controller.serialiseOnAppController(std::move(job));
                co_return *alive;
              },
              [this]() -> QCoro::Task<void> {
                if (!parts_.session.connected()) co_return;
                // The core may have lost its state while asleep: load the configuration anew.
                invalidateCoreConfigCache(parts_.handler);
                // The handler and the controller each have a cache to drop, and both go before the
                // setup, so that it does not rely on what was loaded before the sleep.
                parts_.controller.invalidateCoreConfigCache();
                co_await parts_.controller.setupWithDecryptRecovery();
              },
              [this]() -> QCoro::Task<void> {
                if (!parts_.session.connected()) co_return;
                const std::shared_ptr<bool> alive = alive_;
                appLog(QString::fromUtf8("[wake] 清 DNS 缓存 + 陈旧连接让新链路重拨"));
                // DNS goes first: connections dropped after it are dialled again with fresh
                // lookups instead of answers cached before the sleep.
                const bool dns = co_await flushDnsCache();
                if (!*alive) co_return;
                const bool conn = co_await closeAllConnections();
                // Success is silent. A failed step is only logged, and the IP check below still
                // follows.
                if (!dns || !conn)
                  appLog(QString::fromUtf8("[wake] 清缓存: dns=") + yesNo(dns) +
                         QStringLiteral(" conn=") + yesNo(conn));
                if (!*alive) co_return;
                scheduleCheckIpNumIncrement();
              },
              [this](std::int64_t counter) -> QCoro::Task<void> {
                std::function<QCoro::Task<void>()> job = [this, counter,
                                                          owner = alive_]() -> QCoro::Task<void> {
                  // Tested when the job runs, not when it is queued, since the intent may change
                  // while it waits. If the recovery passes counter 4 and the counter is now 5, the
                  // failure belongs to an old intent and is not reported.
                  if (!*owner || static_cast<std::int64_t>(parts_.intent.intentCounter) != counter)
                    co_return;
                  // The controller takes a failure as an exception pointer, so one is made here
                  // without being thrown.
                  std::exception_ptr reason =
                      std::make_exception_ptr(std::runtime_error("recovery_exhausted"));
                  co_await parts_.controller.onBackgroundRebuildFailure(QStringLiteral("wake"),
                                                                        reason, true);
                };
                co_await parts_.controller.serialiseOnAppController(std::move(job));
              },
              [](const QString& line) { appLog(line); }}),
      exit_(
          parts.clock, systemProxy, helper,
          ExitHandler::Hooks{[this] {
                               // Raising the generation and cancelling the session attempts go
                               // together; the quit intent of quit_ is given the same two steps.
                               parts_.controller.bumpGeneration();
                               parts_.controller.cancelVpnSessionAttempts();
                             },
                             [this]() -> QCoro::Task<void> {
                               // Hooks the owner left empty are skipped here and below, because
                               // calling an empty std::function throws.
                               if (hooks_.savePreferences) co_await hooks_.savePreferences();
                             },
                             [this](bool on) { return applyAutoSystemDns(on); },
                             [this] { return mixedPortInEffect(); },
                             [this] { parts_.handler.shutdownCoreForExit(); },
                             [this] { return parts_.handler.setupInFlight(); },
                             [this]() -> QCoro::Task<void> { co_await parts_.handler.stopCore(); },
                             [this]() -> QCoro::Task<void> {
                               // Saving involves no wait; the co_return is what makes this lambda
                               // the coroutine that the hook's type asks for.
                               parts_.controller.saveTrafficAtExit();
                               co_return;
                             },
                             [this] {
                               if (hooks_.destroyWindow) hooks_.destroyWindow();
                             },
                             [](const QString& line) { appLog(line); }}),
      quit_(parts.clock,
            QuitCoordinator::Hooks{
                makeRecordQuitIntent(QuitIntentParts{
                    &parts.intent, [this] { parts_.controller.bumpGeneration(); },
                    [this] { parts_.controller.cancelVpnSessionAttempts(); }, &wake_, &markers_}),
                [this] { return parts_.session.connected(); },
                [this] { return parts_.controller.updateStatus(false); },
                [this](QuitSource source) -> QCoro::Task<QuitChoice> {
                  // With nobody to ask, the quit goes ahead.
                  if (!hooks_.askQuitChoice) co_return QuitChoice::quitAnyway;
                  const QuitChoice choice = co_await hooks_.askQuitChoice(source);
                  co_return choice;
                },
                [this] {
                  // An owner that gives disposeApplicationRoot takes over this step, and the exit
                  // handler is then not called from here.
                  return hooks_.disposeApplicationRoot ? hooks_.disposeApplicationRoot()
                                                       : exit_.handleExit();
                },
                [this] { return wake_.pendingCoreRestart(); },
                [](const QString& line) { appLog(line); }}),
      network_(NetworkChangeHandler::Hooks{
          [this] { return hooks_.interfaces ? hooks_.interfaces() : systemNetworkInterfaces(); },
          [this] {
            if (hooks_.clearLookupCaches) hooks_.clearLookupCaches();
          },
          [this] { return flushDnsCache(); }, [this] { return parts_.handler.reapplyIpv6(); },
          [this] { return closeAllConnections(); },
          [this] { parts_.controller.latency().clearCaches(); },
          [this] { scheduleCheckIpNumIncrement(); }, [](const QString& line) { appLog(line); },
          [this] {
            // The owner's answer wins over the global app state. service_ decides the same way, so
            // both helpers see the same mode.
            return hooks_.runningInServiceMode ? hooks_.runningInServiceMode()
                                               : globalAppState().serviceMode;
          },
          [this](bool isSwitch) { return serviceNetworkChange(isSwitch); }}),
      fakeIp_(FakeIpConflictWarner::Hooks{
          [this] { return parts_.handler.runState().dnsBlock; },
          [this] { return hooks_.interfaces ? hooks_.interfaces() : systemNetworkInterfaces(); },
          [this](const QString& key, const QString& value) {
            if (hooks_.setIssueTag) hooks_.setIssueTag(key, value);
          },
          [this](const QString& text, Millis duration) {
            if (hooks_.toast) hooks_.toast(text, duration);
          },
          [](const QString& line) { appLog(line); }}),
      geoOnce_([this]() -> QCoro::Task<std::optional<QString>> {
        // The client is looked up when an update starts, not when the hook is made. The timed
        // updater below goes through geoOnce_ too instead of starting its own update.
        QCoro::Task<std::optional<QString>> updating =
            updateGeoDatabase(parts_.handler.runningClient(), [](const QString& line) { appLog(line); });
        co_return co_await std::move(updating);
      }),
      geo_(parts.clock, parts.preferences,
           GeoAutoUpdater::Hooks{[this] { return parts_.session.connected(); },
                                 [this] { return geoOnce_.geoDataUpdateOnce(); },
                                 [](const QString& line) { appLog(line); }}),
      service_(parts.clock, ServiceNetworkChange::Hooks{
                                []() -> QCoro::Task<bool> {
                                  // The route is probed anew on each call, and the result is
                                  // logged with its basis before it is returned.
                                  const Ipv6Detection found = co_await detectIpv6RouteWithBasis();
                                  logIpv6Availability(found.result, found.basis);
                                  co_return found.result;
                                },
                                [this] { return readStoredConfigSetting(&parts_.preferences); },
                                [this] {
                                  return hooks_.runningInServiceMode ? hooks_.runningInServiceMode()
                                                                     : globalAppState().serviceMode;
                                },
                                [this](bool enable) -> QCoro::Task<bool> {
                                  // A given hook replaces sending over vpnChannel_, and its result
                                  // is passed on in the same way.
                                  if (hooks_.setCoreIpv6) {
                                    const bool sent = co_await hooks_.setCoreIpv6(enable);
                                    co_return sent;
                                  }
                                  const bool sent = co_await vusk::setCoreIpv6(&vpnChannel_, enable,
                                                                               parts_.clock);
                                  co_return sent;
                                },
                                {},
                                [](const QString& line) { appLog(line); }}),
      dnsSwitch_([this](bool restore) -> QCoro::Task<void> {
        // Without the hook this step does nothing and still completes.
        if (hooks_.systemDnsStep) co_await hooks_.systemDnsStep(restore);
      }),
      dnsFollower_(parts.container, [this](bool on) { return applyAutoSystemDns(on); }) {
  // An edit to the overrides asks for a new core setup. What is returned here is kept as a member,
  // and the destructor resets it before the rest goes.
  overrideEdits_ =
      followOverrideEdits(parts_.container, [this] { parts_.controller.scheduleCoreSetup(); });
  // After every completed connect, without waiting for it.
  parts_.controller.setFakeIpConflictWarning([this, alive = alive_] {
    // The controller keeps this callback, so the flag is tested before fakeIp_ is touched.
    if (!*alive) return;
    // The warner is passed as an argument because a coroutine copies its parameters into its
    // frame, while captures would die with this temporary lambda. Exceptions end inside, as nobody
    // waits for the task.
    auto detached = [](FakeIpConflictWarner* warner) -> CorrelatedTask<void> {
      try {
        co_await warner->warnFakeIpConflict();
      } catch (...) {
      }
    }(&fakeIp_);
  });
}

// The flag falls first, so a callback that runs during the steps below already finds it false.
ControllerLifecycle::~ControllerLifecycle() {
  *alive_ = false;
  overrideEdits_.reset();
  // The groups listener holds a plain pointer to the notifier, so it is dropped while chains_
  // still exists.
  chainNames_.reset();
  // The listener is set only in startProxyChains, so an object that never started chains leaves it
  // alone.
  if (chains_) setChainBuildOverallListener(nullptr);
  parts_.controller.setFakeIpConflictWarning(nullptr);
}

QCoro::Task<void> ControllerLifecycle::serviceNetworkChange(bool isSwitch) {
  co_await service_.serviceNetworkChange(coreSource(), isSwitch);
}

// The exit handler and dnsFollower_ both come through here, so a given hook replaces dnsSwitch_
// for both.
QCoro::Task<void> ControllerLifecycle::applyAutoSystemDns(bool on) {
  if (hooks_.applyAutoSystemDns) {
    co_await hooks_.applyAutoSystemDns(on);
    co_return;
  }
  co_await dnsSwitch_.applyAutoSystemDns(on);
}

// Returns a way to get the client rather than the client itself: a client belongs to one started
// core, so a kept pointer could be stale after a restart. The handler must outlive the returned
// function, but this object need not.
ControllerSource ControllerLifecycle::coreSource() const {
  ExternalCoreHandler* owner = &parts_.handler;
  return [owner] { return owner->runningClient(); };
}

QCoro::Task<bool> ControllerLifecycle::closeConnection(QString id) {
  // The vusk:: is needed here and in the methods below: an unqualified name would find the member
  // itself, which hides the free function.
  return vusk::closeConnection(coreSource(), std::move(id));
}

QCoro::Task<QString> ControllerLifecycle::fetchConnectionsText() {
  return vusk::fetchConnectionsText(coreSource());
}

QCoro::Task<QString> ControllerLifecycle::fetchRulesText() {
  return vusk::fetchRulesText(coreSource());
}

QCoro::Task<std::vector<CoreRule>> ControllerLifecycle::readRunningCoreRules() {
  return vusk::readRunningCoreRules(coreSource());
}

QString ControllerLifecycle::memoryReportJson() {
  return vusk::memoryReportJson(&parts_.handler.streams());
}

ProxyChainNotifier& ControllerLifecycle::startProxyChains(ProxyChainStore& store,
                                                          ProxyChainNotifier::Hooks pageHooks) {
  // Later calls return the same notifier, and the store and hooks they bring are ignored.
  if (chains_) return *chains_;
  ProxyChainNotifier::Hooks own =
      controllerChainHooks(parts_.controller, parts_.handler, parts_.container);
  // These six come from the controller whatever the page set. The page's other hooks stay, and a
  // log is filled in only when it is missing.
  pageHooks.rebuild = std::move(own.rebuild);
  pageHooks.groups = std::move(own.groups);
  pageHooks.allNodeNames = std::move(own.allNodeNames);
  pageHooks.chainNodeNames = std::move(own.chainNodeNames);
  pageHooks.globalMode = std::move(own.globalMode);
  pageHooks.changeProxyUnlessSmart = std::move(own.changeProxyUnlessSmart);
  if (!pageHooks.log) pageHooks.log = [](const QString& line) { appLog(line); };
  chains_ = std::make_unique<ProxyChainNotifier>(store, std::move(pageHooks));
  // The check follows the subscription's node names and every new build result.
  ProxyChainNotifier* chains = chains_.get();
  // Groups can change without their node names changing, for example by a new selection, so the
  // names are compared and the notifier hears only of a real difference.
  chainNames_ =
      parts_.container.holder(holders::groupsProvider)
          .listen([chains](const std::vector<Group>& previous, const std::vector<Group>& next) {
            if (chainProviderNodeNames(previous) != chainProviderNodeNames(next))
              chains->nodeNamesChanged();
          });
  // The build result itself is not used; it is just the signal to check again. The flag guards
  // chains, which dangles once this object is gone.
  setChainBuildOverallListener([chains, alive = alive_](ProxyChainBuild) {
    if (*alive) chains->recheckProxyChain();
  });
  // Started after both listeners are in place, so a change during the load is not missed. It is
  // not awaited, so the caller may get the notifier before the load has finished.
  chainsFirstLoad_.emplace(chains_->loadProxyChainForView());
  return *chains_;
}

int ControllerLifecycle::mixedPortInEffect() const {
  // The port the core runs with can differ from the setting: with 7891 in use and 7890 set, the
  // answer is 7891. The setting counts only when no used port is recorded.
  if (const auto used = parts_.handler.runState().usedMixedPort) return *used;
  return static_cast<int>(parts_.container.read(holders::patchClashConfigProvider).mixedPort);
}

// The returned text is always empty, whether the core was stopped, was not running or the job was
// skipped.
QCoro::Task<QString> ControllerLifecycle::stopCoreWhileSignedOut(
    std::function<bool()> stillSignedOut) {
  ExternalCoreHandler* owner = &parts_.handler;
  std::function<QCoro::Task<void>()> job = [owner, stillSignedOut = std::move(stillSignedOut),
                                            alive = alive_]() -> QCoro::Task<void> {
    // Tested when the job's turn comes, as a sign-in may have happened while it waited. An empty
    // function counts as still signed out. The alive flag comes first, before the caller's
    // function and the handler are used.
    if (!*alive || (stillSignedOut && !stillSignedOut())) co_return;
    if (!owner->runState().coreRunning) co_return;
    co_await owner->stopCore();
  };
  co_await parts_.controller.serialiseOnAppController(std::move(job));
  co_return QString();
}

QCoro::Task<QString> ControllerLifecycle::startCoreWhileSignedOut(
    SetupParams params, std::function<bool()> stillSignedOut) {
  ExternalCoreHandler* owner = &parts_.handler;
  // Stays empty when the job is skipped, so an empty text alone does not prove that a setup ran.
  auto result = std::make_shared<QString>();
  // Held through a pointer because captures are const in a lambda without mutable, where a move
  // would quietly become a copy. The job moves the parameters out, so it may run only once.
  auto handed = std::make_shared<SetupParams>(std::move(params));
  std::function<QCoro::Task<void>()> job = [owner, handed, result,
                                            stillSignedOut = std::move(stillSignedOut),
                                            alive = alive_]() -> QCoro::Task<void> {
    if (!*alive || (stillSignedOut && !stillSignedOut())) co_return;
    *result = co_await owner->setupConfig(std::move(*handed));
  };
  co_await parts_.controller.serialiseOnAppController(std::move(job));
  co_return *result;
}

bool ControllerLifecycle::coreRunsUserNodes() const {
  // One copy of the state, so both fields come from the same moment. lastStartHadRealNodes speaks
  // only of the last start, so coreRunning is needed as well.
  const CoreRunState state = parts_.handler.runState();
  return state.coreRunning && state.lastStartHadRealNodes;
}

QCoro::Task<bool> ControllerLifecycle::flushDnsCache() {
  // Without a running client the answer is false, the same as for a failed call. Nothing of this
  // object is used after the wait, so it may go while the request is out.
  const bool ok =
      co_await callRunningClient(parts_.handler.runningClient(), &ControllerClient::flushDnsCache);
  co_return ok;
}

QCoro::Task<bool> ControllerLifecycle::closeAllConnections() {
  const bool ok = co_await callRunningClient(parts_.handler.runningClient(),
                                             &ControllerClient::closeAllConnections);
  co_return ok;
}

// Calls close together count as one: a wake and a network change in quick succession raise the
// number by 1, not 2. The task captures the container instead of this object, which may be gone
// when the delay ends.
void ControllerLifecycle::scheduleCheckIpNumIncrement() {
  state::Container* container = &parts_.container;
  parts_.debouncer.debounceTask(FunctionTag::addCheckIpNum, [container] {
    updateRuntimeState(*container, [](const AppState& s) {
      AppState next = s;
      ++next.checkIpNum;
      return next;
    });
  });
}

}  // namespace vusk
