/*
 * Drives the core and the VPN session from requests, timers and core events, and writes the
 * outcome into the shared state container. A connect goes from updateStatus through the serial
 * chain to runUpdateStatus and connectCore, which run setup if needed and then start the session;
 * profile and settings changes reach the core through debounced tasks that run off that chain.
 * Work superseded by a newer request notices it by comparing its generation number with the
 * counter. Coroutines copy the shared alive flag before waiting and read it afterwards, because
 * the controller may be destroyed in between. Failures of background rebuilds meet in
 * onBackgroundRebuildFailure, which decides whether to fall back to disconnected.
 */
#include "core/app_controller.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "core/connect_errors.h"
#include "core/controller_client.h"
#include "core/runtime_state.h"
#include "core_config/real_nodes.h"
#include "foundation/error_text.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "net/controller_error.h"
#include "state/clash_patch.h"
#include "state/app_holders.h"
#include "state/views.h"

namespace vusk {

namespace {

// Rethrows the stored exception to reach its dynamic type, since an exception_ptr can't be
// inspected directly. The name is the implementation's own spelling, so it suits logs, not
// comparisons. Null and exceptions outside std::exception give "unknown".
QString errorTypeName(std::exception_ptr e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return QString::fromLatin1(typeid(x).name());
  } catch (...) {
  }
  return QStringLiteral("unknown");
}

// A caught failure that is a network failure, by its kind or its text.
bool isNetworkFailure(std::exception_ptr e) {
  try {
    // Rethrowing a null exception_ptr is undefined behaviour, hence the test; null counts as no
    // network failure.
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return isNetworkError(x);
  } catch (...) {
  }
  return false;
}

// An empty text shows nothing, so callers can pass on a message function's result unchecked.
void showError(const QString& text) {
  if (!text.isEmpty()) showToast(text, std::nullopt, false, ToastKind::error);
}

// The transform returns a changed copy, and the container replaces its state with it. Callers here
// go through the addCheckIpNum debounce, so a burst of events raises the number once.
void incrementCheckIp(state::Container& container) {
  updateRuntimeState(container, [](const AppState& s) {
    AppState next = s;
    ++next.checkIpNum;
    return next;
  });
}

// Expects a non-null exception, as it rethrows without a test. Three sources count as a timeout:
// the overall limit, a withTimeLimit limit, and a controller request that timed out while
// connecting or receiving; other controller errors give false.
bool isTimeoutError(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const OverallTimeoutError&) {
    return true;
  } catch (const TimeLimitError&) {
    return true;
  } catch (const ControllerError& c) {
    return c.kind() == ControllerError::Kind::receiveTimeout ||
           c.kind() == ControllerError::Kind::connectionTimeout;
  } catch (...) {
  }
  return false;
}

// Expects a non-null exception too. It matches by type, so a class derived from NoUsableNodesError
// also counts.
bool isNoUsableNodes(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const NoUsableNodesError&) {
    return true;
  } catch (...) {
  }
  return false;
}

// Every seam but the TUN readiness step must be wired.
const AppController::Seams& requireSeams(const AppController::Seams& s) {
  // The order of this list decides which name is reported: with guard and network both null, the
  // text is "AppController: no guard wired".
  const std::pair<const void*, const char*> required[] = {
      {s.guard, "guard"},         {s.profiles, "profiles"},      {s.importer, "importer"},
      {s.reapplier, "reapplier"}, {s.builder, "builder"},        {s.network, "network"},
      {s.account, "account"},     {s.preferences, "preferences"}};
  for (const auto& [seam, name] : required)
    if (!seam) throw std::invalid_argument(std::string("AppController: no ") + name + " wired");
  return s;
}

// A level name that LogLevel doesn't know becomes info, so an unfamiliar core message is kept
// rather than lost. The time is the one passed in, written as ISO text with milliseconds.
Log logEntryOf(const CoreLogEvent& event, const QDateTime& at) {
  Log entry;
  entry.logLevel = enumFromName<LogLevel>(event.level.toStdString()).value_or(LogLevel::info);
  entry.payload = event.payload.toStdString();
  entry.dateTime = at.toString(Qt::ISODateWithMs).toStdString();
  return entry;
}

}  // namespace

