#pragma once

// The owner of the client's one proxy core process: a new configuration reaches it through
// setupConfig (latest request wins, skipped when unchanged), a start chooses its launcher and
// falls back (TUN to system proxy, helper to user), a running core is adjusted without a
// restart (reload, mode and IPv6 re-application, hot settings), the listener is started and
// stopped for the session, and a dead core is watched until the UI gives up on it.
//
// What it knows of its core is one CoreRunState value (runState()); runStateChanged tells
// each change. Its parts: the dead-core watchdog with the self-heal follow-ups, the traffic
// accounting, the configuration patch chain and the TUN persistence. Its longer roads have
// files of their own: the core start (external_core_start.cpp), the hot settings update
// (external_core_update.cpp) and the session's listener (external_core_listener.cpp).

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/config_patch_chain.h"
#include "core/core_instance.h"
#include "core/core_run_state.h"
#include "core/core_session.h"
#include "core/core_streams.h"
#include "core/dead_core_watchdog.h"
#include "core/selection_sync.h"
#include "core/self_heal_pause.h"
#include "core/traffic_accounting.h"
#include "core/tun_persistence.h"
#include "core_config/veltra_nodes.h"
#include "foundation/clock.h"
#include "foundation/serial_chain.h"
#include "models/proxy_group.h"

namespace vusk {

// hasRealNodes comes with the configuration builder, hasOnlyApiProxyNodes (every node a
// built-in API node) with the device-bound nodes.

// One rebuild per IPv6 value within 60 s: remembers the last value a rebuild was made for.
class Ipv6RebuildGate {
 public:
  static constexpr Millis kWindow{60000};
  // True when a rebuild for `value` may run now (and records it); false within the window.
  bool admit(bool value, Millis now);

 private:
  std::optional<std::pair<bool, Millis>> last_;
};

class ExternalCoreHandler final : public QObject, public SessionListener {
  Q_OBJECT
 public:
  using StartBudgetFn = std::function<std::optional<Millis>()>;
  // Makes the instance of one start: through the helper service (useHelper) or as the user.
  // Without one every start runs as the user (this module knows no helper service); the
  // composition gives the factory that has both kinds.
  using InstanceFactory = std::function<std::unique_ptr<CoreInstance>(
      bool useHelper, int controllerPort, StartBudgetFn budget)>;
  struct Hooks {
    // The helper service answers its handshake (ping, auth, version).
    std::function<QCoro::Task<bool>()> probeHelper;
    // The machine can reach the IPv6 internet (the route detection; for the effective IPv6
    // value, asked only while the user wants IPv6).
    std::function<QCoro::Task<bool>()> machineHasIpv6;
    // Asks the app controller for a silent re-application of the current profile.
    std::function<void()> applyProfileSilently;
    // The session is connected (VpnSession.connectedSince set).
    std::function<bool()> sessionConnected;
    // The quiet return to the disconnected state, without touching the recorded intent.
    std::function<QCoro::Task<void>()> disconnectQuietly;
    // Configured mixed port and the one used instead (none when the configured one was free).
    std::function<void(int configured, std::optional<int> used)> mixedPortHook;
    std::function<void(bool fellBack)> tunFallbackHook;
    // Stops cores of this installation left running by an earlier run (before every start).
    std::function<void()> killStrayCores;
    // The helper's last handshake failed because its version differs from ours.
    std::function<bool()> helperVersionMismatch;
    // Asks the helper service to stop the core it runs.
    std::function<QCoro::Task<void>()> stopHelperCore;
    // The app's log-level setting is debug (the log stream's level).
    std::function<bool()> appLogLevelIsDebug;
    // The controller-event hub (log events while forwarding is on).
    std::function<void(const QJsonObject&)> postControllerEvent;
  };
  // What the app controller takes from the core's streams and selection seeding.
  struct ControllerSinks {
    std::function<void(const CoreLogEvent&)> onCoreLogEvent;
    std::function<void()> scheduleUpdateGroups;
  };
  static constexpr Millis kStopHelperCoreLimit{3000};
  static constexpr Millis kListenerSeedLimit{3000};
  static constexpr Millis kDeadCoreFirstCheck = DeadCoreWatchdog::kFirstCheck;
  static constexpr Millis kDeadCoreRecheck = DeadCoreWatchdog::kRecheck;
  static constexpr Millis kAliveProbe{4000};

  ExternalCoreHandler(Clock& clock, SelfHealPause& pause, DataPathTransition& dataPath,
                      QString homeDir, QString coreExecutable, InstanceFactory factory = {},
                      Hooks hooks = {});
  ~ExternalCoreHandler() override;

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  Hooks& hooks() { return hooks_; }
  void setControllerSinks(ControllerSinks sinks) { sinks_ = std::move(sinks); }

  // What the handler knows of its core now; runStateChanged follows every change.
  CoreRunState runState() const;

