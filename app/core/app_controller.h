#pragma once

// The connection state machine: every connect and disconnect request of the app passes
// through updateStatus, runs on one serial chain with a correlation id, and is superseded by
// the generation counter; the connect body brings the core and the session up under a 60 s
// watchdog, and failures become a reset and one message.

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "core/core_log.h"
#include "core/core_session.h"
#include "core/delay_tests.h"
#include "core/external_core_handler.h"
#include "core/node_switch.h"
#include "core/profile_apply.h"
#include "core/proxy_groups.h"
#include "core/selection_sync.h"
#include "core/traffic_store.h"
#include "foundation/clock.h"
#include "foundation/correlation.h"
#include "foundation/serial_chain.h"
#include "foundation/state/state_container.h"
#include "foundation/task_registry.h"
#include "models/config.h"
#include "models/proxy_group.h"
#include "state/global_app_state.h"

namespace vusk {

class AppController : public AppControllerLink {
 public:
  // What the controller asks of the modules above and beside it. Each has a neutral default
  // except buildSetupParams, which the wiring must give.
  struct Hooks {
    // The plan guard: false blocks the connect (it has logged and, when interactive, shown
    // its dialog).
    std::function<bool(bool interactive)> guardAllowsVpnStart;
    std::function<void()> startSubscriptionGuard;
    std::function<void()> stopSubscriptionGuard;
    // Re-downloads the profile when its file is missing and it has a URL.
    std::function<QCoro::Task<void>(Profile)> refreshProfileIfMissing;
    std::function<bool(const QString& errorText)> isNetworkErrorText;
    // The TUN readiness step (shared by concurrent callers); sets realTunEnableProvider to the
    // TUN state really in force and answers false when it ended in error.
    std::function<QCoro::Task<bool>(bool tunWanted)> installHelperOnce;
    // The configuration builder: the start parameters for the user's settings.
    std::function<QCoro::Task<SetupParams>(ClashConfig)> buildSetupParams;
    std::function<void()> invalidateCoreConfigCache;
    // Modification time (ms) of the profile's file, none when it has none.
    std::function<std::optional<std::int64_t>(const Profile&)> profileFileModifiedMs;
    std::function<QCoro::Task<void>(bool silent)> reapplyCurrentProfile;
    // Why the signed-in account has no nodes.
    std::function<VeltraEmptyReason()> accountBlockReason;
    // The download-and-replace of one profile (the job of serialisePerKey).
    std::function<QCoro::Task<void>(Profile, std::function<QCoro::Task<void>()> job)>
        updateProfileFromDownload;
    std::function<void()> warnFakeIpConflict;
    // The app's preference "vusk_use_local_dns".
    std::function<bool()> useLocalDns;
    // Forwards the core's log lines to the message bus and opens the log stream.
    std::function<void()> startCoreLogForwarding;

    // --- profile recovery ---
    // The error is the one of a stored subscription that can no longer be deciphered or read.
    std::function<bool(std::exception_ptr)> isProfileDecryptError;
    // The subscribe URL of the signed-in account's subscription, none while not known.
    std::function<std::optional<QString>()> subscribeUrl;
    // importSubscription(url, forced refresh): false when it failed.
    std::function<QCoro::Task<bool>(QString url)> importSubscription;
    // Signed out, not loading, no import running and the current profile has a link: removes
    // that profile (and its data), makes another current or disconnects. True when it did.
    std::function<QCoro::Task<bool>()> dropUndecryptableSubscription;

    // --- node failures and the core log ---
    // The platform's connection types within 3 s (true unless only none/vpn).
    std::function<QCoro::Task<bool>()> isNetworkReachable;
    // The subscription re-pull of the current profile.
    std::function<QCoro::Task<void>()> repullSubscription;
    // The user's core log level is debug.
    std::function<bool()> userCoreLogLevelIsDebug;
  };

  static constexpr Millis kConnectWatchdog{60000};
  static constexpr Millis kResetStopLimit{8000};

  AppController(Clock& clock, state::Container& container, ExternalCoreHandler& handler,
                VpnSession& session, DataPathTransition& dataPath, ConnectIntent& intent,
                Debouncer& debouncer, TrafficStore& trafficStore, Hooks hooks);
  ~AppController() override;

  Hooks& hooks() { return hooks_; }

  // --- the status road ---
  QCoro::Task<void> updateStatus(bool connect, bool interactive = true, bool recordIntent = true);
  CorrelatedTask<void> runUpdateStatus(bool connect, bool interactive);
  // Runs after every earlier job of the chain; its error reaches only this caller.
  QCoro::Task<void> serialiseOnAppController(std::function<QCoro::Task<void>()> job);
  void cancelVpnSessionAttempts() { session_.cancelAttempts(); }
  std::uint64_t connectGeneration() const { return generation_.current(); }
  const std::optional<std::int64_t>& profileStampAtSetup() const { return profileStampAtSetup_; }