// The member objects get lambdas that capture this and look up other members only when called.
// That matters because some of those members, such as switcher_ in the groups_ callback, are
// constructed later than the object holding the lambda. requireSeams runs before these objects are
// built, so a missing seam throws before any of them exists.
AppController::AppController(Clock& clock, state::Container& container,
                             ExternalCoreHandler& handler, VpnSession& session,
                             DataPathTransition& dataPath, ConnectIntent& intent,
                             Debouncer& debouncer, TrafficStore& trafficStore, Seams seams)
    : clock_(clock),
      container_(container),
      handler_(handler),
      session_(session),
      dataPath_(dataPath),
      intent_(intent),
      debouncer_(debouncer),
      trafficStore_(trafficStore),
      seams_(requireSeams(seams)),
      groups_(clock, container, debouncer, coreSource(),
              [this](const std::vector<Group>& groups) { reconcileSelectedMap(groups); }),
      switcher_(
          clock, coreSource(),
          NodeSwitchHooks{
              [this](const std::string& g, const std::string& n) { rememberSelectedProxy(g, n); },
              [this](const std::string& g) { clearSelectedProxy(g); },
              [this] { return updateGroups(); },
              [this] { return container_.read(holders::groupsProvider); },
              [this] { return container_.read(holders::appSettingProvider).closeConnections; },
              [this] {
                debouncer_.debounceTask(FunctionTag::addCheckIpNum,
                                        [this] { incrementCheckIp(container_); });
              }}),
      latency_(
          clock, coreSource(),
          LatencyHooks{[this] {
                         // A core started only for its API doesn't count as running for the
                         // latency tests.
                         const CoreRunState s = handler_.runState();
                         return s.coreRunning && !s.lastStartApiOnly;
                       },
                       {},
                       {},
                       [this](const QString& reason) {
                         // The hook is a plain function and can't wait, so the repull becomes a
                         // background task that keep() holds on to.
                         keep(spawn([this, reason]() -> QCoro::Task<void> {
                           co_await nodeRepull_.repullOnNodeFailure(reason);
                         }));
                       },
                       {}}),
      nodeRepull_(clock, NodeFailureRepullHooks{[this]() -> QCoro::Task<bool> {
                                            const bool reachable =
                                                co_await seams_.network->isNetworkReachable();
                                            co_return reachable;
                                          },
                                          [this](const QString& text) { flushCoreDns(text); },
                                          [this]() -> QCoro::Task<void> {
                                            co_await seams_.profiles->repullSubscription();
                                          }}),
      coreLog_(clock, CoreLogHooks{[this] { return seams_.preferences->userCoreLogLevelIsDebug(); },
                                   {},
                                   [this](const Log& entry) { appendLogEntry(container_, entry); },
                                   {},
                                   {},
                                   [this](const QString& reason) {
                                     keep(spawn([this, reason]() -> QCoro::Task<void> {
                                       co_await nodeRepull_.repullOnNodeFailure(reason);
                                     }));
                                   }}),
      profileApplier_(
          clock, ProfileApplyHooks{
                     [this]() -> QCoro::Task<void> { co_await setup(); },
                     [this] { return updateGroups(); }, [this] { return importInProgress; },
                     [this] { return seams_.profiles->subscribeUrl(); },
                     [this](QString url) -> QCoro::Task<bool> {
                       const bool imported =
                           co_await seams_.importer->importSubscription(std::move(url), true);
                       co_return imported;
                     },
                     [this](std::exception_ptr e) {
                       // The first match decides, so a decrypt error is reported as a format
                       // problem before the other kinds are tried. Whatever matches nothing is
                       // other.
                       if (seams_.profiles->isProfileDecryptError(e)) return ApplyErrorKind::format;
                       if (isNoUsableNodes(e)) return ApplyErrorKind::noUsableNodes;
                       return isTimeoutError(e) ? ApplyErrorKind::timeout : ApplyErrorKind::other;
                     }}) {
  // Connected last, when the objects that the sinks call already exist.
  handler_.setControllerSinks(ExternalCoreHandler::ControllerSinks{
      [this](const CoreLogEvent& event) {
        coreLog_.handleCoreLogEntry(logEntryOf(event, clock_.now()));
      },
      [this] { groups_.scheduleUpdateGroups(); }});
  latency_.activate(container_);
}

// Coroutines still waiting hold their own copy of the flag pointer, so they can read false after
// the members are gone. The handler is only referenced and is not destroyed here, so its sinks,
// which capture this, are cleared. Pending debounced callbacks capture this as well and are
// cancelled by tag; a new tag used with this controller belongs in this list.
AppController::~AppController() {
  *alive_ = false;
  handler_.setControllerSinks({});
  latency_.deactivate(container_);
  for (FunctionTag tag :
       {FunctionTag::applyProfile, FunctionTag::setupClashConfig, FunctionTag::updateClashConfig,
        FunctionTag::addCheckIpNum, FunctionTag::savePreferences})
    debouncer_.cancelTask(tag);
}

// Finished tasks are removed only when another one is added, which keeps the list from growing
// with the number of jobs run.
void AppController::keep(CorrelatedTask<void> task) {
  std::erase_if(background_, [](const CorrelatedTask<void>& t) { return t.isReady(); });
  background_.push_back(std::move(task));
}

