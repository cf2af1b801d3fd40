#pragma once

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "helper_client/helper_client.h"
#include "models/enums.h"

namespace vusk {

// What the helper launcher asks of the started core's controller client.
class CoreControllerProbe {
 public:
  virtual ~CoreControllerProbe() = default;
  // GET /version within 1 s: the version text, or none.
  virtual QCoro::Task<std::optional<QString>> fetchCoreVersion() = 0;
  // GET /configs: the map, none on any error.
  virtual QCoro::Task<std::optional<QJsonObject>> fetchControllerConfigs() = 0;
  // The kind of the last failed probe; none after a good one.
  virtual std::optional<QString> lastProbeError() const = 0;
};

// The last helper log line telling that the mixed port could not be opened.
std::optional<QString> lastMixedPortFailureLine(const QString& logs);
// The owner's remaining start budget clamped to the readiness window: none 10 s, 5..10 s.
Millis helperReadinessWindow(std::optional<Millis> budget);

// Runs the core with rights through the helper service. It cannot see the process: it asks
// the helper to start it, judges the start through the controller and the helper's log,
// checks the mixed port and then probes the controller every 3 s.
class HelperCoreLauncher : public QObject {
  Q_OBJECT
 public:
  HelperCoreLauncher(QString homeDir, HelperClient& helper, CoreControllerProbe& controller,
                     Clock& clock, std::function<std::optional<Millis>()> readinessWindowOf = {},
                     std::function<QString(const QString&)> fixDataFolderOwner = {});
  ~HelperCoreLauncher() override;

  QCoro::Task<bool> start(QString configPath);
  QCoro::Task<void> stop();
  MihomoState state() const { return state_; }
  std::optional<QString> failureReason() const { return lastError_; }
  QMap<QString, QString> exitInformation() const;
  QString kind() const { return QStringLiteral("helper"); }

  bool lateCoreMayRun() const { return lateCoreMayRun_; }
  int probeAttempts() const { return probeAttempts_; }
  int consecutiveMisses() const { return consecutiveMisses_; }

  // One liveness probe (the 3 s timer's tick).
  QCoro::Task<void> helperCoreLivenessTick();
  // Stop once, then check three more times 0.5, 1.0 and 1.5 s apart, stopping again while it
  // answers; true when it no longer answers.
  QCoro::Task<bool> stopLateHelperCores();
  QCoro::Task<std::optional<QString>> detectMixedPortConflict();

 signals:
  void stateChanged(vusk::MihomoState state);

 private:
  void setCoreProcessState(MihomoState state);
  void restartProcessWatchdogTimer();
  void cancelWatchdog();
  void armWatchdog();

  QString homeDir_;
  HelperClient* helper_;
  CoreControllerProbe* controller_;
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

}  // namespace vusk
