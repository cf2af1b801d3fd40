#include "helper_client/helper_core_launcher.h"

#include <QJsonObject>

#include "core/core_process_support.h"
#include "foundation/logger.h"

namespace vusk {

using namespace std::chrono_literals;

Millis helperReadinessWindow(std::optional<Millis> budget) {
  if (!budget) return 10s;
  return std::clamp<Millis>(*budget, 5s, 10s);
}

HelperCoreLauncher::HelperCoreLauncher(QString homeDir, HelperClient& helper,
                                       ControllerClient& controller, Clock& clock,
                                       std::function<std::optional<Millis>()> readinessWindowOf,
                                       std::function<QString(const QString&)> fixDataFolderOwner)
    : homeDir_(std::move(homeDir)),
      helper_(&helper),
      controller_(&controller),
      clock_(&clock),
      readinessWindowOf_(std::move(readinessWindowOf)),
      fixDataFolderOwner_(std::move(fixDataFolderOwner)) {}

HelperCoreLauncher::~HelperCoreLauncher() {
  *alive_ = false;
  cancelWatchdog();
}

QMap<QString, QString> HelperCoreLauncher::exitInformation() const {
  return {{QStringLiteral("core_spawned_by"), QStringLiteral("helper")},
          {QStringLiteral("core_probe_attempts"), QString::number(probeAttempts_)},
          {QStringLiteral("core_last_probe_error"),
           controller_->lastProbeError().value_or(QStringLiteral("none"))}};
}

void HelperCoreLauncher::setCoreProcessState(MihomoState state) {
  state_ = state;
  if (!streamClosed_) emit stateChanged(state);
}

QCoro::Task<bool> HelperCoreLauncher::start(QString configPath) {
  auto alive = alive_;
  setCoreProcessState(MihomoState::starting);
  if (fixDataFolderOwner_) {
    const QString fixed = fixDataFolderOwner_(homeDir_);
    if (fixed != QStringLiteral("ok")) logInfo(QStringLiteral("[core] 数据目录主人修正: ") + fixed);
  }
  QStringList arguments;
  arguments << QStringLiteral("-d") << homeDir_ << QStringLiteral("-f") << configPath;
  const bool accepted = co_await helper_->requestHelperStart(arguments, false);
  if (!*alive) co_return false;
  if (accepted) {
    const Millis window =
        helperReadinessWindow(readinessWindowOf_ ? readinessWindowOf_() : std::nullopt);
    const Millis deadline = clock_->monotonic() + window;
    for (;;) {
      if (clock_->monotonic() >= deadline) {
        lastError_ =
            QStringLiteral("helper 已拉起内核但 ") +
            QString::number(std::chrono::duration_cast<std::chrono::seconds>(window).count()) +
            QStringLiteral(
                "s 内控制面(external-controller)未就绪(可能被配置卡住/端口被占/防火墙拦截)");
        const QString logs = co_await helper_->fetchHelperLogs();
        if (!*alive) co_return false;
        if (!logs.isEmpty()) logInfo(QStringLiteral("[core] root 核最后的输出:\n") + logs);
        break;
      }
      ++probeAttempts_;
      const auto version = co_await controller_->fetchCoreVersion();
      if (!*alive) co_return false;
      if (version) {
        const auto conflict = co_await detectMixedPortConflict();
        if (!*alive) co_return false;
        if (!conflict) {
          setCoreProcessState(MihomoState::running);
          restartProcessWatchdogTimer();
          co_return true;
        }
        lastError_ = QStringLiteral("代理端口被其他程序占用: ") + *conflict;
        logWarn(QStringLiteral("[core] ") + *lastError_);
        try {
          co_await helper_->stopHelperCore();
        } catch (...) {
        }
        if (!*alive) co_return false;
        break;
      }
      co_await clock_->sleep(250ms);
      if (!*alive) co_return false;
    }
  } else {
    const QString e = helper_->lastStartError();
    lastError_ =
        QStringLiteral("root helper 拒绝/未能拉起内核") +
        (e.isEmpty() ? QStringLiteral("(核 SHA256 不匹配 baked TOKEN、helper 未授权、或提权失败)")
                     : QStringLiteral(": ") + e);
    if (e == QStringLiteral("timeout")) {
      const bool gone = co_await stopLateHelperCores();
      if (!*alive) co_return false;
      lateCoreMayRun_ = !gone;
      logWarn(gone ? QStringLiteral("[core] helper /start 超时,已停掉它可能迟到拉起的核")
                   : QStringLiteral("[core] helper /start 超时,停了两轮仍有核在答控制口"));
    }
  }
  setCoreProcessState(MihomoState::crashed);
  co_return false;
}

QCoro::Task<std::optional<QString>> HelperCoreLauncher::detectMixedPortConflict() {
  auto alive = alive_;
  co_await clock_->sleep(250ms);
  if (!*alive) co_return std::nullopt;
  try {
    const auto configs = co_await controller_->fetchConfigs();
    if (!*alive || !configs) co_return std::nullopt;
    const QJsonValue port = configs->value(QStringLiteral("mixed-port"));
    if (!port.isDouble() || port.toDouble() != 0) co_return std::nullopt;
    co_return lastListenErrorLine(co_await helper_->fetchHelperLogs());
  } catch (...) {
  }
  co_return std::nullopt;
}

QCoro::Task<bool> HelperCoreLauncher::stopLateHelperCores() {
  auto stopCore = [this]() -> QCoro::Task<void> {
    try {
      co_await helper_->stopHelperCore();
    } catch (...) {
    }
  };
  auto alive = alive_;
  co_await stopCore();
  bool answering = false;
  static constexpr Millis kChecks[] = {Millis(500), Millis(1000), Millis(1500)};
  for (Millis wait : kChecks) {
    if (!*alive) co_return false;
    co_await clock_->sleep(wait);
    if (!*alive) co_return false;
    answering = (co_await controller_->fetchCoreVersion()).has_value();
    if (!*alive) co_return false;
    if (answering) co_await stopCore();
  }
  co_return !answering;
}

void HelperCoreLauncher::cancelWatchdog() {
  if (livenessTimer_) clock_->cancel(*livenessTimer_);
  livenessTimer_.reset();
}

void HelperCoreLauncher::restartProcessWatchdogTimer() {
  cancelWatchdog();
  consecutiveMisses_ = 0;
  armWatchdog();
}

void HelperCoreLauncher::armWatchdog() {
  livenessTimer_ = clock_->schedule(3s, [this, alive = alive_] {
    if (!*alive) return;
    armWatchdog();
    // The tick keeps its own frame alive until it ends.
    helperCoreLivenessTick();
  });
}

QCoro::Task<void> HelperCoreLauncher::helperCoreLivenessTick() {
  if (state_ != MihomoState::running || probeInFlight_) co_return;
  auto alive = alive_;
  probeInFlight_ = true;
  std::optional<QString> version;
  try {
    version = co_await controller_->fetchCoreVersion();
  } catch (...) {
    if (*alive) probeInFlight_ = false;
    throw;
  }
  if (!*alive) co_return;
  probeInFlight_ = false;
  if (state_ != MihomoState::running) co_return;
  if (version) {
    consecutiveMisses_ = 0;
    co_return;
  }
  if (++consecutiveMisses_ > 2) {
    cancelWatchdog();
    lastError_ = QStringLiteral("helper 起的内核已退出(连续 3 次探活失败)");
    setCoreProcessState(MihomoState::crashed);
  }
}

QCoro::Task<void> HelperCoreLauncher::stop() {
  cancelWatchdog();
  setCoreProcessState(MihomoState::stopping);
  auto alive = alive_;
  co_await helper_->stopHelperCore();
  if (!*alive) co_return;
  setCoreProcessState(MihomoState::stopped);
  streamClosed_ = true;
}

std::unique_ptr<CoreInstance> newHelperCoreInstance(
    Clock& clock, SelfHealPause& pause, HelperClient& helper, QString homeDir,
    std::function<std::optional<Millis>()> startBudget, int presetControllerPort,
    std::function<QString(const QString&)> fixDataFolderOwner, CoreStartPatch patch) {
  CoreInstance::Options options;
  options.presetControllerPort = presetControllerPort;
  options.pipeAllowed = false;
  options.patch = std::move(patch);
  return std::make_unique<CoreInstance>(
      clock,
      [&clock, &helper, homeDir, startBudget, fixDataFolderOwner](ControllerClient* client) {
        return std::make_unique<HelperCoreLauncher>(homeDir, helper, *client, clock, startBudget,
                                                    fixDataFolderOwner);
      },
      pause, std::move(options));
}

}  // namespace vusk