// Swallows whatever the job throws, so a job whose failure matters must catch it itself, as
// runApplyProfile does. The job is taken by value: it lives in this coroutine's frame until the
// job ends, which keeps the captures of a lambda coroutine valid across its waits.
CorrelatedTask<void> AppController::spawn(std::function<QCoro::Task<void>()> job) {
  try {
    co_await job();
  } catch (...) {
  }
}

// ---------------------------------------------------------------- status road

QCoro::Task<void> AppController::updateStatus(bool connect, bool interactive, bool recordIntent) {
  // Checked before the intent is recorded, so a connect refused during quitting leaves no trace
  // there. Disconnects still pass.
  if (connect && intent_.quitting) {
    appLog(QString::fromUtf8("[updateStatus] 正在退出,忽略连接请求"));
    co_return;
  }
  // Recorded when the request arrives, not when its job gets its turn. A fallback made by the
  // program passes recordIntent false, so the user's own wish stays as it was.
  if (recordIntent) {
    if (connect)
      intent_.recordConnect();
    else
      intent_.recordDisconnect();
  }
  // Done before queueing, because the disconnect job has to wait for a connect already on the
  // chain, which may take up to the 60 s watchdog. If that connect holds generation 5, the bump
  // makes 6 current, and its next check ends it early.
  if (!connect) {
    cancelVpnSessionAttempts();
    generation_.bump();
  }
  // The job goes through a named function first: GCC 12 destroys a lambda converted to a
  // coroutine's std::function parameter twice when the conversion sits in a co_await.
  std::function<QCoro::Task<void>()> job = [this, connect, interactive]() -> QCoro::Task<void> {
    // The id is made when the job's turn comes, so its timestamp marks the start of the work, not
    // the request.
    const QString id =
        newCorrelationId(connect ? QStringLiteral("connect") : QStringLiteral("disconnect"),
                         clock_.now().toSecsSinceEpoch());
    return runInCorrelationZone<void>(
        id, std::function<CorrelatedTask<void>()>(
                [this, connect, interactive] { return runUpdateStatus(connect, interactive); }));
  };
  co_await serialiseOnAppController(std::move(job));
}

// A job already on the chain must not wait for another one queued here: the new job would wait for
// the running one to end, and neither would finish.
QCoro::Task<void> AppController::serialiseOnAppController(std::function<QCoro::Task<void>()> job) {
  co_await statusChain_.run<void>(std::move(job));
}

// The caller still occupies the status chain, so the stop is limited to 8 s; without a limit, a
// hanging stop would block later requests. Failure or timeout of the stop is ignored, and the run
// time is cleared either way.
QCoro::Task<void> AppController::resetAfterFailure() {
  auto alive = alive_;
  try {
    co_await withTimeLimit<void>(clock_, kResetStopLimit, stopVpnSession());
  } catch (...) {
  }
  if (!*alive) co_return;
  setAppStateField(container_, &AppState::runTime, std::optional<std::int64_t>());
}