  // --- the connect body ---
  CorrelatedTask<void> connectCore(std::uint64_t generation);
  CorrelatedTask<void> setup();
  QCoro::Task<void> startVpnSession();
  QCoro::Task<void> stopVpnSession();

  // Moves the connection generation on (the quit intent uses it: connects in flight stop).
  std::uint64_t bumpGeneration() { return generation_.bump(); }
  // Setup; a subscription that can no longer be deciphered is re-imported (or dropped when
  // signed out) before the first error is given up.
  QCoro::Task<void> setupWithDecryptRecovery();

  // --- groups, selections, node switches, delays ---
  // The running core's controller client, null while none runs.
  ControllerSource coreSource();
  QCoro::Task<void> updateGroups();
  void scheduleUpdateGroups();
  // The correction of the current profile's saved map after a group refresh.
  void reconcileSelectedMap(const std::vector<Group>& groups);
  void selectNodeInGroup(const std::string& group, const std::string& node, GroupType type);
  GroupsUpdater& groupsUpdater() { return groups_; }
  NodeSwitcher& nodeSwitcher() { return switcher_; }
  AutoLatencyService& latency() { return latency_; }
  NodeChangeWatcher& nodeChangeWatcher() { return nodeWatcher_; }
  CoreLogHandler& coreLogHandler() { return coreLog_; }
  // Flushes the running core's DNS cache at most once every 90 s.
  void flushCoreDns(const QString& text);
  static constexpr Millis kDnsFlushSpacing{90000};

  // --- profile re-application and background failures ---
  // Setup and a group refresh without connecting (the default re-application).
  QCoro::Task<void> applyProfileNow();
  QCoro::Task<bool> applyProfileRecovery();
  void applyProfile(bool silent = false);
  QCoro::Task<void> runApplyProfile(bool silent);
  // Runs the re-application at once, without awaiting it (its failure goes to the background
  // failure handler).
  void applyProfileNow(bool silent);
  QCoro::Task<void> onBackgroundRebuildFailure(QString tag, std::exception_ptr error,
                                               bool onChain = false);
  QCoro::Task<void> serialisePerKey(Profile profile,
                                    std::function<QCoro::Task<void>()> job = nullptr);

  // --- running-core settings ---
  // Settings changes: a pending hot update is dropped and one guarded setup runs once the
  // changes have been quiet for the debounce delay.
  void scheduleCoreSetup();
  // The body of that debounced setup; a failure goes to the background failure handler.
  QCoro::Task<void> runDebouncedSetup();
  void scheduleCoreUpdate();
  QCoro::Task<void> updateCoreWithParams();
  QCoro::Task<void> changeMode();

  // --- controller actions ---
  void changeOutboundMode(Mode mode);
  void setTunEnabled(bool enable);
  void clearTunPending() { tunInstallDeclined_ = false; }
  bool tunInstallDeclined() const { return tunInstallDeclined_; }
  void setTunInstallDeclined(bool declined) { tunInstallDeclined_ = declined; }
  void rememberSelectedProxy(const std::string& group, const std::string& node);
  void clearSelectedProxy(const std::string& group);
  bool isSmartGroup(const std::string& group);
  void setDelay(const std::string& testUrl, const std::string& node,
                std::optional<std::int64_t> value);
  void updateProfile(const Profile& profile);

  // --- ticks ---
  QCoro::Task<void> tickRunTime();
  QCoro::Task<void> tickTraffic();

  // For the exit order: the traffic counters that grew since the last save.
  void saveTrafficAtExit() { trafficStore_.saveAtExit(); }
  // True while a subscription import runs.
  bool importInProgress = false;

 private:
  enum class Failure { none, timeout, noNodes, repull, coreStart };
  QCoro::Task<void> resetAfterFailure();
  CorrelatedTask<void> spawn(std::function<QCoro::Task<void>()> job);
  void keep(CorrelatedTask<void> task);
  std::int64_t nowMs() const { return clock_.nowMs(); }

  Clock& clock_;
  state::Container& container_;
  ExternalCoreHandler& handler_;
  VpnSession& session_;
  DataPathTransition& dataPath_;
  ConnectIntent& intent_;
  Debouncer& debouncer_;
  TrafficStore& trafficStore_;
  Hooks hooks_;
  GenerationCounter generation_;
  SerialChain statusChain_;
  std::map<std::string, std::shared_ptr<SerialChain>> profileOpChains_;
  std::optional<std::int64_t> profileStampAtSetup_;
  bool tunInstallDeclined_ = false;
  std::vector<CorrelatedTask<void>> background_;
  std::optional<Millis> lastDnsFlush_;
  SelectedMapReconciler selectedMapReconciler_;
  GroupsUpdater groups_;
  NodeSwitcher switcher_;
  AutoLatencyService latency_;
  NodeChangeWatcher nodeWatcher_;
  CoreLogHandler coreLog_;
  ProfileApplier profileApplier_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
