#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/controller_client.h"
#include "core/core_launcher.h"
#include "core/self_heal_pause.h"
#include "core_config/core_start_patch.h"
#include "foundation/clock.h"
#include "models/record.h"
#include "net/async_slot.h"
#include "platform/error.h"

namespace vusk {

// What the core-start patch gets for one start.
struct CoreStartPatchInputs {
  std::optional<QString> pipeName;
  std::optional<QString> pipeSddl;
  int controllerPort = 0;
  QString secret;
  bool tunEnabled = false;
  bool viaHelper = false;
};
// The changes of one start to the stored configuration; never changes its input.
using CoreStartPatch =
    std::function<TopLevelChanges(const Json& config, const CoreStartPatchInputs& in)>;
// The configuration builder's start patch for these inputs: the controller where the client
// looks for it with this start's secret, the pipe keys set or removed, node names that shadow
// no built-in target or group and are unique, the TUN, DNS and sniffer minimums when TUN is on
// or the core runs through the helper, and the DNS bootstrap resolvers.
TopLevelChanges coreStartPatch(const Json& config, const CoreStartPatchInputs& in);

// Restricts the core's home (the app data folder) to its owner: created 0700 when missing,
// re-secured when present. False (logged) when that fails.
bool ensureDataDirPrivate(const QString& dir);
// The configuration with the changes made as compact JSON text (invalid UTF-8 replaced),
// written straight from the stored map.
std::string runningConfigText(const Json& config, const TopLevelChanges& changes = {});
// The bytes of the running configuration: that text with lone surrogate escapes replaced.
std::string runningConfigBytes(const Json& config, const TopLevelChanges& changes = {});
// A running configuration that could not be written; why, as the system said it.
class RunningConfigRefused : public std::runtime_error {
 public:
  explicit RunningConfigRefused(platform::Status why);
  const platform::Status& why() const { return why_; }

 private:
  platform::Status why_;
};
// Writes the running configuration (the changes made), readable and writable by the owner only
// from the moment it exists, whole or not at all. A failed write deletes the file and writes
// once more, except on a full disk, which keeps the earlier file as it was. A refusal is told
// to the settings' write listener (the user hears of it once) and throws RunningConfigRefused.
void writeRunningConfig(const QString& path, const Json& config,
                        const TopLevelChanges& changes = {});
// What a start chose for itself, as its running configuration holds it.
struct KeptStart {
  QString secret;
  int controllerPort = 0;
  std::optional<QString> pipeName;
};
// None for a text that is no running configuration of a start (no secret, no loopback
// controller address).
std::optional<KeptStart> keptStartOf(const std::string& runningConfig);

// The time budget of one owner's core start: 40 s from its beginning, shared by its attempts.
class StartBudget {
 public:
  static constexpr Millis kTotal{40000};
  explicit StartBudget(Clock& clock) : clock_(clock), deadline_(clock.monotonic() + kTotal) {}
  // None once done, else the time left (never below 0).
  std::optional<Millis> remaining() const;
  void markDone() { done_ = true; }

 private:
  Clock& clock_;
  Millis deadline_;
  bool done_ = false;
};

// One launched generation of the proxy core: its launcher, controller client, secret, port and
// pipe, the running configuration it writes before each start, and its crash self-heal.
class CoreInstance : public QObject {
  Q_OBJECT
 public:
  using LauncherFactory = std::function<std::unique_ptr<CoreLauncher>(ControllerClient* client)>;
  struct Options {
    int presetControllerPort = 9090;
    bool pipeAllowed = false;
    CoreStartPatch patch = coreStartPatch;
  };
  static constexpr Millis kStableRun{60000};
  static constexpr int kMaxRestarts = 3;

  CoreInstance(Clock& clock, LauncherFactory launcherFactory, SelfHealPause& selfHealPause,
               Options options);
  ~CoreInstance() override;

  // Stores the start's inputs, clears stop and restart count, applies a pending core wipe and
  // secures the home folder, then starts once (sharing a start in progress). The configuration
  // is held as handed over, shared with whoever handed it: a large one is not copied for the
  // instance; a patch merged later replaces the instance's own.
  QCoro::Task<bool> prepareCoreInstance(std::shared_ptr<const Json> config, QString configPath,
                                        bool tunEnabled, bool viaHelper);
  QCoro::Task<bool> prepareCoreInstance(Json config, QString configPath, bool tunEnabled,
                                        bool viaHelper);
  QCoro::Task<bool> startCoreInstanceOnce();
  // Up to three restarts, 0.5 s, 1.0 s and 1.5 s after the crash, until one succeeds. When
  // none is left (the last one failed, or a crash comes after the last), selfHealExhausted.
  QCoro::Task<void> restartCoreWithBackoff();
  QCoro::Task<void> stopCoreInstance();
  void mergeIntoInstanceConfig(const Json& patch);