// The body of one status request; updateStatus runs it on the chain. The disconnect branch stops
// the session and clears the figures shown. The connect branch asks the guard, runs connectCore
// under the watchdog, then handles a failure in fixed steps: classify, invalidate, log, reset,
// show one message.
CorrelatedTask<void> AppController::runUpdateStatus(bool connect, bool interactive) {
  auto alive = alive_;
  if (!connect) {
    // Stopped before the session, so the guard isn't running while the connection comes down.
    seams_.guard->stopSubscriptionGuard();
    co_await stopVpnSession();
    if (!*alive) co_return;
    // Follows the stop, so that the next session's speeds are measured afresh; the history and
    // totals in the state are emptied with it.
    handler_.resetTrafficBaseline();
    updateRuntimeState(container_, [this](const AppState& s) {
      AppState next = s;
      next.traffics = {};
      next.totalTraffic = TrafficSample{nowMs(), {}, {}};
      next.runTime.reset();
      return next;
    });
    debouncer_.debounceTask(FunctionTag::addCheckIpNum, [this] {
      updateRuntimeState(container_, [](const AppState& s) {
        AppState next = s;
        ++next.checkIpNum;
        return next;
      });
    });
    co_return;
  }

  // Asked before a generation is taken, so a refused connect leaves the counter alone.
  const bool allowed = co_await seams_.guard->guardAllowsVpnStart(interactive);
  if (!*alive || !allowed) co_return;
  const std::uint64_t g = generation_.bump();
  Failure failure = Failure::none;
  bool stale = false;
  std::optional<VeltraNodesState> nodesState;
  QString startFailure;
  std::optional<QString> errClass;
  // A catch handler can't contain co_await, so the handlers only note what happened and the
  // waiting reset comes after them.
  try {
    co_await withTimeLimit<void>(clock_, kConnectWatchdog, connectCore(g));
  } catch (const TimeLimitError&) {
    failure = Failure::timeout;
  } catch (const NoUsableNodesError& e) {
    failure = Failure::noNodes;
    nodesState = e.state();
  } catch (const SubscriptionRepullNetworkError&) {
    failure = Failure::repull;
  } catch (const CoreStartError& e) {
    failure = Failure::coreStart;
    startFailure = e.message();
    errClass = e.errClass();
  }
  // An exception may have arrived after the controller went, so the flag is read before
  // generation_ is touched.
  if (!*alive) co_return;
  // Must be read before the bump below, which would make g outdated in every failure. Example: g
  // is 5 and the user disconnects, making 6 current; the connect then fails as stale, and its
  // timeout or core-start message is not shown, since the user has already moved on.
  if (failure == Failure::timeout || failure == Failure::coreStart)
    stale = !generation_.isCurrent(g);
  // The time limit may leave connectCore waiting somewhere; with g outdated, it stops at its next
  // check instead of starting a session after the reset.
  if (failure != Failure::none) generation_.bump();
  if (failure == Failure::timeout) cancelVpnSessionAttempts();
  switch (failure) {
    case Failure::none:
      // A normal return is no proof of a connection: connectCore also returns quietly when
      // superseded or when the session did not connect. Both are tested before the guard starts.
      if (generation_.isCurrent(g) && session_.connected()) seams_.guard->startSubscriptionGuard();
      co_return;
    case Failure::timeout:
      appLog(
          QString::fromUtf8("[updateStatus] 连接看门狗 60s 超时 → reap,作废本次连接 + 释放串行锁"));
      break;
    case Failure::noNodes:
      appLog(QString::fromUtf8("[updateStatus] 订阅无可用节点") +
             (nodesState ? QStringLiteral("(veltra: ") +
                               QString::fromStdString(toString(*nodesState)) + u')'
                         : QString()) +
             QString::fromUtf8(" → 复位断开态"));
      break;
    case Failure::repull:
      appLog(QString::fromUtf8("[updateStatus] 订阅重拉失败(网络) → 复位断开态"));
      break;
    case Failure::coreStart:
      appLog(QString::fromUtf8("[updateStatus] 内核启动失败(") +
             errClass.value_or(QStringLiteral("unknown")) + QString::fromUtf8(") → 复位断开态"));
      break;
  }
  // The reset comes before the message, so the error appears once the stop has finished or run
  // into its limit.
  co_await resetAfterFailure();
  if (!*alive) co_return;
  switch (failure) {
    case Failure::timeout:
      if (!stale) showError(connectTimeoutResetMessage());
      break;
    case Failure::noNodes:
      // An absent nodesState equals neither value and falls through to the general message. Only
      // an empty node list asks the account for the reason.
      if (nodesState == VeltraNodesState::unavailable)
        showError(profileUnavailableMessage());
      else if (nodesState == VeltraNodesState::empty)
        showError(noNodesReasonMessage(seams_.account->accountBlockReason()));
      else
        showError(noAvailableNodesMessage());
      break;
    case Failure::repull:
      showError(networkConnectionFailedMessage());
      break;
    case Failure::coreStart:
      if (!stale) showError(coreStartFailureMessage(startFailure));
      break;
    case Failure::none:
      break;
  }
}

// Reuses the loaded core when it can and runs a full setup otherwise, then starts the session.
// Being superseded ends it by a plain return, not an exception; real failures are thrown for
// runUpdateStatus to classify.
CorrelatedTask<void> AppController::connectCore(std::uint64_t g) {
  auto alive = alive_;
  // The flag is tested first: once the controller has gone, generation_ may no longer be read, and
  // the short circuit prevents that.
  const auto moved = [&] { return !*alive || !generation_.isCurrent(g); };
  const std::optional<Profile> profile = container_.read(holders::currentProfileProvider);
  // A core last started only for its API, or the lack of a current profile, forces a setup.
  // Otherwise the listener is tried first, and setup follows only if it reports false.
  bool needSetup = handler_.runState().lastStartApiOnly || !profile;
  if (!needSetup) {
    const bool listening = co_await handler_.startListener();
    if (!*alive) co_return;
    needSetup = !listening;
  }
  if (needSetup) {
    if (moved()) co_return;
    // Dropped so that the setup below is a full one, not one judged against what an earlier core
    // was given.
    seams_.builder->invalidateCoreConfigCache();
    co_await setupWithDecryptRecovery();
    if (!*alive) co_return;
    // A new core: its groups replace the list shown (and start the poll while it has none).
    keep(spawn([this] { return updateGroups(); }));
  }
  // The setup may have taken long, so the generation is checked again before the data path is
  // touched.
  if (moved()) co_return;
  co_await startVpnSession();
  if (moved() || !session_.connected()) co_return;
  if (warnFakeIpConflict_) warnFakeIpConflict_();
  std::optional<std::int64_t> fileTime;
  const std::optional<Profile> now = container_.read(holders::currentProfileProvider);
  // Read after the session is up, to catch a subscription file rewritten while connecting.
  if (now) fileTime = seams_.profiles->profileFileModifiedMs(*now);
  if (moved()) co_return;
  // Both times must be known and the file strictly newer. With a stamp of 1000 at setup, a file
  // time of 1500 applies the profile again and 1000 doesn't. The early return leaves out the IP
  // check below.
  if (fileTime && profileStampAtSetup_ && *fileTime > *profileStampAtSetup_) {
    applyProfile();
    co_return;
  }
  debouncer_.debounceTask(FunctionTag::addCheckIpNum, [this] {
    updateRuntimeState(container_, [](const AppState& s) {
      AppState next = s;
      ++next.checkIpNum;
      return next;
    });
  });
}