  // The remembered selections, their push into the core and the GLOBAL seeding.
  SelectionSync& selection() { return selection_; }
  CoreStreams& streams() { return streams_; }
  const TunSelfHeal& tunSelfHeal() const { return tunSelfHeal_; }
  // The controller client of the running core; null while none runs.
  ControllerClient* runningClient() const;

  // --- configuration of the core ---
  // "" on success, else the error JSON text of the start.
  QCoro::Task<QString> setupConfig(SetupParams params);
  QCoro::Task<QString> runSetupConfig(SetupParams params);
  QCoro::Task<QString> startCoreWithConfig(const SetupParams& params);
  QCoro::Task<void> stopCore();
  QCoro::Task<bool> reloadFullConfig();
  QCoro::Task<void> reapplyMode();
  QCoro::Task<void> reapplyIpv6();
  void decideIpv6Rebuild(bool value, const QString& reason);
  // Persisted one at a time on the patch chain; the running core itself is not touched.
  QCoro::Task<void> patchCoreConfig(Json patch);
  QCoro::Task<void> persistTunEnabled(bool enable);
  // Turns TUN off in the running core and in the stored settings; the failure text, if any.
  QCoro::Task<std::optional<QString>> switchRunningTunOff();
  // The hot settings update (the subset the running core takes without a restart).
  QCoro::Task<QString> updateConfig(Json params);
  // Drops the memo of the configuration the running core has: the next setup writes the
  // configuration and loads it in full even when nothing changed.
  void forgetAppliedConfig();
  // Keeps the applied fingerprint in step after a hot patch.
  void patchRunningConfig(std::optional<QString> mode, std::optional<bool> tunEnable,
                          std::optional<bool> ipv6Intent);

  // --- the session's listener ---
  QCoro::Task<bool> startListener() override;
  QCoro::Task<bool> stopListener() override;

  // --- queries ---
  QCoro::Task<bool> isCoreAlive();
  // GET /providers/proxies, then each provider's health check: the count started.
  QCoro::Task<int> healthCheckProviders();
  // After a long stay in the background: every provider of the running core health-checked
  // again, logged as "[health-check] 睡醒重探 <n> 个 provider" when any was. Never fails.
  QCoro::Task<void> reprobeProvidersAfterWake();
  ControllerClient& controllerHttp() const;  // StateError text when no core exists

  // --- exit ---
  // No new core from now on; a core being started is stopped without waiting for it.
  void shutdownCoreForExit();
  void setExiting(bool exiting);
  // The configuration setups in flight as one awaitable, none when idle.
  std::optional<QCoro::Task<void>> setupInFlight() const;
  CoreInstance* core() const { return core_.get(); }

  // --- mode chosen while no core runs ---
  void setPendingMode(std::optional<QString> mode);

  // --- traffic ---
  // The last "/traffic" sample (set by the stream reader).
  void noteTrafficSample(std::int64_t up, std::int64_t down, std::optional<std::int64_t> upTotal,
                         std::optional<std::int64_t> downTotal) {
    traffic_.noteTrafficSample(up, down, upTotal, downTotal);
  }
  // The speed of a sample less than 3 s old, else zeros: it ages on the clock, so it is asked
  // for, not part of the run state.
  std::pair<std::int64_t, std::int64_t> fetchTrafficSpeed() const {
    return traffic_.fetchTrafficSpeed();
  }
  QCoro::Task<std::pair<std::int64_t, std::int64_t>> fetchTrafficTotals() {
    return traffic_.fetchTrafficTotals(runningClient());
  }
  void resetTrafficBaseline() { traffic_.resetTrafficBaseline(); }

 signals:
  void runStateChanged(const vusk::CoreRunState& state);

 private:
  // One start's launch: the instance, whether its core runs, whether TUN was applied to it.
  struct Launch {
    std::unique_ptr<CoreInstance> instance;
    bool ok = false;
    bool tunApplied = false;
  };

  // Tells the listeners when the run state differs from the one last told.
  void publishRunState();
  bool isCoreRunning() const;
  std::optional<int> mixedPortInUse() const;
  // False while the user does not want IPv6 (without asking the machine), else whether the
  // machine can reach the IPv6 internet; false when that cannot be told.
  QCoro::Task<bool> effectiveIpv6();
  QCoro::Task<void> disconnectQuietly();

  // --- wiring of the parts ---
  CoreStreamHooks streamHooks();
  TunSelfHealHooks tunSelfHealHooks();
  DeadCoreWatchdog::Hooks watchdogHooks();
  SelectionSync::SeedHooks seedHooks();
  void syncSelectionState();
  void keepFollowUp(CorrelatedTask<void> task);
  CorrelatedTask<void> runFullReapply();
  CorrelatedTask<void> runQuietDisconnect();

