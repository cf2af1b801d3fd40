#pragma once

// The owner's watch over a core that died while connected. The instance restarts itself (a few
// times); the watchdog checks 10 s after the first crash and then every 5 s while self-heal or
// a sleep/wake pause holds it, and at the latest 60 s after the first crash it gives up on a
// core that still does not answer: the UI goes quietly back to the disconnected state. Once the
// instance says its restarts have run out the check comes at once. A core
// that runs again gets the self-heal follow-ups: streams reopened, TUN switched off when the
// user disconnected meanwhile, then mode, IPv6, selections and GLOBAL applied anew.

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/core_launcher.h"
#include "core/self_heal_pause.h"
#include "foundation/clock.h"
#include "foundation/correlation.h"

namespace vusk {

class CoreInstance;

class DeadCoreWatchdog {
 public:
  static constexpr Millis kFirstCheck{10000};
  static constexpr Millis kRecheck{5000};
  // The self-heal gives up this many whole seconds after the first crash.
  static constexpr qint64 kGiveUpAfterSeconds = 59;

  // What the watchdog uses of the core's owner; every slot is filled by the owner.
  struct Hooks {
    // The owner's current instance, none without a core.
    std::function<CoreInstance*()> currentInstance;
    std::function<bool()> sessionConnected;
    std::function<QCoro::Task<bool>()> isCoreAlive;
    // The return to the disconnected state without touching the recorded intent.
    std::function<QCoro::Task<void>()> disconnectQuietly;
    // TUN is wanted, the listener is down and the core runs.
    std::function<bool()> tunLeftOnWhileDisconnected;
    std::function<QCoro::Task<std::optional<QString>>()> switchRunningTunOff;
    // The streams reopened and the GLOBAL seeding reset, at once when the core runs again.
    std::function<void()> reopenStreams;
    // Then, after TUN: each step runs only while the same core still runs.
    std::vector<std::function<QCoro::Task<void>()>> reapplySteps;
    // Something the owner's run state shows changed here on its own (a timer).
    std::function<void()> changed;
  };

  DeadCoreWatchdog(Clock& clock, SelfHealPause& pause, Hooks hooks);
  ~DeadCoreWatchdog();
  DeadCoreWatchdog(const DeadCoreWatchdog&) = delete;
  DeadCoreWatchdog& operator=(const DeadCoreWatchdog&) = delete;

  // A newly started core runs.
  void coreStarted() { lastState_ = MihomoState::running; }
  // Every state of the current instance: a crash arms the watchdog, running disarms it and
  // starts the follow-ups.
  void onCoreStateChange(MihomoState state);
  // The current instance has no restart left: the check runs now, not at its armed time.
  void onSelfHealExhausted();
  // The core is torn down: no check comes.
  void cancel();

  bool armed() const { return timer_.has_value(); }
  const std::optional<QDateTime>& selfHealStartedAt() const { return selfHealStartedAt_; }

 private:
  void onCrash(MihomoState previous);
  void arm(Millis delay);
  QCoro::Task<void> deadCoreWatchdog(CoreInstance* instance);
  CorrelatedTask<void> runDeadCoreWatchdog(CoreInstance* instance);
  void reportDeadAfterSelfHeal(const CoreInstance& instance);
  QCoro::Task<void> giveUp(CoreInstance* instance);
  QCoro::Task<void> tunOffAfterSelfHeal();
  CorrelatedTask<void> runAfterSelfHealRestart();
  void keepFollowUp(CorrelatedTask<void> task);

  Clock& clock_;
  SelfHealPause& pause_;
  Hooks hooks_;
  MihomoState lastState_ = MihomoState::idle;
  std::optional<QDateTime> selfHealStartedAt_;
  std::optional<Clock::TimerId> timer_;
  std::optional<CorrelatedTask<void>> watchdogRun_;
  std::vector<CorrelatedTask<void>> followUps_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