// Refreshes a missing profile file, settles whether TUN is in force, builds the parameters and
// hands them to the core. The order matters: the build needs the file and the TUN result of the
// steps before it.
CorrelatedTask<void> AppController::setup() {
  auto alive = alive_;
  const std::optional<Profile> profile = container_.read(holders::currentProfileProvider);
  if (profile) {
    std::exception_ptr failed;
    try {
      co_await seams_.profiles->refreshProfileIfMissing(*profile);
    } catch (...) {
      failed = std::current_exception();
    }
    if (failed) {
      const QString text = exceptionText(failed);
      // Network failures get their own type, which runUpdateStatus turns into a connection
      // message; other errors travel on unchanged, so setupWithDecryptRecovery can still recognise
      // a decrypt error.
      if (isNetworkFailure(failed)) {
        appLog(QString::fromUtf8("[setup] 连接前重拉订阅失败(网络): ") + errorTypeName(failed));
        reportIssue(QStringLiteral("subscription_import_failed"),
                    QStringLiteral("networkError|connect_path"));
        throw SubscriptionRepullNetworkError(failed, text);
      }
      std::rethrow_exception(failed);
    }
    if (!*alive) co_return;
  }
  // Read after the refresh, so settings changed during that wait are included.
  ClashConfig clash = container_.read(holders::patchClashConfigProvider);
  if (seams_.tun) {
    const bool ready = co_await seams_.tun->installHelperOnce(clash.tun.enable);
    if (!*alive || !ready) co_return;
  } else {
    // No privileged helper on this platform: TUN is in force exactly when it is asked for.
    setAppStateField(container_, &AppState::realTunEnable, clash.tun.enable);
  }
  // Replaces what was asked for by what is in force: with TUN asked for but realTunEnable false,
  // the configuration is built without it.
  clash.tun.enable = container_.read(holders::realTunEnableProvider);
  SetupParams params = co_await seams_.builder->buildSetupParams(clash);
  if (!*alive) co_return;
  // Has to come before the hand-over below, which moves params away.
  requireRealNodes(params);
  // Handed over, not copied: a large subscription's configuration is held once on its way.
  const QString result = co_await handler_.setupConfig(std::move(params));
  if (!*alive) co_return;
  // The profile is read again because it may have changed during the waits. The stamp is stored
  // before the result is examined, so it also describes a configuration the core rejected.
  const std::optional<Profile> current = container_.read(holders::currentProfileProvider);
  profileStampAtSetup_ = current ? seams_.profiles->profileFileModifiedMs(*current) : std::nullopt;
  // The core reports success as an empty text; anything else is parsed into the exception to
  // throw.
  if (!result.isEmpty()) throw parseCoreError(result);
}

// Only a decrypt error starts the recovery; others are rethrown at once. If neither the re-import
// nor the drop succeeds, the first error is thrown, since it names the actual cause.
QCoro::Task<void> AppController::setupWithDecryptRecovery() {
  auto alive = alive_;
  std::exception_ptr first;
  try {
    co_await setup();
  } catch (...) {
    first = std::current_exception();
  }
  if (!first || !*alive) co_return;
  if (!seams_.profiles->isProfileDecryptError(first)) std::rethrow_exception(first);
  appLog(QString::fromUtf8("[setup] decrypt failed: ") + exceptionText(first) +
         QString::fromUtf8(" — attempting auto re-import"));
  const bool recovered = co_await applyProfileRecovery();
  if (!*alive || recovered) co_return;
  const bool dropped = co_await seams_.profiles->dropUndecryptableSubscription();
  if (!*alive || dropped) co_return;
  std::rethrow_exception(first);
}

// The client is looked up at each call instead of being stored, so the users of this source follow
// a core that stops or restarts.
ControllerSource AppController::coreSource() {
  return [this]() -> ControllerClient* { return handler_.runningClient(); };
}

QCoro::Task<void> AppController::updateGroups() { co_await groups_.updateGroups(); }

void AppController::scheduleUpdateGroups() { groups_.scheduleUpdateGroups(); }

