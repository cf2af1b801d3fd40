/*
 * Watches what becomes of a connection after the core crashes. A crash arms a single timer, and
 * the check it starts waits again, stops because the core answers, or moves on to the quiet
 * disconnect and an error toast. A return to running cancels the timer and starts the follow-up
 * steps. Coroutines keep their own copy of alive_, which tells them after an await whether the
 * members still exist.
 */
#include "core/dead_core_watchdog.h"

#include <utility>

#include "core/core_instance.h"
#include "core/handler_support.h"
#include "core/supervision.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"

namespace vusk {

DeadCoreWatchdog::DeadCoreWatchdog(Clock& clock, SelfHealPause& pause, Hooks hooks)
    : clock_(clock), pause_(pause), hooks_(std::move(hooks)) {}

DeadCoreWatchdog::~DeadCoreWatchdog() {
  *alive_ = false;
  if (timer_) clock_.cancel(*timer_);
}

// The old state is swapped out first because only a change into running counts as a restart.
// coreStarted() presets running, so a normal start triggers no follow-ups.
void DeadCoreWatchdog::onCoreStateChange(MihomoState state) {
  const MihomoState previous = std::exchange(lastState_, state);
  if (state == MihomoState::crashed) {
    onCrash(previous);
  } else if (state == MihomoState::running) {
    cancel();
    selfHealStartedAt_.reset();
    if (previous != MihomoState::running) keepFollowUp(runAfterSelfHealRestart());
  }
}

void DeadCoreWatchdog::onCrash(MihomoState previous) {
  CoreInstance* core = hooks_.currentInstance();
  // A restart attempt that crashes out of starting is neither logged nor reported here again.
  if (previous == MihomoState::running && core) {
    appLog(coreCrashLogLine(core->exitInformation(), core->failureReason()));
    if (hooks_.sessionConnected()) reportIssue(coreCrashReportKey(core->exitInformation()));
  }
  // Later crashes restart the timer but keep this time, so the limit counts from the first one.
  if (!selfHealStartedAt_) selfHealStartedAt_ = clock_.now();
  arm(kFirstCheck);
}

void DeadCoreWatchdog::onSelfHealExhausted() {
  // A check already under way reaches the same end.
  if (watchdogRun_ && !watchdogRun_->isReady()) return;
  if (!hooks_.sessionConnected()) return;
  // Cancelled before the run starts, since the run may arm a timer of its own.
  cancel();
  watchdogRun_.emplace(runDeadCoreWatchdog(hooks_.currentInstance()));
  hooks_.changed();
}

void DeadCoreWatchdog::cancel() {
  if (timer_) clock_.cancel(*timer_);
  timer_.reset();
}

void DeadCoreWatchdog::arm(Millis delay) {
  if (timer_) clock_.cancel(*timer_);
  CoreInstance* instance = hooks_.currentInstance();
  // The pointer is the instance at arming time. The check compares it with the current one before
  // reading it, because it may have been replaced meanwhile.
  timer_ = clock_.schedule(delay, [this, instance] {
    timer_.reset();
    watchdogRun_.emplace(runDeadCoreWatchdog(instance));
    hooks_.changed();
  });
}

CorrelatedTask<void> DeadCoreWatchdog::runDeadCoreWatchdog(CoreInstance* instance) {
  co_await deadCoreWatchdog(instance);
}

QCoro::Task<void> DeadCoreWatchdog::deadCoreWatchdog(CoreInstance* instance) {
  if (!hooks_.sessionConnected()) co_return;
  if (pause_.isActive()) {
    appLog(QString::fromUtf8("[core] 睡眠/唤醒恢复进行中,死核看门狗续等"));
    arm(kRecheck);
    co_return;
  }
  // Whole seconds: a check at 55 s still waits for a healing core, one at 60 s exceeds 59 and goes
  // on to ask whether it answers.
  const qint64 waited = selfHealStartedAt_ ? selfHealStartedAt_->secsTo(clock_.now()) : 0;
  const bool healing = instance && hooks_.currentInstance() == instance &&
                       (instance->restarting() || instance->state() == MihomoState::starting);
  if (healing && waited <= kGiveUpAfterSeconds) {
    appLog(QString::fromUtf8("[core] 自愈仍在进行(已等 ") + QString::number(waited) +
           QString::fromUtf8("s),看门狗续等"));
    arm(kRecheck);
    co_return;
  }
  auto alive = alive_;
  const bool answers = co_await hooks_.isCoreAlive();
  if (!*alive || answers) co_return;
  // The user may have disconnected while the probe was running.
  if (!hooks_.sessionConnected()) co_return;
  co_await giveUp(instance);
}

QCoro::Task<void> DeadCoreWatchdog::giveUp(CoreInstance* instance) {
  auto alive = alive_;
  appLog(QString::fromUtf8("[core] 自愈耗尽核仍死,回退 UI 到断开态"));
  // Reported before the disconnect, while the instance is known to be the current one.
  if (instance && hooks_.currentInstance() == instance) reportDeadAfterSelfHeal(*instance);
  try {
    co_await hooks_.disconnectQuietly();
  } catch (...) {
    appLog(QString::fromUtf8("[core] 回退断开态失败(忽略): ") +
           handler_support::errorText(std::current_exception()));
  }
  if (!*alive) co_return;
  // A heal that worked stays silent; this is the one line that says why the proxy is gone.
  showErrorToast(userMessage("coreStoppedConnectionEnded",
                             "The core stopped and could not be restarted, so the connection "
                             "ended"));
}

// The exit code stays empty when the core gave none; every exit detail goes along as a tag.
void DeadCoreWatchdog::reportDeadAfterSelfHeal(const CoreInstance& instance) {
  const auto info = instance.exitInformation();
  const std::optional<QString> code = info.contains(QStringLiteral("core_exit_code"))
                                          ? std::optional(info.value("core_exit_code"))
                                          : std::nullopt;
  // Exits the system causes (shutdown, log-off) are no fault of the core.
  if (isEndedBySystemExitCode(code)) return;
  IssueTags tags;
  for (auto it = info.cbegin(); it != info.cend(); ++it) tags.append({it.key(), it.value()});
  reportIssue(QStringLiteral("core_dead_after_selfheal"), std::nullopt, tags);
}

// A returned text is the error, no value means success. No member is touched after the await.
QCoro::Task<void> DeadCoreWatchdog::tunOffAfterSelfHeal() {
  if (!hooks_.tunLeftOnWhileDisconnected()) co_return;
  const std::optional<QString> failed = co_await hooks_.switchRunningTunOff();
  if (failed)
    appLog(QString::fromUtf8("[core] 自愈后关 TUN 失败: ") + *failed);
  else
    appLog(QString::fromUtf8("[core] 自愈后核带着 TUN 起来但界面已断开 → 已关 TUN"));
}

CorrelatedTask<void> DeadCoreWatchdog::runAfterSelfHealRestart() {
  auto alive = alive_;
  CoreInstance* instance = hooks_.currentInstance();
  // alive comes first: once it is false, hooks_ must not be read. The loop asks again before each
  // step.
  const auto same = [&] {
    return *alive && instance && hooks_.currentInstance() == instance &&
           instance->state() == MihomoState::running;
  };
  hooks_.reopenStreams();
  co_await tunOffAfterSelfHeal();
  for (std::size_t i = 0; same() && i < hooks_.reapplySteps.size(); ++i)
    co_await hooks_.reapplySteps[i]();
}

// Keeps running tasks owned; finished ones are dropped when the next is added.
void DeadCoreWatchdog::keepFollowUp(CorrelatedTask<void> task) {
  std::erase_if(followUps_, [](const CorrelatedTask<void>& t) { return t.isReady(); });
  followUps_.push_back(std::move(task));
}

}  // namespace vusk
