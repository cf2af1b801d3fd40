#pragma once

// Power and app-lifecycle events of the shell: the power channel bound to the controller's
// wake recovery (with the time of the last power-off kept here), the "window_ext" channel whose
// "shouldTerminate" ends the app through the quit road, the app-lifecycle observer that saves
// on the way to the background and re-probes after a long stay there, and the panel warm-up.

#include <QDateTime>
#include <QMetaObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "core/quit_coordinator.h"
#include "foundation/clock.h"
#include "panel_api/account/account_refresh.h"

class QGuiApplication;

namespace vusk {
class WakeRecovery;
namespace board {
class InitializationNotifier;
}
namespace platform {
class MethodChannelHub;
}
}  // namespace vusk

namespace vusk::shell {

inline constexpr const char* kWindowExtChannel = "window_ext";
// A "shouldTerminate" less than this after a power-off is the system shutting down.
inline constexpr Millis kPowerOffRecent{60000};

// The last power-off time, for the life of the process; sleep and wake go straight to the
// recovery that answers the power channel.
class PowerEventListener {
 public:
  explicit PowerEventListener(Clock& clock) : clock_(clock) {}

  const std::optional<QDateTime>& lastPowerOffAt() const { return lastPowerOffAt_; }
  void recordPowerOff() { lastPowerOffAt_ = clock_.now(); }
  // A power-off came less than 60 s ago (60 s itself no longer counts).
  bool poweredOffRecently() const;
  bool registered() const { return registered_; }
  // Back to a listener that never listened, so that the next start binds its own recovery
  // (tests: several starts share one process).
  void resetForTest() {
    lastPowerOffAt_.reset();
    registered_ = false;
  }

 private:
  friend void listenPowerChannel(PowerEventListener&, WakeRecovery&, platform::MethodChannelHub&);
  Clock& clock_;
  std::optional<QDateTime> lastPowerOffAt_;
  bool registered_ = false;
};

// The process's one listener (on the system clock), made on first use.
PowerEventListener& processPowerEvents();

// Once per listener: the recovery answers "vusk/power" (sleep and wake go to it, the power-off
// time comes here). Later calls do nothing.
void listenPowerChannel(PowerEventListener& listener, WakeRecovery& recovery,
                        platform::MethodChannelHub& hub);

// quitOnTerminate: shutdown right after a power-off, otherwise appTerminate.
QuitSource terminateQuitSource(const PowerEventListener& listener);
QCoro::Task<void> quitOnTerminate(const PowerEventListener& listener, QuitRequests& quit);

// The "window_ext" channel: "shouldTerminate" is told to every registered listener; other
// methods are ignored. The channel is always answered with an empty reply; the listeners run
// on a zero-delay timer, outside the platform's callback.
class TerminateChannel {
 public:
  using Listener = std::function<QCoro::Task<void>()>;
  explicit TerminateChannel(Clock& clock) : clock_(clock) {}
  ~TerminateChannel();
  TerminateChannel(const TerminateChannel&) = delete;
  TerminateChannel& operator=(const TerminateChannel&) = delete;

  // Returns an id for removeListener.
  int addListener(Listener listener);
  void removeListener(int id);
  void bind(platform::MethodChannelHub& hub);
  QCoro::Task<void> onShouldTerminateCall(std::string method);

 private:
  Clock& clock_;
  std::map<int, Listener> listeners_;
  int nextId_ = 1;
  platform::MethodChannelHub* hub_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The shell's answer to a terminate request.
TerminateChannel::Listener terminateQuitListener(const PowerEventListener& listener,
                                                 QuitRequests& quit);

// The app-lifecycle states: the panel layer's (its screens hear the same ones).
using AppLifecycleState = panel_api::AppLifecycleState;
QString appLifecycleStateName(AppLifecycleState state);
// Active → resumed, inactive → inactive, hidden → hidden, suspended → paused.
AppLifecycleState appLifecycleStateOf(int qtApplicationState);

class AppLifecycleObserver {
 public:
  struct Hooks {
    std::function<void()> savePreferences;  // started, not waited for
    std::function<void()> resumeRendering;
    // Health-checks the running core's providers (it logs what it probed).
    std::function<void()> reprobeProvidersAfterWake;
    std::function<void(Millis maxAge, QString reason)> autoRefreshRemoteConfig;
    std::function<void(const QString&)> log;
  };
  static constexpr Millis kReprobeAfter{30000};
  static constexpr Millis kRemoteConfigMaxAge{600000};

  AppLifecycleObserver(Clock& clock, Hooks hooks) : clock_(clock), hooks_(std::move(hooks)) {}

  void handleAppLifecycleChange(AppLifecycleState state);
  std::optional<Millis> backgroundSince() const { return backgroundSince_; }
  const Hooks& hooks() const { return hooks_; }

 private:
  Clock& clock_;
  Hooks hooks_;
  std::optional<Millis> backgroundSince_;
};

// Follows QGuiApplication::applicationStateChanged.
QMetaObject::Connection connectAppLifecycle(QGuiApplication& app, AppLifecycleObserver& observer);

// The early panel connection started once when the application view is set up; a failure goes
// to the developer console only.
QCoro::Task<void> warmUpInitialization(board::InitializationNotifier& initialization);

}  // namespace vusk::shell