// The pending switch is passed along so the reconciler can take into account a pick still on its
// way to the core. No result means there is nothing to correct, and the profile isn't written.
void AppController::reconcileSelectedMap(const std::vector<Group>& groups) {
  std::optional<Profile> profile = container_.read(holders::currentProfileProvider);
  if (!profile || profile->selectedMap.empty()) return;
  const std::optional<TextMap<std::string>> corrected =
      selectedMapReconciler_.reconcile(groups, profile->selectedMap, switcher_.switchPending());
  if (!corrected) return;
  profile->selectedMap = *corrected;
  profile->isUpdating = false;
  updateProfile(*profile);
}

void AppController::selectNodeInGroup(const std::string& group, const std::string& node,
                                      GroupType type) {
  switcher_.selectNodeInGroup(group, node, type);
}

void AppController::flushCoreDns(const QString& text) {
  const Millis now = clock_.monotonic();
  // Uses the monotonic clock, so changes of the system time don't matter. After a flush at 100 s,
  // one at 150 s is skipped and one at 190 s goes through, as 90 is not less than 90.
  if (lastDnsFlush_ && now - *lastDnsFlush_ < kDnsFlushSpacing) return;
  ControllerClient* client = handler_.runningClient();
  if (!client) return;
  // Set before the result is known, so a failed flush also uses up the interval. Without a running
  // core, the return above leaves it untouched.
  lastDnsFlush_ = now;
  keep(spawn([this, client, text]() -> QCoro::Task<void> {
    auto alive = alive_;
    bool ok = false;
    try {
      ok = co_await client->flushDnsCache();
    } catch (...) {
      ok = false;
    }
    if (!*alive) co_return;
    appLog(QStringLiteral("[dns] ") + text + QStringLiteral(" → ") +
           (ok ? QString::fromUtf8("已清内核 DNS 缓存(入口域名换了 IP 时不用等缓存过期)")
               : QString::fromUtf8("清内核 DNS 缓存失败")));
  }));
}

QCoro::Task<void> AppController::applyProfileNow() { co_await profileApplier_.applyProfileNow(); }

QCoro::Task<bool> AppController::applyProfileRecovery() {
  const bool recovered = co_await profileApplier_.applyProfileRecovery();
  co_return recovered;
}

// Start and stop both go through dataPath_, which is where the two transitions meet. The two ticks
// refresh the run time and the traffic for the session.
QCoro::Task<void> AppController::startVpnSession() {
  std::vector<VpnSession::TickCallback> ticks{[this] { return tickRunTime(); },
                                              [this] { return tickTraffic(); }};
  std::function<QCoro::Task<void>()> job = [this, ticks]() -> QCoro::Task<void> {
    return session_.handleStart(ticks);
  };
  co_await dataPath_.run<void>(std::move(job));
}

QCoro::Task<void> AppController::stopVpnSession() {
  std::function<QCoro::Task<void>()> job = [this]() -> QCoro::Task<void> {
    return session_.handleStop();
  };
  co_await dataPath_.run<void>(std::move(job));
}

// ---------------------------------------------------------------- profile application

void AppController::applyProfile(bool silent) {
  debouncer_.debounceTask(FunctionTag::applyProfile, [this, silent] {
    keep(spawn([this, silent] { return runApplyProfile(silent); }));
  });
}

// Skips only the debounce; profile check and failure handling are those of runApplyProfile.
void AppController::applyProfileNow(bool silent) {
  keep(spawn([this, silent] { return runApplyProfile(silent); }));
}

// Runs outside the status chain, which is why its failure is reported with onChain left false.
// Without a current profile it does nothing.
QCoro::Task<void> AppController::runApplyProfile(bool silent) {
  auto alive = alive_;
  if (!container_.read(holders::currentProfileProvider)) co_return;
  std::exception_ptr failed;
  try {
    co_await seams_.reapplier->reapplyCurrentProfile(silent);
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed && *alive)
    co_await onBackgroundRebuildFailure(QStringLiteral("apply-profile"), failed);
}

// Logs the failure and falls back only if the session is connected while the core has stopped. If
// the core still runs, the connection stays up on the old configuration. onChain must be true when
// the caller is itself a job of the status chain: it then runs the disconnect directly instead of
// queueing a job it would wait for forever.
QCoro::Task<void> AppController::onBackgroundRebuildFailure(QString tag, std::exception_ptr error,
                                                            bool onChain) {
  appLog(u'[' + tag + QString::fromUtf8("] 后台重建配置失败: ") + exceptionText(error));
  if (!session_.connected()) co_return;
  if (handler_.runState().coreRunning) co_return;
  std::optional<QString> failed;
  try {
    appLog(u'[' + tag + QString::fromUtf8("] 已连接中内核已停 → 静默回退断开态"));
    if (onChain)
      co_await runUpdateStatus(false, false);
    else
      co_await updateStatus(false, true, false);
  } catch (...) {
    failed = exceptionText(std::current_exception());
  }
  if (failed) appLog(u'[' + tag + QString::fromUtf8("] 回退断开态失败(忽略): ") + *failed);
}

