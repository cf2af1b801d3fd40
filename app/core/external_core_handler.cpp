/*
 * Owns the core instance and keeps the wanted configuration, mode, IPv6 setting and selections
 * applied to it. setupConfig passes through a latest-wins runner to runSetupConfig, which replays
 * only the selections when a running core already has the same fingerprint and otherwise starts
 * the core with the new configuration. A full reload and the watchdog's self-heal replay the
 * run-time settings afterwards. State changes are announced through publishRunState, which
 * compares snapshots. Coroutines that use members after a wait hold a copy of alive_ and check it
 * first.
 */
#include "core/external_core_handler.h"

#include <QFile>

#include "core/handler_support.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "net/controller_error.h"

namespace vusk {

using namespace handler_support;

namespace {

const QString kNotStarted = QString::fromUtf8("ExternalCoreHandler: 内核未启动(先 setupConfig)");

class CoreNotStartedError : public std::logic_error {
 public:
  CoreNotStartedError() : std::logic_error(kNotStarted.toStdString()) {}
};

}  // namespace

// Refuses only a repeat of the same value inside kWindow. The opposite value is admitted at once,
// and so is the same value exactly kWindow later. A refusal does not move the stored time, so the
// window counts from the last admitted rebuild.
bool Ipv6RebuildGate::admit(bool value, Millis now) {
  if (last_ && last_->first == value && now - last_->second < kWindow) return false;
  last_ = {value, now};
  return true;
}

// The parts receive lambdas that look up core_ and runningConfigPath_ at each call, so they follow
// a replaced core without being built again and must cope with there being none.
ExternalCoreHandler::ExternalCoreHandler(Clock& clock, SelfHealPause& pause,
                                         DataPathTransition& dataPath, QString homeDir,
                                         QString coreExecutable, InstanceFactory factory,
                                         Hooks hooks)
    : clock_(clock),
      pause_(pause),
      dataPath_(dataPath),
      homeDir_(std::move(homeDir)),
      coreExecutable_(std::move(coreExecutable)),
      factory_(std::move(factory)),
      hooks_(std::move(hooks)),
      patches_(RunningConfigTarget{[this] { return core_.get(); },
                                   [this] { return runningConfigPath_; }}),
      tun_(patches_),
      traffic_(clock),
      watchdog_(clock, pause, watchdogHooks()),
      selection_(clock, [this] { return runningClient(); }),
      tunSelfHeal_(clock, tunSelfHealHooks()),
      streams_(clock, streamHooks(), &tunSelfHeal_) {
  selection_.setSeedHooks(seedHooks());
  if (!factory_) {
    // The default factory ignores useHelper and gives the same kind of instance for both cases; a
    // caller that needs another one for the helper passes its own factory.
    factory_ = [this](bool /*useHelper*/, int port, StartBudgetFn budget) {
      return newUserCoreInstance(clock_, pause_, coreExecutable_, homeDir_, std::move(budget),
                                 port);
    };
  }
  // The baseline for comparison: the first publishRunState emits only when something has changed
  // since construction.
  published_ = runState();
}

ExternalCoreHandler::~ExternalCoreHandler() {
  *alive_ = false;
  // alive_ is already false here, so suspended coroutines that check it return without touching
  // members. The watchdog, subscriptions and streams are stopped by hand because their callbacks
  // capture this.
  watchdog_.cancel();
  QObject::disconnect(stateSubscription_);
  QObject::disconnect(exhaustedSubscription_);
  selection_.stopSelectionWatch();
  streams_.cancelAll();
}

// ---------------------------------------------------------------- run state

CoreRunState ExternalCoreHandler::runState() const {
  // Built anew from the members and parts on each call. A change inside tun_ or watchdog_
  // therefore reaches listeners only when something calls publishRunState.
  CoreRunState s;
  s.coreRunning = isCoreRunning();
  s.useHelper = useHelper_;
  s.coreStarts = coreStarts_;
  s.setupRuns = setupRunner_.started();
  s.exiting = exiting_;
  s.lastStartApiOnly = lastStartApiOnly_;
  s.lastStartHadRealNodes = lastStartHadRealNodes_;
  s.runningConfigPath = runningConfigPath_;
  s.usedMixedPort = usedMixedPort_;
  s.mixedPortInUse = mixedPortInUse();
  s.dnsBlock = dnsBlock_;
  s.appliedFingerprint = appliedFingerprint_;
  s.appliedParams = appliedParams_;
  s.tunWanted = tunWanted_;
  s.tunBlock = tun_.block();
  s.listenerActive = listenerActive_;
  s.listenerEpoch = listenerEpoch_;
  s.tunDegradedEpoch = tunDegradedEpoch_;
  s.mode = mode_;
  s.pendingMode = pendingMode_;
  s.ipv6Intent = ipv6Intent_;
  s.loadedIpv6 = loadedIpv6_;
  s.lastReloadTimedOut = lastReloadTimedOut_;
  s.selfHealStartedAt = watchdog_.selfHealStartedAt();
  s.deadCoreWatchdogArmed = watchdog_.armed();
  return s;
}

void ExternalCoreHandler::publishRunState() {
  CoreRunState now = runState();
  if (now == published_) return;
  // Stored before the signal goes out, so a slot that calls back into publishRunState compares
  // with the new state and does not emit the same one again.
  published_ = now;
  emit runStateChanged(now);
}

bool ExternalCoreHandler::isCoreRunning() const {
  return core_ && core_->state() == MihomoState::running;
}

std::optional<int> ExternalCoreHandler::mixedPortInUse() const {
  // The port noted for the start wins over the one in the instance's configuration.
  if (usedMixedPort_) return usedMixedPort_;
  if (!core_) return std::nullopt;
  const Json& c = core_->config();
  // contains must come first, because operator[] on a const Json may not be given a missing key. A
  // port written as text, such as "7890", is not an integer and gives none.
  if (c.contains("mixed-port") && c["mixed-port"].is_number_integer())
    return c["mixed-port"].get<int>();
  return std::nullopt;
}

// ---------------------------------------------------------------- wiring of the parts

CoreStreamHooks ExternalCoreHandler::streamHooks() {
  // Called while the constructor still initialises members, so it may only build lambdas and must
  // not read other members here. The same holds for tunSelfHealHooks and watchdogHooks.
  CoreStreamHooks h;
  // Unlike runningClient, this also gives the client of a core that is not in the running state.
  h.client = [this]() -> ControllerClient* { return core_ ? core_->controllerClient() : nullptr; };
  h.onTraffic = [this](const CoreTrafficSample& t) {
    // Cuts the fraction off, 1023.9 becoming 1023, and keeps a missing total missing instead of
    // turning it into 0.
    const auto whole = [](std::optional<double> v) {
      return v ? std::optional<std::int64_t>(static_cast<std::int64_t>(*v)) : std::nullopt;
    };
    traffic_.noteTrafficSample(static_cast<std::int64_t>(t.up), static_cast<std::int64_t>(t.down),
                               whole(t.upTotal), whole(t.downTotal));
  };
  h.onLogEvent = [this](const CoreLogEvent& e) {
    if (sinks_.onCoreLogEvent) sinks_.onCoreLogEvent(e);
  };
  h.postEvent = [this](const QJsonObject& event) {
    if (hooks_.postControllerEvent) hooks_.postControllerEvent(event);
  };
  h.appLogLevelIsDebug = [this] {
    return hooks_.appLogLevelIsDebug && hooks_.appLogLevelIsDebug();
  };
  return h;
}

TunSelfHealHooks ExternalCoreHandler::tunSelfHealHooks() {
  // Self-heal applies only while TUN is wanted, the listener is active and the core runs. Its
  // reload and disconnect are started without waiting, so keepFollowUp has to hold their tasks.
  return TunSelfHealHooks{
      [this] { return tunWanted_ && listenerActive_ && isCoreRunning(); },
      [this] { keepFollowUp(runFullReapply()); },
      [](const QString& type, const QString& message) { reportIssue(type, message); },
      [this] { keepFollowUp(runQuietDisconnect()); }};
}

DeadCoreWatchdog::Hooks ExternalCoreHandler::watchdogHooks() {
  DeadCoreWatchdog::Hooks h;
  h.currentInstance = [this] { return core_.get(); };
  h.sessionConnected = [this] { return hooks_.sessionConnected && hooks_.sessionConnected(); };
  h.isCoreAlive = [this] { return isCoreAlive(); };
  h.disconnectQuietly = [this] { return disconnectQuietly(); };
  h.tunLeftOnWhileDisconnected = [this] {
    return !listenerActive_ && tunWanted_ && isCoreRunning();
  };
  h.switchRunningTunOff = [this] { return switchRunningTunOff(); };
  // Resetting the seed lets the last of the reapply steps below seed GLOBAL again on the recovered
  // core.
  h.reopenStreams = [this] {
    streams_.restartStreams();
    selection_.resetGlobalSeed();
  };
  // The same order as after a full reload: mode, IPv6, selections, then the seeding.
  h.reapplySteps = {[this] { return reapplyModeAfterSelfHeal(); }, [this] { return reapplyIpv6(); },
                    [this] { return reapplySelectionsAfterSelfHeal(); },
                    [this] { return selection_.ensureGlobalSeededAfterStart(); }};
  h.changed = [this] { publishRunState(); };
  return h;
}

SelectionSync::SeedHooks ExternalCoreHandler::seedHooks() {
  SelectionSync::SeedHooks seed;
  seed.healthCheckProviders = [this]() -> QCoro::Task<void> { co_await healthCheckProviders(); };
  seed.scheduleUpdateGroups = [this] {
    if (sinks_.scheduleUpdateGroups) sinks_.scheduleUpdateGroups();
  };
  seed.restartTrafficStream = [this] { streams_.restartStreams(); };
  seed.reapplyMode = [this] { return reapplyMode(); };
  return seed;
}

ControllerClient* ExternalCoreHandler::runningClient() const {
  return isCoreRunning() ? core_->controllerClient() : nullptr;
}

// selection_ works on its own copies of these values, so this has to run after they change and
// before selections are applied.
void ExternalCoreHandler::syncSelectionState() {
  selection_.setMode(mode_);
  selection_.setListenerActive(listenerActive_);
  selection_.setUseHelper(useHelper_);
}

// Holds tasks that nobody awaits. Finished ones are dropped whenever a new one arrives, so the
// list does not grow with each self-heal.
void ExternalCoreHandler::keepFollowUp(CorrelatedTask<void> task) {
  std::erase_if(followUps_, [](const CorrelatedTask<void>& t) { return t.isReady(); });
  followUps_.push_back(std::move(task));
}

// A follow-up has no caller to take an error, so it must end here; runQuietDisconnect does the
// same.
CorrelatedTask<void> ExternalCoreHandler::runFullReapply() {
  try {
    co_await reloadFullConfig();
  } catch (...) {
  }
}

CorrelatedTask<void> ExternalCoreHandler::runQuietDisconnect() {
  try {
    co_await disconnectQuietly();
  } catch (...) {
  }
}

QCoro::Task<void> ExternalCoreHandler::disconnectQuietly() {
  if (hooks_.disconnectQuietly) co_await hooks_.disconnectQuietly();
}

// True only when IPv6 is wanted and the machine is found to have it. No intent, no detection hook
// or a failed detection all count as false.
QCoro::Task<bool> ExternalCoreHandler::effectiveIpv6() {
  if (!ipv6Intent_ || !*ipv6Intent_ || !hooks_.machineHasIpv6) co_return false;
  try {
    QCoro::Task<bool> detecting = hooks_.machineHasIpv6();
    const bool has = co_await std::move(detecting);
    co_return has;
  } catch (...) {
    co_return false;
  }
}

// ---------------------------------------------------------------- setup

QCoro::Task<QString> ExternalCoreHandler::setupConfig(SetupParams params) {
  // Named first: GCC 12 destroys a lambda converted in a co_await twice.
  LatestWinsRunner<SetupParams, QString>::Job job = [this](SetupParams p) {
    return runSetupConfig(std::move(p));
  };
  auto alive = alive_;
  // The first of several overlapping setups creates the slot that setupInFlight hands out, and the
  // last one to finish completes it. With two setups the count goes 1, 2, 1, 0, and only the step
  // to 0 wakes the waiters.
  if (setupsInFlight_++ == 0) setupsDone_.emplace();
  struct Done {
    ExternalCoreHandler* self;
    std::shared_ptr<bool> alive;
    // A destructor does the counting so that it also happens when the setup throws. alive is
    // tested first because the handler may be gone by then, and self must not be touched in that
    // case.
    ~Done() {
      if (!*alive || --self->setupsInFlight_ > 0 || !self->setupsDone_) return;
      self->setupsDone_->set(true);
      self->setupsDone_.reset();
    }
  } done{this, alive};
  QString result = co_await setupRunner_.run(std::move(params), std::move(job));
  co_return result;
}

std::optional<QCoro::Task<void>> ExternalCoreHandler::setupInFlight() const {
  if (!setupsDone_) return std::nullopt;
  // The slot is a parameter, not a capture: a parameter is copied into the coroutine, while a
  // capture would die with the temporary lambda. The copy also outlasts the reset of setupsDone_.
  return [](AsyncSlot<bool> slot) -> QCoro::Task<void> { co_await slot; }(*setupsDone_);
}

void ExternalCoreHandler::shutdownCoreForExit() {
  // The flag makes setups that have not begun yet return at once. An instance that is just
  // starting is stopped as well, without waiting; when there is none, the flag is all that
  // changes.
  setExiting(true);
  if (!startingInstance_) return;
  keepFollowUp([](CoreInstance* instance) -> CorrelatedTask<void> {
    try {
      co_await instance->stopCoreInstance();
    } catch (...) {
    }
  }(startingInstance_));
}

void ExternalCoreHandler::setExiting(bool exiting) {
  exiting_ = exiting;
  publishRunState();
}

void ExternalCoreHandler::setPendingMode(std::optional<QString> mode) {
  pendingMode_ = std::move(mode);
  publishRunState();
}

QCoro::Task<QString> ExternalCoreHandler::runSetupConfig(SetupParams params) {
  // An empty text means no error, so a setup dropped during the exit is not reported as a failure.
  if (exiting_) co_return QString();
  // Follows the requested configuration even when the start fails later; a dns entry that is not
  // an object counts as none.
  auto dns = params.config.find("dns");
  if (dns != params.config.end() && dns->is_object())
    dnsBlock_ = *dns;
  else
    dnsBlock_.reset();
  publishRunState();
  const QString fingerprint = configFingerprint(params);
  // A running core that already has this configuration is not restarted. patchRunningConfig keeps
  // the fingerprint in step with hot changes so that this comparison stays true after them.
  if (isCoreRunning() && appliedFingerprint_ == fingerprint) {
    QString unchanged = co_await reapplySelectionsOnly(std::move(params));
    co_return unchanged;
  }
  auto alive = alive_;
  dataPath_.enter();
  QString result;
  // The error is held back so that leave() matches enter() before it is thrown on to the caller.
  std::exception_ptr failed;
  try {
    result = co_await startCoreWithConfig(params);
  } catch (...) {
    failed = std::current_exception();
  }
  if (!*alive) co_return QString();
  dataPath_.leave();
  if (failed) std::rethrow_exception(failed);
  // The configuration is remembered only when the start gave no error text and the core still
  // runs. Otherwise both values are cleared, so that the same configuration sent again gets a real
  // start and not the shortcut above.
  if (result.isEmpty() && isCoreRunning()) {
    appliedFingerprint_ = fingerprint;
    appliedParams_ = std::make_shared<const SetupParams>(std::move(params));
  } else {
    appliedFingerprint_.reset();
    appliedParams_.reset();
  }
  publishRunState();
  co_return result;
}

void ExternalCoreHandler::forgetAppliedConfig() {
  // Without a fingerprint the next setup cannot take the selections-only path, even with an
  // identical configuration.
  appliedFingerprint_.reset();
  appliedParams_.reset();
  publishRunState();
}

QCoro::Task<QString> ExternalCoreHandler::reapplySelectionsOnly(SetupParams params) {
  // Mode and IPv6 intent are taken over first, because syncSelectionState hands the mode to
  // selection_ before the replay uses it.
  mode_ = modeText(params.config);
  ipv6Intent_ = params.ipv6Intent;
  syncSelectionState();
  publishRunState();
  QString result = co_await selection_.reapplySelectionsOnly(params);
  co_return result;
}

// ---------------------------------------------------------------- stop

void ExternalCoreHandler::detachCore() {
  // Everything that watches the instance is cut off before stopCore stops it, so a wanted stop is
  // not taken for a core that died.
  QObject::disconnect(stateSubscription_);
  QObject::disconnect(exhaustedSubscription_);
  selection_.stopSelectionWatch();
  streams_.cancelAll();
  watchdog_.cancel();
  traffic_.forgetSample();
}

QCoro::Task<void> ExternalCoreHandler::stopCore() {
  ++cancellationCounter_;
  fullReapplyDone_ = false;
  tunDegradedEpoch_.reset();
  appliedFingerprint_.reset();
  appliedParams_.reset();
  detachCore();
  if (!core_) {
    publishRunState();
    co_return;
  }
  // core_ is empty from here on, so during the wait below isCoreRunning() is already false and no
  // new request picks this instance. raw stays valid because moving the unique_ptr into retired_
  // does not move the instance.
  std::unique_ptr<CoreInstance> instance = std::move(core_);
  CoreInstance* raw = instance.get();
  // Kept until the handler goes: requests in flight may still hold its controller client.
  retired_.push_back(std::move(instance));
  publishRunState();
  try {
    co_await raw->stopCoreInstance();
  } catch (...) {
  }
}

ControllerClient& ExternalCoreHandler::controllerHttp() const {
  // Needs an instance with a client but not the running state; without one the caller gets an
  // exception instead of a null pointer.
  if (!core_ || !core_->controllerClient()) throw CoreNotStartedError();
  return *core_->controllerClient();
}

// ---------------------------------------------------------------- reload, mode, IPv6

QCoro::Task<bool> ExternalCoreHandler::reloadFullConfig() {
  lastReloadTimedOut_ = false;
  publishRunState();
  if (runningConfigPath_.isEmpty() || !isCoreRunning()) co_return false;
  auto alive = alive_;
  // Remains usable when stopCore runs during the request, since stopped instances are kept in
  // retired_.
  ControllerClient* client = core_->controllerClient();
  std::optional<bool> v;
  bool ok = false;
  bool timedOut = false;
  QString failure;
  try {
    QFile f(runningConfigPath_);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read running configuration");
    const QString text = QString::fromUtf8(f.readAll());
    // Parsed without exceptions, only to learn the file's ipv6 value. Text that does not parse is
    // still sent to the core, and loadedIpv6_ then keeps its old value.
    const Json j = Json::parse(text.toStdString(), nullptr, false);
    if (!j.is_discarded() && j.is_object()) v = truthy(j, "ipv6");
    ok = co_await client->reloadConfigs(text, &timedOut);
    if (!ok) failure = QStringLiteral("PUT /configs failed");
  } catch (const ControllerError& e) {
    // A missing reply is told apart from a refusal, because the core may still be applying the
    // configuration; the flag is published for those who decide what to do next.
    timedOut = e.kind() == ControllerError::Kind::receiveTimeout;
    failure = e.body().isEmpty() ? e.message() : QString::fromUtf8(e.body());
  } catch (const OverallTimeoutError&) {
    timedOut = true;
    failure = QStringLiteral("timed out");
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!*alive) co_return false;
  if (!ok) {
    lastReloadTimedOut_ = timedOut;
    publishRunState();
    appLog(QString::fromUtf8("[reloadFullConfig] 全量重应用失败") +
           (timedOut ? QString::fromUtf8("(等回复超时,内核可能还在应用或已卡住)") : QString()) +
           QStringLiteral(": ") + failure);
    co_return false;
  }
  // Must come before reapplyIpv6, which compares the wanted value with the one the core has just
  // loaded.
  if (v) loadedIpv6_ = v;
  publishRunState();
  // The reload brings back the values of the file, so the settings held in memory are replayed on
  // top. Each step waits on the network, hence the alive check after each.
  co_await reapplyMode();
  if (!*alive) co_return false;
  co_await reapplyIpv6();
  if (!*alive) co_return false;
  co_await selection_.applySelections();
  if (!*alive) co_return false;
  selection_.resetGlobalSeed();
  syncSelectionState();
  co_await selection_.ensureGlobalSeededAfterStart();
  co_return true;
}

QCoro::Task<void> ExternalCoreHandler::reapplyMode() {
  if (!mode_ || mode_->isEmpty() || !isCoreRunning()) co_return;
  // A copy, because mode_ may change or the handler may go during the request; the log lines then
  // still name the mode that was sent.
  const QString mode = *mode_;
  try {
    co_await core_->controllerClient()->patchConfigs(oneKey(QStringLiteral("mode"), mode));
  } catch (const ControllerError& e) {
    QString line = QString::fromUtf8("[reapplyMode] 重放模式(") + mode +
                   QString::fromUtf8(")失败(忽略,下轮再试): ");
    // Only this kind carries an HTTP status worth logging; other kinds add just their message.
    if (e.kind() == ControllerError::Kind::badResponse) {
      line += QStringLiteral("HTTP ") + QString::number(e.status());
      line += QStringLiteral(" ");
      if (e.status() == 405)
        line += QString::fromUtf8("← 405=内核可能以 embedMode 启动,PATCH /configs 未注册");
      line += QStringLiteral(" ");
    }
    appLog(line + e.message());
  } catch (const std::exception& e) {
    appLog(QString::fromUtf8("[reapplyMode] 重放模式(") + mode +
           QString::fromUtf8(")失败(忽略,下轮再试): ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<void> ExternalCoreHandler::reapplyIpv6() {
  if (!ipv6Intent_ || !isCoreRunning()) co_return;
  auto alive = alive_;
  const bool v = co_await effectiveIpv6();
  // Detection may have taken a while, so the core is checked again before core_ is used.
  if (!*alive || !isCoreRunning()) co_return;
  try {
    // Decided before the patch, since a hot patch reaches only the resolver while the DNS layer
    // needs a reload. The patch is sent either way.
    decideIpv6Rebuild(v, QString::fromUtf8("重判"));
    co_await core_->controllerClient()->patchConfigs(oneKey(QStringLiteral("ipv6"), v));
    if (!*alive) co_return;
    co_await patchCoreConfig(oneKeyJson("ipv6", v));
  } catch (...) {
    appLog(QString::fromUtf8("[reapplyIpv6] 重放 ipv6 失败(忽略,下轮再试): ") +
           errorText(std::current_exception()));
  }
}

void ExternalCoreHandler::decideIpv6Rebuild(bool value, const QString& reason) {
  // Nothing to do while the loaded value is unknown or already right. Loaded false and wanted true
  // goes on to a rebuild.
  if (!isCoreRunning() || !loadedIpv6_ || *loadedIpv6_ == value) return;
  const QString v = value ? QStringLiteral("true") : QStringLiteral("false");
  const QString loaded = *loadedIpv6_ ? QStringLiteral("true") : QStringLiteral("false");
  // If a rebuild does not bring the loaded value into line, each later reapply would find the same
  // mismatch; the gate keeps that from becoming a loop of rebuilds.
  if (!ipv6RebuildMemo_.admit(value, clock_.monotonic())) {
    appLog(QString::fromUtf8("[ipv6] 生效值 ") + v + QString::fromUtf8(" 与加载时 ") + loaded +
           QString::fromUtf8(" 不一致,但刚为同一值重建过,这次不再重建(") + reason + u')');
    return;
  }
  // Cleared before the hook: with an otherwise equal configuration runSetupConfig would replay
  // only the selections, and the core would keep the ipv6 value it was loaded with.
  appliedFingerprint_.reset();
  publishRunState();
  appLog(QString::fromUtf8("[ipv6] 内核加载时 ipv6=") + loaded + QString::fromUtf8(",现在应为 ") +
         v + u'(' + reason +
         QString::fromUtf8(")→ 重新生成配置并重载(热改只改得到 resolver,DNS 层要重载)"));
  try {
    if (hooks_.applyProfileSilently) hooks_.applyProfileSilently();
  } catch (...) {
  }
}

// ---------------------------------------------------------------- patches

QCoro::Task<void> ExternalCoreHandler::patchCoreConfig(Json patch) {
  auto alive = alive_;
  co_await patches_.patchCoreConfig(std::move(patch));
  // The instance's configuration may carry another mixed port now.
  if (*alive) publishRunState();
}

QCoro::Task<void> ExternalCoreHandler::persistTunEnabled(bool enable) {
  return tun_.persistTunEnabled(enable);
}

QCoro::Task<std::optional<QString>> ExternalCoreHandler::switchRunningTunOff() {
  // core_ must be set. The watchdog keeps to this, as its tunLeftOnWhileDisconnected hook is true
  // only with a running core.
  return tun_.switchRunningTunOff(core_->controllerClient());
}

void ExternalCoreHandler::patchRunningConfig(std::optional<QString> mode,
                                             std::optional<bool> tunEnable,
                                             std::optional<bool> ipv6Intent) {
  // Brings the remembered configuration in line with a change made on the running core. After a
  // hot switch from rule to global, a setup that asks for global then matches the fingerprint and
  // does not restart the core.
  if (!appliedParams_ || !appliedFingerprint_) return;
  // Works on a copy because the snapshot is shared and const; published states that still hold the
  // old one do not change.
  SetupParams next = *appliedParams_;
  if (mode) next.config["mode"] = mode->toStdString();
  if (tunEnable) {
    // The other tun keys are kept; a missing or malformed block becomes an object with only
    // enable.
    Json tun = (next.config.contains("tun") && next.config["tun"].is_object()) ? next.config["tun"]
                                                                               : Json::object();
    tun["enable"] = *tunEnable;
    next.config["tun"] = tun;
  }
  if (ipv6Intent) next.ipv6Intent = *ipv6Intent;
  // Computed before next is moved away in the line below.
  appliedFingerprint_ = configFingerprint(next);
  appliedParams_ = std::make_shared<const SetupParams>(std::move(next));
  publishRunState();
}

// ---------------------------------------------------------------- liveness and self-heal

QCoro::Task<bool> ExternalCoreHandler::isCoreAlive() {
  // The running state alone does not prove that the core answers, so it is asked for its version
  // within kAliveProbe. No version and an exception both count as dead.
  if (!isCoreRunning()) co_return false;
  try {
    const auto version = co_await core_->controllerClient()->fetchCoreVersion(kAliveProbe);
    co_return version.has_value();
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<void> ExternalCoreHandler::reapplyModeAfterSelfHeal() {
  // A mode change still pending is dropped first, so the mode replayed here is the one in mode_.
  pendingMode_.reset();
  publishRunState();
  co_await reapplyMode();
}

QCoro::Task<void> ExternalCoreHandler::reapplySelectionsAfterSelfHeal() {
  syncSelectionState();
  co_await selection_.applySelections();
}

}  // namespace vusk