  MihomoState state() const;
  const std::optional<QString>& failureReason() const { return failureReason_; }
  QMap<QString, QString> exitInformation() const;
  ControllerClient* controllerClient() const { return client_.get(); }
  CoreLauncher* launcher() const { return launcher_.get(); }
  int controllerPort() const { return controllerPort_; }
  const std::optional<QString>& controllerSecret() const { return secret_; }
  const std::optional<QString>& pipeName() const { return pipeName_; }
  bool tunEnabled() const { return tunEnabled_; }
  // The TUN flag later restarts write into the configuration (the listener switches it).
  void setTunEnabled(bool enabled) { tunEnabled_ = enabled; }
  bool viaHelper() const { return viaHelper_; }
  bool stopped() const { return stopped_; }
  bool restarting() const { return restarting_; }
  int restartAttempts() const { return restartAttempts_; }
  bool selfHealDeferred() const { return selfHealDeferred_; }
  const Json& config() const { return *config_; }
  const QString& configPath() const { return configPath_; }
  // The "tun" map of the running configuration the last launch wrote; null when it wrote none.
  const Json& writtenTunBlock() const { return writtenTun_; }

 signals:
  // Every launcher state, plus crashed when a start throws; nothing after the stop.
  void stateChanged(vusk::MihomoState state);
  // The core is down and the restarts have run out: it stays down until a new start.
  void selfHealExhausted();

 private:
  QCoro::Task<bool> startCoreInstanceGuarded();
  // The last launch failed because the controller's TCP port was taken.
  bool controllerPortTaken() const;
  QCoro::Task<bool> launchCoreInstance();
  CoreStartPatchInputs startInputs() const;
  // After a write the disk refused: the file of the last start, when it is exactly what this
  // start would write with that start's secret, controller port (still free) and pipe. Those are
  // then taken over and the changes given; none leaves this start's own.
  QCoro::Task<std::optional<TopLevelChanges>> adoptKeptRunningConfig();
  // The restart loop; true when the attempts ran out without a core that runs.
  QCoro::Task<bool> runRestarts();
  void runShared(AsyncSlot<bool> slot);
  void onCoreInstanceState(MihomoState state);
  void armStableRunTimer();
  void cancelStableRunTimer();
  void detachLauncher();
  void emitState(MihomoState state);

  Clock& clock_;
  LauncherFactory launcherFactory_;
  SelfHealPause& selfHealPause_;
  Options options_;
  QString host_ = QStringLiteral("127.0.0.1");
  std::optional<QString> secret_;
  // Old clients and launchers stay until the instance goes, so late callbacks never dangle.
  std::vector<std::unique_ptr<CoreLauncher>> retiredLaunchers_;
  std::vector<std::unique_ptr<ControllerClient>> retiredClients_;
  std::unique_ptr<ControllerClient> client_;
  std::unique_ptr<CoreLauncher> launcher_;
  std::optional<QString> failureReason_;
  int controllerPort_ = 0;
  std::shared_ptr<const Json> config_ = std::make_shared<const Json>();
  QString configPath_;
  Json writtenTun_;
  bool tunEnabled_ = false;
  bool viaHelper_ = false;
  bool stopped_ = false;
  int restartAttempts_ = 0;
  QMetaObject::Connection launcherStateSubscription_;
  QMetaObject::Connection stateForwarding_;
  std::optional<AsyncSlot<bool>> pendingStart_;
  bool restarting_ = false;
  std::optional<Clock::TimerId> stableRunTimer_;
  bool streamClosed_ = false;
  QMetaObject::Connection pauseEndSubscription_;
  bool selfHealDeferred_ = false;
  std::optional<QString> pipeName_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// An instance for a start as the user: pipe allowed, each start a UserCoreLauncher.
std::unique_ptr<CoreInstance> newUserCoreInstance(
    Clock& clock, SelfHealPause& pause, QString coreExecutable, QString homeDir,
    std::function<std::optional<Millis>()> startBudget, int presetControllerPort,
    CoreStartPatch patch = coreStartPatch);

}  // namespace vusk
