#include "core/wake_recovery.h"

#include "core/quit_coordinator.h"
#include "platform/method_channel.h"

namespace vusk {

QCoro::Task<void> WakeRecoveryMarkerStore::write(std::int64_t intentCounter,
                                                 std::int64_t startedAtMs) {
  const QString value =
      QString::number(intentCounter) + QLatin1Char('|') + QString::number(startedAtMs);
  co_await store_.prefsSetString(QString::fromLatin1(kWakeRecoveryMarkerKey), value);
}

QCoro::Task<void> WakeRecoveryMarkerStore::clear() {
  try {
    co_await store_.prefsRemove(QString::fromLatin1(kWakeRecoveryMarkerKey));
  } catch (...) {
  }
}

QCoro::Task<bool> WakeRecoveryMarkerStore::takeLeftover() {
  std::optional<QString> value;
  try {
    value = co_await store_.prefsGetString(QString::fromLatin1(kWakeRecoveryMarkerKey));
  } catch (...) {
    // A value of another type is a leftover all the same.
    value = QString();
  }
  if (!value) co_return false;
  co_await clear();
  co_return true;
}

const std::vector<Millis>& WakeRecovery::restartBackoff() {
  static const std::vector<Millis> backoff{Millis(1000), Millis(2000), Millis(4000), Millis(8000)};
  return backoff;
}

WakeRecovery::WakeRecovery(Clock& clock, SelfHealPause& pause, WakeRecoveryMarkerStore& markers,
                           Hooks hooks)
    : clock_(clock), pause_(pause), markers_(markers), hooks_(std::move(hooks)) {}

WakeRecovery::~WakeRecovery() {
  *alive_ = false;
  if (wakeTimer_) clock_.cancel(*wakeTimer_);
  if (boundHub_) boundHub_->setHandler("vusk/power", nullptr);
}

void WakeRecovery::log(const QString& line) const {
  if (hooks_.log) hooks_.log(line);
}

void WakeRecovery::onSystemSleep() {
  log(QStringLiteral("[wake] 系统将睡眠,暂停核层自愈"));
  pause_.pause(QString::fromLatin1(kPowerPauseKey), kSleepPause);
}

void WakeRecovery::onSystemWake() {
  pause_.pause(QString::fromLatin1(kPowerPauseKey), kWakeDelay + kRoundBudget + kPauseTail);
  if (running_) {
    rerunRequested_ = true;
    return;
  }
  if (wakeTimer_) clock_.cancel(*wakeTimer_);
  std::weak_ptr<bool> alive = alive_;
  wakeTimer_ = clock_.schedule(kWakeDelay, [this, alive] {
    if (alive.expired()) return;
    wakeTimer_.reset();
    startRecovery();
  });
}

void WakeRecovery::bindPowerChannel(platform::MethodChannelHub& hub,
                                    std::function<void()> onPowerOff) {
  boundHub_ = &hub;
  std::weak_ptr<bool> alive = alive_;
  hub.setHandler(
      "vusk/power", [this, alive, onPowerOff](const std::string& method, const nlohmann::json&,
                                              platform::MethodReply reply) {
        if (alive.expired()) {
          reply(platform::MethodResult::notImplemented());
          return;
        }
        // The platform may deliver from another thread; the work runs on the event loop.
        auto handle = [this, alive, method, onPowerOff] {
          if (alive.expired()) return;
          if (method == "onSystemSleep")
            onSystemSleep();
          else if (method == "onSystemWake")
            onSystemWake();
          else if (method == "onSystemPowerOff" && onPowerOff)
            onPowerOff();
        };
        if (method != "onSystemSleep" && method != "onSystemWake" && method != "onSystemPowerOff") {
          reply(platform::MethodResult::notImplemented());
          return;
        }
        clock_.schedule(Millis(0), handle);
        reply(platform::MethodResult::success());
      });
}

std::optional<QCoro::Task<void>> WakeRecovery::pendingCoreRestart() const {
  if (!restartInFlight_ || restartInFlight_->isDone()) return std::nullopt;
  SharedResult<void> restart = *restartInFlight_;
  return [](SharedResult<void> r) -> QCoro::Task<void> { co_await r; }(restart);
}

void WakeRecovery::cancelWakeRecoveryForQuit() {
  if (wakeTimer_) {
    clock_.cancel(*wakeTimer_);
    wakeTimer_.reset();
  }
  rerunRequested_ = false;
  if (!running_) pause_.endPause(QString::fromLatin1(kPowerPauseKey));
}

CorrelatedTask<void> WakeRecovery::startRecovery() {
  std::weak_ptr<bool> alive = alive_;
  try {
    co_await recoverAfterWake();
  } catch (...) {
  }
}

QCoro::Task<void> WakeRecovery::recoverAfterWake() {
  if (running_) {
    rerunRequested_ = true;
    co_return;
  }
  std::weak_ptr<bool> alive = alive_;
  do {
    rerunRequested_ = false;
    running_ = true;
    std::exception_ptr error;
    try {
      co_await runOnce();
    } catch (...) {
      error = std::current_exception();
    }
    if (alive.expired()) co_return;
    running_ = false;
    if (error) log(QStringLiteral("[wake] 恢复出错: ") + quitErrorText(error));
  } while (rerunRequested_);
  pause_.endPause(QString::fromLatin1(kPowerPauseKey));
}

QCoro::Task<void> WakeRecovery::runOnce() {
  std::weak_ptr<bool> alive = alive_;
  const bool recover = hooks_.shouldRecover && hooks_.shouldRecover();
  if (!recover) {
    log(QStringLiteral("[wake] 唤醒:未连接(或用户已断开),不恢复"));
    co_return;
  }
  const std::int64_t counter = hooks_.intentCounter ? hooks_.intentCounter() : 0;
  co_await markers_.write(counter, clock_.nowMs());
  if (alive.expired()) co_return;
  const Millis started = clock_.monotonic();
  // The user connected, disconnected or quit since the pass began, or no longer wants it.
  auto cancelled = [this, counter] {
    const bool moved = hooks_.intentCounter && hooks_.intentCounter() != counter;
    return moved || !(hooks_.shouldRecover && hooks_.shouldRecover());
  };
  auto withinRound = [this, started, cancelled] {
    return !cancelled() && clock_.monotonic() - started < kRoundBudget;
  };
  std::exception_ptr error;
  try {
    int restarts = 0;
    bool recovered = false;
    bool first = true;
    while (true) {
      if (cancelled()) {
        log(QStringLiteral("[wake] 恢复中用户改了连接状态,停止(第 %1 次前)").arg(restarts + 1));
        break;
      }
      if (clock_.monotonic() - started >= kRoundBudget) break;
      bool aliveCore = false;
      if (hooks_.checkAlive) {
        QCoro::Task<bool> check = hooks_.checkAlive();
        aliveCore = co_await std::move(check);
      }
      if (alive.expired()) co_return;
      if (aliveCore) {
        if (first) {
          if (hooks_.flushCaches) {
            QCoro::Task<void> flush = hooks_.flushCaches();
            co_await std::move(flush);
            if (alive.expired()) co_return;
          }
          log(QStringLiteral("[wake] 唤醒,核仍活"));
        }
        recovered = true;
        break;
      }
      first = false;
      if (restarts >= kMaxRestarts || !withinRound()) break;
      ++restarts;
      log(QStringLiteral("[wake] 核没响应,整重启(第 %1/%2 次)").arg(restarts).arg(kMaxRestarts));
      SharedResult<void> restart;
      restartInFlight_ = restart;
      if (hooks_.restartCore) {
        { auto detached = detail::driveInto<void>(hooks_.restartCore(), restart); }
      } else {
        restart.complete();
      }
      std::exception_ptr restartError;
      try {
        co_await restart;
      } catch (...) {
        restartError = std::current_exception();
      }
      if (alive.expired()) co_return;
      restartInFlight_.reset();
      if (restartError) log(QStringLiteral("[wake] 重启失败: ") + quitErrorText(restartError));
      const auto& backoff = restartBackoff();
      if (restarts <= static_cast<int>(backoff.size()) && restarts < kMaxRestarts) {
        co_await clock_.sleep(backoff[static_cast<std::size_t>(restarts - 1)]);
        if (alive.expired()) co_return;
      }
    }
    if (!recovered && !cancelled()) {
      log(QStringLiteral("[wake] 恢复次数 / 时间用完,核仍不可用,收场"));
      if (hooks_.onExhausted) {
        QCoro::Task<void> giveUp = hooks_.onExhausted(counter);
        co_await std::move(giveUp);
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (alive.expired()) co_return;
  restartInFlight_.reset();
  co_await markers_.clear();
  if (error) std::rethrow_exception(error);
}

}  // namespace vusk
