#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/controller_client.h"
#include "core/core_launcher.h"
#include "core/core_process_support.h"
#include "foundation/clock.h"

namespace vusk {

struct ConfigTestResult {
  bool passed = true;
  QString message;
};

// The core's configuration test ("-t -d <home> -f <config>", cleared environment). A test that
// outlives `limit` is killed and counts as passed, so it never holds up a start.
QCoro::Task<ConfigTestResult> testCoreConfig(Clock& clock, QString executable, QString configPath,
                                             QString homeDir,
                                             Millis limit = kDefaultConfigTestLimit);

// The pipe descriptor for this user, looked up once per process (none when the lookup finds no
// user identifier). `lookup` gives the user lookup's output; the platform's user SID by default.
QCoro::Task<std::optional<QString>> controllerPipeSddl();
std::optional<QString> cachedControllerPipeSddl();
void setUserLookupForTest(std::function<std::optional<QString>()> lookup);  // also clears the cache

// Deletes "cache.db" / "running_config.yaml" listed in "<dir>/.pending_core_wipe"; names whose
// deletion failed stay in the marker, which goes when none is left. Never fails.
void applyPendingCoreWipe(const QString& directory);

// The core process started as the user: configuration test, scrubbed environment, output
// capture, readiness by the controller's version answer, listen-failure watch and exit watch.
class DirectCoreProcess : public QObject {
  Q_OBJECT
 public:
  DirectCoreProcess(Clock& clock, QObject* parent = nullptr);
  ~DirectCoreProcess() override;

  MihomoState state() const { return state_; }
  const std::optional<QString>& lastError() const { return lastError_; }
  const std::optional<CoreExitReport>& exitReport() const { return exitReport_; }
  bool hasProcess() const;
  // Read by tests: the per-start log cap.
  const CoreOutputLogCap& logCap() const { return logCap_; }

  QCoro::Task<bool> startCoreDirect(QString executable, QString configPath,
                                    ControllerClient* controllerClient, QString homeDir,
                                    Millis readinessWindow, bool testFirst,
                                    std::optional<Millis> testLimit);
  QCoro::Task<void> stopDirectCoreProcess();

 signals:
  void stateChanged(vusk::MihomoState state);

 private:
  struct Run;
  void setState(MihomoState s);
  void failStart(Run& run, ControllerClient* client);
  CoreExitReport buildReport(const Run& run, ControllerClient* client) const;
  void onDirectCoreExit(const std::shared_ptr<Run>& run, int exitCode);

  Clock& clock_;
  MihomoState state_ = MihomoState::idle;
  std::optional<QString> lastError_;
  std::optional<CoreExitReport> exitReport_;
  std::shared_ptr<Run> run_;
  CoreOutputLogCap logCap_;
  int probeAttempts_ = 0;
  ControllerClient* client_ = nullptr;  // of the current start; outlives the start's process
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The launcher of a core started as the signed-in user.
class UserCoreLauncher final : public CoreLauncher {
  Q_OBJECT
 public:
  using Budget = std::function<std::optional<Millis>()>;
  UserCoreLauncher(Clock& clock, QString coreExecutablePath, QString homeDir,
                   ControllerClient* controllerClient, Budget startBudget);

  QCoro::Task<bool> start(QString configPath) override;
  QCoro::Task<void> stop() override;
  MihomoState state() const override { return process_->state(); }
  std::optional<QString> failureReason() const override { return process_->lastError(); }
  QMap<QString, QString> exitInformation() const override;
  QString kind() const override { return QStringLiteral("user"); }
  DirectCoreProcess& process() { return *process_; }

 private:
  Clock& clock_;
  QString executable_;
  QString homeDir_;
  ControllerClient* client_;
  Budget budget_;
  DirectCoreProcess* process_;
};

// The directory of the running client executable joined with "VuskCore" (the program name on
// this platform).
QString coreExecutablePath();

}  // namespace vusk
