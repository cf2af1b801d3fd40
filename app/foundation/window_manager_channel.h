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
// "isMinimized" -> bool; "restore"; "show" {"inactive"}; "focus"; "hide"; "minimize";
// "setSkipTaskbar" {"isSkipTaskbar"}; "destroy"; "ensureInitialized";
// "setTitleBarStyle" {"titleBarStyle", "windowButtonVisibility"};
// "setBounds" {"devicePixelRatio", and of "x", "y", "width", "height" those that change};
// "waitUntilReadyToShow"; "isFullScreen" -> bool; "setFullScreen" {"isFullScreen"};
// "isMaximized" -> bool; "unmaximize"; "setMinimumSize" {"devicePixelRatio", "width", "height"};
// "setPreventClose" {"isPreventClose"}; "setTitle" {"title"}; "maximize" {"vertically"};
// "isAlwaysOnTop" -> bool; "setAlwaysOnTop" {"isAlwaysOnTop"};
// "startResizing" {"resizeEdge", "top", "bottom", "right", "left"} -> bool; "startDragging".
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
  QCoro::Task<void> minimize() override;
  QCoro::Task<void> setSkipTaskbar(bool skip) override;
  QCoro::Task<void> destroy() override;
  QCoro::Task<void> ensureInitialized() override;
  QCoro::Task<void> setTitleBarStyle(QString style, bool windowButtonVisibility) override;
  QCoro::Task<void> setBounds(WindowBoundsChange change, double devicePixelRatio) override;
  QCoro::Task<void> waitUntilReadyToShow() override;
  QCoro::Task<bool> isFullScreen() override;
  QCoro::Task<void> setFullScreen(bool fullScreen) override;
  QCoro::Task<bool> isMaximized() override;
  QCoro::Task<void> unmaximize() override;
  QCoro::Task<void> setMinimumSize(double devicePixelRatio, double width, double height) override;
  QCoro::Task<void> setPreventClose(bool prevent) override;
  QCoro::Task<void> setTitle(QString title) override;
  QCoro::Task<void> maximize(bool vertically) override;
  QCoro::Task<bool> isAlwaysOnTop() override;
  QCoro::Task<void> setAlwaysOnTop(bool onTop) override;
  QCoro::Task<bool> startResizing(ResizeRequest request) override;
  QCoro::Task<void> startDragging() override;

 private:
  // The reply's value; throws WindowManagerError for an error or a missing method.
  QCoro::Task<nlohmann::json> call(const char* methodName, nlohmann::json arguments);
  platform::MethodChannel channel_;
};

// The screen-information plug-in on the "screen_retriever" channel. A display is
// {"id", "name", "size": {"width", "height"}, "visiblePosition": {"dx", "dy"},
// "visibleSize": {"width", "height"}, "scaleFactor"} (the visible parts and the factor optional);
// "getPrimaryDisplay" -> display; "getAllDisplays" -> {"displays": [display...]};
// "getCursorScreenPoint" -> {"dx", "dy"}.
class ChannelScreenRetriever : public ScreenRetriever {
 public:
  explicit ChannelScreenRetriever(platform::MethodChannelHub& hub = platform::methodChannels())
      : channel_(platform::channels::kScreenRetriever, hub) {}

  QCoro::Task<ScreenDisplay> getPrimaryDisplay() override;
  QCoro::Task<std::vector<ScreenDisplay>> getAllDisplays() override;
  QCoro::Task<QPointF> getCursorScreenPoint() override;

 private:
  platform::MethodChannel channel_;
};

}  // namespace vusk
