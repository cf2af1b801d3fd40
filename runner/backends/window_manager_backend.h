#pragma once

// The "window_manager" channel answered on the runner's Qt Quick window: bounds, states,
// visibility, the title and its bar, close prevention, and the frameless window's drag and
// resize handed to the window system (startSystemMove / startSystemResize). Qt's geometry is in
// device-independent pixels already, so the device pixel ratio the client sends is checked but
// not applied a second time. The window's own changes go to the client as events.

#include <QObject>
#include <QPointer>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/method_channel.h"

#include <QQuickWindow>

namespace vusk::runner {

class RunnerWindow;

// The window's events, each sent on platform::channels::kWindowManagerEvents as "onEvent"
// {"eventName": name}: "close" (only while closing is prevented; the window stays), "focus",
// "blur", "minimize", "maximize", "unmaximize", "restore", "enter-full-screen",
// "leave-full-screen", "resized", "moved".

class WindowManagerBackend : public QObject {
  Q_OBJECT
 public:
  // `resolve` gives the client's main window (null while it has none); the first one it gives
  // is handed to `window` to adopt.
  WindowManagerBackend(platform::MethodChannelHub& hub, RunnerWindow& window,
                       std::function<QQuickWindow*()> resolve);
  ~WindowManagerBackend() override;

  // Serves "window_manager" on the hub.
  void registerChannel();
  // One call, answered through `reply` before it returns.
  void handle(const std::string& method, const nlohmann::json& args, platform::MethodReply reply);

  bool preventClose() const { return preventClose_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QQuickWindow* window();
  void watch(QQuickWindow* window);
  void sendEvent(const char* name);
  platform::MethodResult call(QQuickWindow& w, const std::string& method,
                              const nlohmann::json& args);

  platform::MethodChannelHub& hub_;
  RunnerWindow& runnerWindow_;
  std::function<QQuickWindow*()> resolve_;
  // As a QWindow: the window's own close events come while it is torn down, past its Quick part.
  QPointer<QWindow> watched_;
  QList<QMetaObject::Connection> connections_;
  Qt::WindowStates lastStates_ = Qt::WindowNoState;
  bool preventClose_ = false;
  bool registered_ = false;
};

}  // namespace vusk::runner