// ---------------------------------------------------------------- running-core settings

void AppController::scheduleCoreSetup() {
  // The setup reads the whole configuration again, so a waiting hot update would add nothing.
  debouncer_.cancelTask(FunctionTag::updateClashConfig);
  debouncer_.debounceTask(FunctionTag::setupClashConfig,
                          [this] { keep(spawn([this] { return runDebouncedSetup(); })); });
}

QCoro::Task<void> AppController::runDebouncedSetup() {
  auto alive = alive_;
  std::exception_ptr failed;
  try {
    co_await setupWithDecryptRecovery();
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed && *alive)
    co_await onBackgroundRebuildFailure(QStringLiteral("setup-debounce"), failed);
}

void AppController::scheduleCoreUpdate() {
  debouncer_.debounceTask(FunctionTag::updateClashConfig, [this] {
    // The flag is copied into the lambda now, while the controller surely exists, and is read
    // after the wait, when it may not.
    keep(spawn([this, alive = alive_]() -> QCoro::Task<void> {
      std::exception_ptr failed;
      try {
        co_await updateCoreWithParams();
      } catch (...) {
        failed = std::current_exception();
      }
      if (failed && *alive)
        co_await onBackgroundRebuildFailure(QStringLiteral("update-debounce"), failed);
    }));
  });
}

// Tries to change the running core in place and falls back to a full setup where TUN requires it.
// As in setup, the TUN value sent is the one in force, not the one asked for.
QCoro::Task<void> AppController::updateCoreWithParams() {
  auto alive = alive_;
  UpdateParams params = container_.read(holders::updateParamsProvider);
  if (seams_.tun) {
    const bool ready = co_await seams_.tun->installHelperOnce(params.tun.enable);
    if (!*alive || !ready) co_return;
  } else {
    setAppStateField(container_, &AppState::realTunEnable, params.tun.enable);
  }
  // Example: TUN now in force, a core running without the helper and tunWanted false lead to
  // setup. Turning TUN off on a running core goes through updateConfig, as does a change that
  // leaves TUN alone.
  const bool realTun = container_.read(holders::realTunEnableProvider);
  const CoreRunState run = handler_.runState();
  // A core run as the user cannot take TUN live: it starts again, through the helper.
  if (realTun != run.tunWanted && (!run.coreRunning || (realTun && !run.useHelper))) {
    co_await setup();
    co_return;
  }
  Tun tun = params.tun;
  tun.enable = realTun;
  params = updateParamsWithTun(params, std::move(tun));
  co_await handler_.updateConfig(toJson(params));
}

// Sends the settings without the debounce, so the waiting hot update is cancelled first. A failure
// is only logged: closing the connections and the IP check still follow.
QCoro::Task<void> AppController::changeMode() {
  auto alive = alive_;
  debouncer_.cancelTask(FunctionTag::updateClashConfig);
  std::optional<QString> failed;
  try {
    co_await updateCoreWithParams();
  } catch (...) {
    failed = exceptionText(std::current_exception());
  }
  if (failed) appLog(QString::fromUtf8("[changeMode] 下发模式失败: ") + *failed);
  if (!*alive) co_return;
  if (container_.read(holders::appSettingProvider).closeConnections &&
      handler_.runState().coreRunning) {
    try {
      // Connections opened under the old mode keep their route, so they are closed when the user's
      // setting asks for it. Errors are ignored, as the mode itself has been dealt with.
      co_await handler_.controllerHttp().closeAllConnections();
    } catch (...) {
    }
  }
  if (!*alive) co_return;
  debouncer_.debounceTask(FunctionTag::addCheckIpNum, [this] {
    updateRuntimeState(container_, [](const AppState& s) {
      AppState next = s;
      ++next.checkIpNum;
      return next;
    });
  });
}

// ---------------------------------------------------------------- controller actions

void AppController::changeOutboundMode(Mode mode) {
  // The new mode is stored before changeMode starts, since that task takes its parameters from the
  // container and isn't handed the mode.
  updatePatchClashConfig(container_, modeCopyWith(mode));
  seams_.preferences->scheduleSavePreferences();
  if (mode == Mode::global) setCurrentGroupName("GLOBAL");
  keep(spawn([this] { return changeMode(); }));
}

void AppController::setCurrentGroupName(const std::string& groupName) {
  vusk::setCurrentGroupName(container_, groupName,
                            [this](const Profile& profile) { updateProfile(profile); });
}

// Asking for TUN clears an earlier declined installation, which makes switching it on again a
// retry. As the stored value is then already true and wouldn't change, the setup is scheduled
// explicitly. A real change only updates and saves the configuration here.
void AppController::setTunEnabled(bool enable) {
  const bool current = container_.read(holders::patchClashConfigProvider).tun.enable;
  if (enable) {
    clearTunPending();
    if (current) {
      scheduleCoreSetup();
      return;
    }
  }
  if (current == enable) return;
  updatePatchClashConfig(container_, tunEnabledTransform(enable));
  seams_.preferences->scheduleSavePreferences();
}

