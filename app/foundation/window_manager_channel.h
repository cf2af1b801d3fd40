#pragma once

// The window manager reached over the "window_manager" method channel of the runner.

#include <stdexcept>
#include <string>

#include "foundation/window_control.h"
#include "platform/method_channel.h"

namespace vusk {

// A call the plug-in refused or does not implement.
class WindowManagerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Methods and arguments: "getBounds" {"devicePixelRatio"} -> {"x", "y", "width", "height"};
// "isMinimized" -> bool; "restore"; "show" {"inactive"}; "focus"; "hide";
// "setSkipTaskbar" {"isSkipTaskbar"}; "destroy".
class ChannelWindowManager : public WindowManager {
 public:
  explicit ChannelWindowManager(platform::MethodChannelHub& hub = platform::methodChannels())
      : channel_(platform::channels::kWindowManager, hub) {}

  QCoro::Task<WindowBounds> getBounds(double devicePixelRatio) override;
  QCoro::Task<bool> isMinimized() override;
  QCoro::Task<void> restore() override;
  QCoro::Task<void> show(bool inactive) override;
  QCoro::Task<void> focus() override;
  QCoro::Task<void> hide() override;
  QCoro::Task<void> setSkipTaskbar(bool skip) override;
  QCoro::Task<void> destroy() override;

 private:
  // The reply's value; throws WindowManagerError for an error or a missing method.
  QCoro::Task<nlohmann::json> call(const char* methodName, nlohmann::json arguments);
  platform::MethodChannel channel_;
};

}  // namespace vusk
