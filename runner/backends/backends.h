#pragma once

// The runner's platform side of the client, registered before the client runs: eleven
// backends in a fixed order, then the power channel and the power and session sources of this
// desktop. The main window is the client's own Qt Quick window, resolved when the window
// manager is first called.

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "platform/method_channel.h"
#include "platform/power_events.h"
#include "platform/system_proxy.h"

class QQuickWindow;

namespace vusk::shell {
class TrayPlatform;
}

namespace vusk::runner {

class LogindPowerBackend;
class PowerChannelRelay;
class RunnerWindow;
class ScreenBackend;
class TerminationSignal;
class WindowManagerBackend;

// The registration order.
inline const std::vector<std::string> kRunnerBackendOrder = {
    "app links",          "connectivity",    "web-view windows", "dynamic colour",
    "file selector",      "in-app web view", "secure storage",   "system proxy",
    "screen information", "URL launcher",    "window manager"};

struct RunnerBackendParts {
  platform::MethodChannelHub* hub = nullptr;     // the process's messenger when null
  Clock* clock = nullptr;                        // the system clock when null
  platform::PowerEventSource* power = nullptr;   // the process's source when null
  platform::SystemProxy* systemProxy = nullptr;  // one on the process's registry when null
  // The client's main window (null while it has none); the root view's window when empty.
  std::function<QQuickWindow*()> mainWindow;
  // Run synchronously when the session ends, before the client hears of it.
  std::function<void()> sessionEndReset;
  // Sleep and shut-down from logind when a system bus exists.
  bool listenSystemBus = true;
  // SIGTERM and the session manager's quit become the client's terminate request.
  bool catchTerminationSignal = true;
  // Run when the client does not answer a terminate request; ends the loop with 0 when empty.
  std::function<void()> unansweredTerminate;
  // Told each backend's name as it is registered.
  std::function<void(const std::string& name)> onRegistered;
};

class RunnerBackends {
 public:
  explicit RunnerBackends(RunnerBackendParts parts);
  ~RunnerBackends();
  RunnerBackends(const RunnerBackends&) = delete;
  RunnerBackends& operator=(const RunnerBackends&) = delete;

  // The names in the order they were registered.
  const std::vector<std::string>& registered() const { return registered_; }

  RunnerWindow& window() { return *window_; }
  WindowManagerBackend& windowManager() { return *windowManager_; }
  // The notification area for the shell's tray.
  shell::TrayPlatform& tray() { return *tray_; }
  LogindPowerBackend& logind() { return *logind_; }
  // Whether the platform's network information could be loaded.
  bool connectivityAvailable() const { return connectivity_; }

 private:
  void registered(const std::string& name);

  RunnerBackendParts parts_;
  std::vector<std::string> registered_;
  std::unique_ptr<RunnerWindow> window_;
  std::unique_ptr<ScreenBackend> screens_;
  std::unique_ptr<WindowManagerBackend> windowManager_;
  std::unique_ptr<shell::TrayPlatform> tray_;
  std::unique_ptr<PowerChannelRelay> power_;
  std::unique_ptr<LogindPowerBackend> logind_;
  std::unique_ptr<TerminationSignal> termination_;
  bool connectivity_ = false;
  bool proxyRegistered_ = false;
};

// Registers the eleven backends in kRunnerBackendOrder, then opens "vusk/power" and starts the
// power and session sources. The result lives until the client's window is gone.
std::unique_ptr<RunnerBackends> registerRunnerBackends(RunnerBackendParts parts = {});

}  // namespace vusk::runner
