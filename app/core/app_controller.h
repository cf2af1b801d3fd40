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

#include "core/controller_seams.h"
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

class AppController : public AppControllerLink, public SettingsControl {
 public:
  // What the controller asks of the modules above and beside it (core/controller_seams.h).
  // Every one is required except `tun`: the constructor throws std::invalid_argument naming
  // the first one missing. Each must outlive the controller.
  struct Seams {
    ConnectGuard* guard = nullptr;
    ProfileSource* profiles = nullptr;
    SubscriptionImporter* importer = nullptr;
    ProfileReapplier* reapplier = nullptr;
    SetupBuilder* builder = nullptr;
    NetworkReachability* network = nullptr;
    AccountStatus* account = nullptr;
    ControllerPreferences* preferences = nullptr;
    // None: no privileged helper on this platform, so TUN is in force exactly when it is
    // asked for.
    TunReadiness* tun = nullptr;
  };

  static constexpr Millis kConnectWatchdog{60000};
  static constexpr Millis kResetStopLimit{8000};

  AppController(Clock& clock, state::Container& container, ExternalCoreHandler& handler,
                VpnSession& session, DataPathTransition& dataPath, ConnectIntent& intent,
                Debouncer& debouncer, TrafficStore& trafficStore, Seams seams);
  ~AppController() override;

  ControllerPreferences& preferences() { return *seams_.preferences; }
  // Clears the configuration builder's cached state (the next apply is a full setup).
  void invalidateCoreConfigCache() { seams_.builder->invalidateCoreConfigCache(); }
  // Runs after every completed connect, not awaited; none (nothing to warn about) while no
  // lifecycle watches for the fake-IP conflict.
  void setFakeIpConflictWarning(std::function<void()> warn) {
    warnFakeIpConflict_ = std::move(warn);
  }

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
  // False once this controller has gone: work holding it across a wait reads it first.
  std::shared_ptr<const bool> aliveFlag() const { return alive_; }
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
  NodeFailureRepull& nodeFailureRepull() { return nodeRepull_; }
  CoreLogHandler& coreLogHandler() { return coreLog_; }
  // Flushes the running core's DNS cache at most once every 90 s.
  void flushCoreDns(const QString& text);
  static constexpr Millis kDnsFlushSpacing{90000};

  // --- profile re-application and background failures ---
  // Setup and a group refresh without connecting (the default re-application).
  QCoro::Task<void> applyProfileNow();
  QCoro::Task<bool> applyProfileRecovery();
  void applyProfile(bool silent = false) override;
  QCoro::Task<void> runApplyProfile(bool silent) override;
  // Runs the re-application at once, without awaiting it (its failure goes to the background
  // failure handler).
  void applyProfileNow(bool silent);
  QCoro::Task<void> onBackgroundRebuildFailure(QString tag, std::exception_ptr error,
                                               bool onChain = false);

  // --- running-core settings ---
  // Settings changes: a pending hot update is dropped and one guarded setup runs once the
  // changes have been quiet for the debounce delay.
  void scheduleCoreSetup() override;
  // The body of that debounced setup; a failure goes to the background failure handler.
  QCoro::Task<void> runDebouncedSetup();
  void scheduleCoreUpdate();
  QCoro::Task<void> updateCoreWithParams();
  QCoro::Task<void> changeMode();

  // --- controller actions ---
  void changeOutboundMode(Mode mode);
  // The group the user is looking at, kept in the current profile (nothing when unchanged).
  void setCurrentGroupName(const std::string& groupName);
  void setTunEnabled(bool enable) override;
  bool isVpnConnected() override { return session_.connected(); }
  void clearTunPending() { tunInstallDeclined_ = false; }
  bool tunInstallDeclined() const { return tunInstallDeclined_; }
  void setTunInstallDeclined(bool declined) { tunInstallDeclined_ = declined; }
  void rememberSelectedProxy(const std::string& group, const std::string& node);
  void clearSelectedProxy(const std::string& group);
  bool isSmartGroup(const std::string& group);
  void setDelay(const std::string& testUrl, const std::string& node,
                std::optional<std::int64_t> value);
  void updateProfile(const Profile& profile);
  // The logout's removal of a subscription profile: drops it from the list and starts
  // `deleteProfileData` for it (its favourites, file and provider folder) without waiting; when
  // it was the current profile, the first remaining one becomes current, or, with none left,
  // there is no current profile and the connection is stopped (not awaited).
  QCoro::Task<void> clearSubscriptionOnLogout(
      std::string profileId, std::function<void(const std::string&)> deleteProfileData);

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
  Seams seams_;
  std::function<void()> warnFakeIpConflict_;
  GenerationCounter generation_;
  SerialChain statusChain_;
  std::optional<std::int64_t> profileStampAtSetup_;
  bool tunInstallDeclined_ = false;
  std::vector<CorrelatedTask<void>> background_;
  std::optional<Millis> lastDnsFlush_;
  SelectedMapReconciler selectedMapReconciler_;
  GroupsUpdater groups_;
  NodeSwitcher switcher_;
  AutoLatencyService latency_;
  NodeFailureRepull nodeRepull_;
  CoreLogHandler coreLog_;
  ProfileApplier profileApplier_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
