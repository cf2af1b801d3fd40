#pragma once

// The owner of the client's one proxy core process: a new configuration reaches it through
// setupConfig (latest request wins, skipped when unchanged), a start chooses its launcher and
// falls back (TUN to system proxy, helper to user), a running core is adjusted without a
// restart (reload, mode and IPv6 re-application, hot settings), the listener is started and
// stopped for the session, and a dead core is watched until the UI gives up on it.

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

#include "core/core_instance.h"
#include "core/core_session.h"
#include "core/core_streams.h"
#include "core/selection_sync.h"
#include "core/self_heal_pause.h"
#include "core/traffic_store.h"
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
  // Makes the instance of one start: through the helper service (useHelper) or as the user.
  using InstanceFactory = std::function<std::unique_ptr<CoreInstance>(
      bool useHelper, int controllerPort, std::function<std::optional<Millis>()> budget)>;
  struct Hooks {
    // The helper service answers its handshake (ping, auth, version).
    std::function<QCoro::Task<bool>()> probeHelper;
    // The machine has usable IPv6 (for the effective IPv6 value).
    std::function<bool()> machineHasIpv6;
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
  static constexpr Millis kDeadCoreFirstCheck{10000};
  static constexpr Millis kDeadCoreRecheck{5000};
  static constexpr Millis kAliveProbe{4000};

  ExternalCoreHandler(Clock& clock, SelfHealPause& pause, DataPathTransition& dataPath,
                      QString homeDir, QString coreExecutable, InstanceFactory factory = {},
                      Hooks hooks = {});
  ~ExternalCoreHandler() override;

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  Hooks& hooks() { return hooks_; }
  void setControllerSinks(ControllerSinks sinks) { sinks_ = std::move(sinks); }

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
  QCoro::Task<QString> startCoreWithConfig(SetupParams params);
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
  bool isCoreRunning() const;
  bool isHelperCoreRunning() const { return useHelper_ && isCoreRunning(); }
  QCoro::Task<bool> isCoreAlive();
  // GET /providers/proxies, then each provider's health check: the count started.
  QCoro::Task<int> healthCheckProviders();
  ControllerClient& controllerHttp() const;  // StateError text when no core exists
  // The "dns" map of the configuration the core was last started with.
  const std::optional<Json>& runningDnsBlock() const { return dnsBlock_; }

  // --- exit ---
  // No new core from now on; a core being started is stopped without waiting for it.
  void shutdownCoreForExit();
  // The configuration setups in flight as one awaitable, none when idle.
  std::optional<QCoro::Task<void>> setupInFlight() const;
  CoreInstance* core() const { return core_.get(); }

  // --- traffic ---
  // The last "/traffic" sample (set by the stream reader).
  void noteTrafficSample(std::int64_t up, std::int64_t down, std::optional<std::int64_t> upTotal,
                         std::optional<std::int64_t> downTotal);
  std::pair<std::int64_t, std::int64_t> fetchTrafficSpeed() const;
  QCoro::Task<std::pair<std::int64_t, std::int64_t>> fetchTrafficTotals();
  void resetTrafficBaseline() { totals_.resetBaseline(); }

  // --- state read by the app controller and the watchers ---
  bool exiting() const { return exiting_; }
  void setExiting(bool exiting) { exiting_ = exiting; }
  bool tunWanted() const { return tunWanted_; }
  bool useHelper() const { return useHelper_; }
  bool listenerActive() const { return listenerActive_; }
  std::uint64_t listenerEpoch() const { return listenerEpoch_; }
  const std::optional<QString>& appliedFingerprint() const { return appliedFingerprint_; }
  const std::optional<SetupParams>& appliedParams() const { return appliedParams_; }
  const std::optional<QString>& mode() const { return mode_; }
  const std::optional<QString>& pendingMode() const { return pendingMode_; }
  void setPendingMode(std::optional<QString> mode) { pendingMode_ = std::move(mode); }
  const std::optional<bool>& ipv6Intent() const { return ipv6Intent_; }
  const std::optional<bool>& loadedIpv6() const { return loadedIpv6_; }
  const QString& runningConfigPath() const { return runningConfigPath_; }
  std::optional<int> usedMixedPort() const { return usedMixedPort_; }
  // The mixed port the running core listens on.
  std::optional<int> mixedPortInUse() const;
  bool lastStartApiOnly() const { return lastStartApiOnly_; }
  bool lastStartHadRealNodes() const { return lastStartHadRealNodes_; }
  bool lastReloadTimedOut() const { return lastReloadTimedOut_; }
  std::optional<std::uint64_t> tunDegradedEpoch() const { return tunDegradedEpoch_; }
  const std::optional<QDateTime>& selfHealStartedAt() const { return selfHealStartedAt_; }
  bool deadCoreWatchdogArmed() const { return deadCoreTimer_.has_value(); }
  int setupRuns() const { return setupRunner_.started(); }
  int coreStarts() const { return coreStarts_; }
  const QJsonObject& tunBlock() const { return tunBlock_; }

 private:
  QCoro::Task<void> applyConfigPatch(Json patch);
  QCoro::Task<void> persistTunFlag(bool enable);
  QCoro::Task<QString> reapplySelectionsOnly(SetupParams params);
  // Hands the handler's mode, listener and launcher flags to the selection side.
  void syncSelectionState();
  void keepFollowUp(CorrelatedTask<void> task);
  CorrelatedTask<void> runFullReapply();
  CorrelatedTask<void> runQuietDisconnect();
  QCoro::Task<bool> launch(CoreInstance& instance, const Json& config, bool tunApplied,
                           bool useHelper);
  QString reportStartFailure(CoreInstance& instance);
  void onCoreStateChange(MihomoState state);
  void armDeadCoreWatchdog(Millis delay);
  QCoro::Task<void> deadCoreWatchdog(CoreInstance* instance);
  QCoro::Task<void> tunOffAfterSelfHeal();
  CorrelatedTask<void> healthCheckAfterStart();
  CorrelatedTask<void> runTunOffAfterSelfHeal();
  // A restarted core is running again: streams, mode, IPv6, selections and GLOBAL anew.
  CorrelatedTask<void> runAfterSelfHealRestart();
  CorrelatedTask<void> runDeadCoreWatchdog(CoreInstance* instance);
  QJsonObject tunBlockWithEnable(bool enable) const;
  void detachCore();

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
  QJsonObject tunBlock_;
  std::optional<QString> mode_;
  std::optional<QString> pendingMode_;
  std::optional<int> configuredMixedPort_;
  std::optional<int> usedMixedPort_;
  QString runningConfigPath_;
  std::optional<Json> dnsBlock_;
  std::optional<QString> appliedFingerprint_;
  std::optional<SetupParams> appliedParams_;
  SerialChain patchChain_;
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

  std::optional<QDateTime> selfHealStartedAt_;
  std::optional<Clock::TimerId> deadCoreTimer_;
  std::optional<CorrelatedTask<void>> watchdogRun_;
  std::optional<CorrelatedTask<void>> followUp_;
  QMetaObject::Connection stateSubscription_;
  MihomoState lastState_ = MihomoState::idle;
  std::uint64_t cancellationCounter_ = 0;

  struct TrafficReading {
    std::int64_t up = 0, down = 0;
    std::optional<std::int64_t> upTotal, downTotal;
    Millis at{0};
  };
  std::optional<TrafficReading> lastTrafficSample_;
  std::optional<Millis> lastConnectionsFetchAt_;
  SessionTotals totals_;
  ControllerSinks sinks_;
  std::vector<CorrelatedTask<void>> followUps_;
  // Declared last: they go first, while the core and its clients still exist.
  SelectionSync selection_;
  TunSelfHeal tunSelfHeal_;
  CoreStreams streams_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
