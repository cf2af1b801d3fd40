#pragma once

// The one road out of the app: every quit request (tray, window close, system terminate,
// updater, refused disclaimer, corrupt preferences) joins a single run that records the quit,
// disconnects (offering "quit anyway" when that fails) and then runs the exit order.

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "foundation/serial_chain.h"
#include "models/enums.h"

namespace vusk {

// QuitSource and QuitChoice are the models' enumerations.

// The member name ("tray", "windowClose", ...).
QString quitSourceName(QuitSource source);

// Where the app's quit requests go (the controller lifecycle implements it).
class QuitRequests {
 public:
  virtual ~QuitRequests() = default;
  // The first request starts the quit, later ones join it.
  virtual QCoro::Task<void> requestQuit(QuitSource source) = 0;
};

class QuitCoordinator {
 public:
  struct Hooks {
    // Marks the app as quitting; may throw (logged, the quit goes on).
    std::function<void()> recordQuitIntent;
    std::function<bool()> isConnected;
    // updateStatus(false).
    std::function<QCoro::Task<void>()> disconnect;
    // Shows the quit-anyway dialog; no answer counts as quitAnyway.
    std::function<QCoro::Task<QuitChoice>(QuitSource)> askQuitChoice;
    // handleExit.
    std::function<QCoro::Task<void>()> exitHandler;
    // The core restart a wake recovery has in flight, none when there is none. The task is
    // a fresh awaitable of that restart's shared result.
    std::function<std::optional<QCoro::Task<void>>()> pendingRestart;
    std::function<void(const QString&)> log;
  };

  static constexpr Millis kDisconnectLimit{10000};
  static constexpr Millis kRestartWaitLimit{50000};

  QuitCoordinator(Clock& clock, Hooks hooks);

  // Starts the quit or joins the running one; the second source is not acted on.
  QCoro::Task<void> quitOnce(QuitSource source);
  // Whether a quit was requested (the running quit is never cleared).
  bool started() const { return running_.has_value(); }
  // True while the quit waits for a restart in flight or for the dialog.
  bool asking() const { return asking_; }
  bool systemTerminateSeen() const { return systemTerminateSeen_; }
  // A terminate request cannot be held back here: always allows the prompt.
  bool prepareQuitPrompt();

 private:
  CorrelatedTask<void> runQuit(QuitSource source);
  void log(const QString& line) const;

  Clock& clock_;
  Hooks hooks_;
  std::optional<SharedResult<void>> running_;
  bool systemTerminateSeen_ = false;
  bool asking_ = false;
  Lifetime life_;
};

// requestQuit of the app: the coordinator's single-flight entry.
inline QCoro::Task<void> requestQuit(QuitCoordinator& coordinator, QuitSource source) {
  return coordinator.quitOnce(source);
}

// A readable text of an error caught as exception_ptr.
QString quitErrorText(const std::exception_ptr& error);

}  // namespace vusk
