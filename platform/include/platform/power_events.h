#pragma once

#include <functional>
#include <map>
#include <mutex>

namespace vusk::platform {

// What the system tells a desktop client about power and the user's session: going to sleep,
// waking up, the question whether the session may end (a shut-down, restart or sign-out, or only
// this program being closed for an update), the end itself (or its cancellation) and a request
// to terminate. The desktop's backends raise them; tests raise them directly.
class PowerEventSource {
 public:
  struct Listener {
    std::function<void()> onSleep;
    std::function<void()> onWake;
    // closeAppOnly: only this program is being closed (an update), the session goes on.
    std::function<void(bool closeAppOnly)> onSessionEndQuery;
    // ending false: the session end that was asked about was cancelled.
    std::function<void(bool ending)> onSessionEnd;
    std::function<void()> onTerminateRequest;
  };

  // Returns an id for removeListener.
  int addListener(Listener listener);
  void removeListener(int id);

  // Each tells every listener, in the order they were added, on the caller's thread.
  void raiseSleep();
  void raiseWake();
  void raiseSessionEndQuery(bool closeAppOnly);
  void raiseSessionEnd(bool ending);
  void raiseTerminateRequest();

 private:
  std::map<int, Listener> snapshot() const;
  mutable std::mutex mutex_;
  std::map<int, Listener> listeners_;
  int nextId_ = 1;
};

// The process's source.
PowerEventSource& powerEvents();

}  // namespace vusk::platform
