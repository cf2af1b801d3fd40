#pragma once

// Sleep and wake: before sleep the crash self-heal is paused; after a wake the connected
// session is checked and repaired within a fixed budget (refresh caches when the core is
// alive, restart it when not, give up through the background-failure road). A marker in the
// preferences tells the next start that a recovery was cut off.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/self_heal_pause.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/serial_chain.h"

namespace vusk {

namespace platform {
class MethodChannelHub;
}

inline constexpr const char* kWakeRecoveryMarkerKey = "vusk_wake_recovery_inflight_v1";
inline constexpr const char* kPowerPauseKey = "power";

// The in-flight marker: intent counter + "|" + ms since the epoch at the recovery's start.
class WakeRecoveryMarkerStore {
 public:
  explicit WakeRecoveryMarkerStore(PreferencesStore& store) : store_(store) {}
  QCoro::Task<void> write(std::int64_t intentCounter, std::int64_t startedAtMs);
  // clearWakeRecoveryMarker; errors are swallowed (callers ignore them).
  QCoro::Task<void> clear();
  // At start: whether a marker was left (the last recovery was cut off); removes it.
  QCoro::Task<bool> takeLeftover();

 private:
  PreferencesStore& store_;
};

class WakeRecovery {
 public:
  struct Hooks {
    std::function<bool()> shouldRecover;
    std::function<std::int64_t()> intentCounter;
    std::function<QCoro::Task<bool>()> checkAlive;
    std::function<QCoro::Task<void>()> restartCore;
    std::function<QCoro::Task<void>()> flushCaches;
    std::function<QCoro::Task<void>(std::int64_t counter)> onExhausted;
    std::function<void(const QString&)> log;
  };

  static constexpr Millis kWakeDelay{2000};
  static constexpr int kMaxRestarts = 5;
  static constexpr Millis kRoundBudget{60000};
  static constexpr Millis kSleepPause{1800000};
  static constexpr Millis kPendingRestartWait{60000};
  static constexpr Millis kPauseTail{10000};
  static const std::vector<Millis>& restartBackoff();  // 1, 2, 4, 8 s

  WakeRecovery(Clock& clock, SelfHealPause& pause, WakeRecoveryMarkerStore& markers, Hooks hooks);
  ~WakeRecovery();

  void onSystemSleep();
  void onSystemWake();
  // Answers the power channel "vusk/power" ("onSystemSleep", "onSystemWake"; "onSystemPowerOff"
  // goes to `onPowerOff` when given).
  void bindPowerChannel(platform::MethodChannelHub& hub,
                        std::function<void()> onPowerOff = nullptr);

  // The restart in flight (the quit waits for it), none when there is none.
  std::optional<QCoro::Task<void>> pendingCoreRestart() const;
  // At quit: drops the delayed run and the rerun request; ends the power pause unless a
  // recovery runs now.
  void cancelWakeRecoveryForQuit();

  bool running() const { return running_; }
  bool rerunRequested() const { return rerunRequested_; }
  bool timerPending() const { return wakeTimer_.has_value(); }
  // The recovery itself (public for tests; normally started by the wake timer).
  QCoro::Task<void> recoverAfterWake();

 private:
  CorrelatedTask<void> startRecovery();
  QCoro::Task<void> runOnce();
  void log(const QString& line) const;

  Clock& clock_;
  SelfHealPause& pause_;
  WakeRecoveryMarkerStore& markers_;
  Hooks hooks_;
  std::optional<Clock::TimerId> wakeTimer_;
  bool running_ = false;
  bool rerunRequested_ = false;
  std::optional<SharedResult<void>> restartInFlight_;
  platform::MethodChannelHub* boundHub_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
