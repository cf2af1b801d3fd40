#pragma once

#include <QMap>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/controller_client.h"
#include "core/core_instance.h"
#include "core/core_launcher.h"
#include "core/self_heal_pause.h"
#include "foundation/clock.h"
#include "helper_client/helper_client.h"
#include "models/enums.h"

namespace vusk {

// The owner's remaining start budget clamped to the readiness window: none 10 s, 5..10 s.
Millis helperReadinessWindow(std::optional<Millis> budget);

// Runs the core with rights through the helper service. It cannot see the process: it asks
// the helper to start it, judges the start through the controller and the helper's log,
// checks the mixed port and then probes the controller every 3 s (through the started core's
// controller client, which also keeps the last probe's failure kind).
class HelperCoreLauncher final : public CoreLauncher {
  Q_OBJECT
 public:
  HelperCoreLauncher(QString homeDir, HelperClient& helper, ControllerClient& controller,
                     Clock& clock, std::function<std::optional<Millis>()> readinessWindowOf = {},
                     std::function<QString(const QString&)> fixDataFolderOwner = {});
  ~HelperCoreLauncher() override;

  QCoro::Task<bool> start(QString configPath) override;
  QCoro::Task<void> stop() override;
  MihomoState state() const override { return state_; }
  std::optional<QString> failureReason() const override { return lastError_; }
  QMap<QString, QString> exitInformation() const override;
  QString kind() const override { return QStringLiteral("helper"); }

  bool lateCoreMayRun() const { return lateCoreMayRun_; }
  // A core the helper started after its answer timed out may still be running: the caller
  // must not start a second one as the user.
  bool lateCoreLeftRunning() const override { return lateCoreMayRun_; }
  int probeAttempts() const { return probeAttempts_; }
  int consecutiveMisses() const { return consecutiveMisses_; }

  // One liveness probe (the 3 s timer's tick).
  QCoro::Task<void> helperCoreLivenessTick();
  // Stop once, then check three more times 0.5, 1.0 and 1.5 s apart, stopping again while it
  // answers; true when it no longer answers.
  QCoro::Task<bool> stopLateHelperCores();
  QCoro::Task<std::optional<QString>> detectMixedPortConflict();

 private:
  void setCoreProcessState(MihomoState state);
  void restartProcessWatchdogTimer();
  void cancelWatchdog();
  void armWatchdog();

  QString homeDir_;
  HelperClient* helper_;
  ControllerClient* controller_;
  Clock* clock_;
  std::function<std::optional<Millis>()> readinessWindowOf_;
  std::function<QString(const QString&)> fixDataFolderOwner_;
  bool lateCoreMayRun_ = false;
  MihomoState state_ = MihomoState::idle;
  bool streamClosed_ = false;
  std::optional<QString> lastError_;
  int probeAttempts_ = 0;
  std::optional<Clock::TimerId> livenessTimer_;
  int consecutiveMisses_ = 0;
  bool probeInFlight_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<std::unique_ptr<QCoro::Task<void>>> ticks_;
};

// An instance for a start through the helper service: no controller pipe (the helper confines
// the configuration to its loopback controller), each start a HelperCoreLauncher over `helper`
// with the owner's remaining start budget as its readiness window.
std::unique_ptr<CoreInstance> newHelperCoreInstance(
    Clock& clock, SelfHealPause& pause, HelperClient& helper, QString homeDir,
    std::function<std::optional<Millis>()> startBudget, int presetControllerPort,
    std::function<QString(const QString&)> fixDataFolderOwner = {},
    CoreStartPatch patch = coreStartPatch);

}  // namespace vusk
