#pragma once

// The end of the application root: its subscriptions and timers are cancelled, the panel SDK is
// released, the core stopped, the preferences saved and the exit handler run, in that order.

#include <qcoro/qcorotask.h>

#include "foundation/lifetime.h"

namespace vusk::shell {

// The parts of the application root the disposal ends. Each cancel does nothing when its
// subscription or timer was never set.
class ApplicationRootParts {
 public:
  virtual ~ApplicationRootParts() = default;
  virtual void cancelAppLinks() = 0;
  // The two debounce timers of the remote-configuration listener.
  virtual void cancelRemoteConfigDebounces() = 0;
  virtual void cancelRemoteConfigSubscription() = 0;
  // The 20-minute app timer.
  virtual void cancelAppTimer() = 0;
  // The root's state-holder subscription, unless already closed.
  virtual void closeStateSubscription() = 0;
  // The panel SDK and its resources.
  virtual QCoro::Task<void> releaseBoardSdk() = 0;
  virtual QCoro::Task<void> stopCoreForExit() = 0;
  virtual QCoro::Task<void> savePreferences() = 0;
  // Joins an exit that is already running.
  virtual QCoro::Task<void> handleExit() = 0;
};

// Runs the disposal once; later calls do nothing. A failing SDK release is skipped over; any
// other failure ends the disposal quietly.
class ApplicationRootDisposal {
 public:
  explicit ApplicationRootDisposal(ApplicationRootParts& parts) : parts_(parts) {}
  QCoro::Task<void> disposeApplicationRoot();
  bool started() const { return started_; }

 private:
  ApplicationRootParts& parts_;
  bool started_ = false;
  Lifetime life_;
};

}  // namespace vusk::shell