  // --- the steps of a core start ---
  QCoro::Task<QString> reapplySelectionsOnly(SetupParams params);
  QCoro::Task<void> stopForNewStart(const Json& config);
  void takeStartIntent(const SetupParams& params);
  bool prepareCoreHome();
  QCoro::Task<bool> chooseLauncher(const Json& config);
  QString missingCoreFileError() const;
  QCoro::Task<std::optional<Json>> configToWrite(const Json& config, bool homePrivate);
  void takeMixedPort(Json& toWrite, int configured, int picked);
  QCoro::Task<Launch> launchWithFallbacks(const std::shared_ptr<const Json>& toWrite,
                                          bool probePassed);
  QCoro::Task<bool> launch(CoreInstance& instance, const std::shared_ptr<const Json>& config,
                           bool tunApplied, bool useHelper);
  QCoro::Task<void> fallBackAfterFailedLaunch(Launch& run,
                                              const std::shared_ptr<const Json>& toWrite,
                                              bool probePassed, const StartBudgetFn& budget);
  QCoro::Task<void> fallBackFromTun(Launch& run, const std::shared_ptr<const Json>& toWrite,
                                    const StartBudgetFn& budget);
  QCoro::Task<void> fallBackToUser(Launch& run, const std::shared_ptr<const Json>& toWrite,
                                   const StartBudgetFn& budget);
  QCoro::Task<void> retireFailedInstance(Launch& run);
  QCoro::Task<QString> endUnusedStart(Launch run);
  QCoro::Task<QString> adoptStartedCore(Launch run, const SetupParams& params);
  QCoro::Task<bool> keepCoreAfterEarlyDisconnect();
  void attachStartedCore();
  QCoro::Task<void> applyStartSelections(const SetupParams& params);
  CorrelatedTask<void> healthCheckAfterStart();
  void detachCore();

  // --- the steps of a hot settings update ---
  void takeHotIntent(const Json& m);
  bool takeHotTun(Json& patch);
  void adaptHotPatch(Json& patch);
  QCoro::Task<void> sendHotPatch(Json patch, bool tunMap);
  QCoro::Task<std::optional<QString>> tryHotPatch(Json patch, bool tunMap);
  QCoro::Task<void> applyHotPatch(Json patch, bool tunMap);

  // --- the listener with TUN ---
  QCoro::Task<bool> reapplyForTunListener();
  QCoro::Task<void> dropTunListener(bool stopStuckCore);

  // --- self-heal steps ---
  QCoro::Task<void> reapplyModeAfterSelfHeal();
  QCoro::Task<void> reapplySelectionsAfterSelfHeal();

  Clock& clock_;
  SelfHealPause& pause_;
  DataPathTransition& dataPath_;
  QString homeDir_;
  QString coreExecutable_;
  InstanceFactory factory_;
  Hooks hooks_;

  std::unique_ptr<CoreInstance> core_;
  // Stopped instances stay until the handler goes: late callbacks and requests in flight may
  // still hold their controller clients.
  std::vector<std::unique_ptr<CoreInstance>> retired_;
  CoreInstance* startingInstance_ = nullptr;
  int controllerPort_ = 0;
  bool tunWanted_ = false;
  bool useHelper_ = false;
  bool listenerActive_ = false;
  bool fullReapplyDone_ = false;
  std::uint64_t listenerEpoch_ = 0;
  std::optional<std::uint64_t> tunDegradedEpoch_;
  bool exiting_ = false;
  std::optional<QString> mode_;
  std::optional<QString> pendingMode_;
  std::optional<int> configuredMixedPort_;
  std::optional<int> usedMixedPort_;
  QString runningConfigPath_;
  std::optional<Json> dnsBlock_;
  std::optional<QString> appliedFingerprint_;
  std::shared_ptr<const SetupParams> appliedParams_;
  std::optional<bool> loadedIpv6_;
  Ipv6RebuildGate ipv6RebuildMemo_;
  bool lastReloadTimedOut_ = false;
  std::optional<bool> ipv6Intent_;
  LatestWinsRunner<SetupParams, QString> setupRunner_;
  int setupsInFlight_ = 0;
  std::optional<AsyncSlot<bool>> setupsDone_;
  bool lastStartApiOnly_ = false;
  bool lastStartHadRealNodes_ = false;
  int coreStarts_ = 0;
  CoreRunState published_;

  ConfigPatchChain patches_;
  TunPersistence tun_;
  TrafficAccounting traffic_;
  DeadCoreWatchdog watchdog_;
  std::optional<CorrelatedTask<void>> followUp_;
  QMetaObject::Connection stateSubscription_;
  QMetaObject::Connection exhaustedSubscription_;
  std::uint64_t cancellationCounter_ = 0;
  ControllerSinks sinks_;
  std::vector<CorrelatedTask<void>> followUps_;
  // Declared last: they go first, while the core and its clients still exist.
  SelectionSync selection_;
  TunSelfHeal tunSelfHeal_;
  CoreStreams streams_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
