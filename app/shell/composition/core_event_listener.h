#pragma once

// The shell's listener on the core message bus: every core log line the bus hands out goes to
// the app controller's core log handler (the file log, the in-app list, the error toasts and
// the dial-failure tally). It joins the bus when it is made and leaves it on dispose() (also on
// destruction); after that no line reaches the handler.

#include <functional>
#include <optional>

#include "core/runtime_state.h"
#include "models/app_state.h"

namespace vusk {
class CoreLogHandler;
}

namespace vusk::shell {

class ShellCoreEventListener {
 public:
  using Handler = std::function<void(const Log&)>;
  explicit ShellCoreEventListener(Handler handler, CoreMessageBus& bus = coreMessageBus());
  // The app controller's handler (it must outlive the listener or be disposed of first).
  explicit ShellCoreEventListener(CoreLogHandler& handler, CoreMessageBus& bus = coreMessageBus());
  ~ShellCoreEventListener();
  ShellCoreEventListener(const ShellCoreEventListener&) = delete;
  ShellCoreEventListener& operator=(const ShellCoreEventListener&) = delete;

  // Leaves the bus; later calls do nothing.
  void dispose();
  bool listening() const { return id_.has_value(); }

 private:
  CoreMessageBus& bus_;
  std::optional<int> id_;
};

}  // namespace vusk::shell