// Replaces the profile with the same id in place, keeping its position; an unknown id is appended.
void AppController::updateProfile(const Profile& profile) {
  updateAppConfig(container_, [&profile](const Config& c) {
    Config next = c;
    for (auto& p : next.profiles) {
      if (p.id == profile.id) {
        p = profile;
        return next;
      }
    }
    next.profiles.push_back(profile);
    return next;
  });
}

// Example: with profiles A, B and C and A current, removing A makes B current and leaves the
// connection alone. Removing a profile that isn't current doesn't change the selection.
QCoro::Task<void> AppController::clearSubscriptionOnLogout(
    std::string profileId, std::function<void(const std::string&)> deleteProfileData) {
  bool noneLeft = false;
  updateAppConfig(container_, [&](const Config& current) {
    Config next = current;
    std::erase_if(next.profiles, [&](const Profile& p) { return p.id == profileId; });
    if (next.currentProfileId == profileId) {
      if (next.profiles.empty()) {
        next.currentProfileId.reset();
        // Set only if the removed profile was the current one and the last; this alone brings the
        // connection down.
        noneLeft = true;
      } else {
        next.currentProfileId = next.profiles.front().id;
      }
    }
    return next;
  });
  if (deleteProfileData) deleteProfileData(profileId);
  if (noneLeft) {
    // Not awaited: the logout goes on while the connection comes down.
    keep(spawn([this]() -> QCoro::Task<void> {
      try {
        co_await updateStatus(false);
      } catch (const std::exception& e) {
        appLog(QStringLiteral("[logout] 清理订阅后断开连接失败: ") + QString::fromUtf8(e.what()));
      }
    }));
  }
  co_return;
}

bool AppController::isSmartGroup(const std::string& group) {
  for (const Group& g : container_.read(holders::groupsProvider))
    if (g.name == group && g.type == GroupType::Smart) return true;
  return false;
}

// Stores a manual pick in two places. Smart groups are left out. The handler's copy is written
// before the profile is looked up, so the pick is kept there even with no current profile; an
// unchanged pick causes no profile write.
void AppController::rememberSelectedProxy(const std::string& group, const std::string& node) {
  if (isSmartGroup(group)) return;
  // The core owner's copy too: a replay or the next start pushes the user's newest pick.
  handler_.selection().rememberSelection(group, node);
  std::optional<Profile> profile = container_.read(holders::currentProfileProvider);
  if (!profile) return;
  auto it = profile->selectedMap.find(group);
  if (it != profile->selectedMap.end() && it->second == node) return;
  profile->selectedMap[group] = node;
  updateProfile(*profile);
}

// erase returns the number of entries removed, so a group without a saved pick ends here with no
// write.
void AppController::clearSelectedProxy(const std::string& group) {
  std::optional<Profile> profile = container_.read(holders::currentProfileProvider);
  if (!profile || !profile->selectedMap.erase(group)) return;
  updateProfile(*profile);
}

void AppController::setDelay(const std::string& testUrl, const std::string& node,
                             std::optional<std::int64_t> value) {
  setDelayBatchInMap(container_, {Delay{node, testUrl, value}});
}

// ---------------------------------------------------------------- ticks

QCoro::Task<void> AppController::tickRunTime() {
  const auto& since = session_.connectedSince();
  std::optional<std::int64_t> runTime;
  // Kept at zero or above in case the wall clock is set back: connected at 10000 ms with the clock
  // now at 9500 gives 0, not -500. Without a start time, the run time is cleared.
  if (since) runTime = std::max<std::int64_t>(0, nowMs() - since->toMSecsSinceEpoch());
  setAppStateField(container_, &AppState::runTime, runTime);
  co_return;
}

// The speed sample is published before the totals are requested, so a slow or failing request
// doesn't hold it back.
QCoro::Task<void> AppController::tickTraffic() {
  auto alive = alive_;
  const auto speed = handler_.fetchTrafficSpeed();
  updateRuntimeState(container_, [&](const AppState& s) {
    AppState next = s;
    next.traffics = s.traffics.added(TrafficSample{nowMs(), {speed.first}, {speed.second}});
    return next;
  });
  std::pair<std::int64_t, std::int64_t> totals{0, 0};
  try {
    totals = co_await handler_.fetchTrafficTotals();
  } catch (...) {
  }
  if (!*alive) co_return;
  setAppStateField(container_, &AppState::totalTraffic,
                   TrafficSample{nowMs(), {totals.first}, {totals.second}});
  trafficStore_.addTrafficDelta(totals.first, totals.second);
}

}  // namespace vusk
