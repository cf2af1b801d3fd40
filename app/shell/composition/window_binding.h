#pragma once

// The main window's service bound to the real window: the frame scheduler over the QQuickWindow
// the root view shows, the process-wide render pauser on it, and the process-wide window
// controller over the window manager (the runner's "window_manager" channel in the app).

#include <QPointer>
#include <memory>

#include "foundation/window_control.h"

class QQuickWindow;

namespace vusk::shell {

// Frames of a QQuickWindow. The window draws while its callbacks are set: drawFrame asks the
// scene graph for a frame. With the callbacks cleared (the render pause, which follows hiding
// the window) frame requests are dropped, and so are the window's own update requests (a
// window the platform still counts as exposed while minimised would otherwise keep drawing
// whatever moves in it); putting the callbacks back asks for the frame that brings it up to
// date.
class QuickWindowFrameScheduler final : public FrameScheduler {
 public:
  explicit QuickWindowFrameScheduler(QQuickWindow& window);
  ~QuickWindowFrameScheduler() override;

  FrameCallbacks callbacks() const override { return callbacks_; }
  void setCallbacks(FrameCallbacks callbacks) override;
  void scheduleFrame() override;

  // Whether frames are being produced (the callbacks are set).
  bool producing() const { return !callbacks_.empty(); }
  // Frame requests made so far while producing (tests).
  int framesRequested() const { return requested_; }

 private:
  class HoldUpdates;
  QPointer<QQuickWindow> window_;
  FrameCallbacks callbacks_;
  std::unique_ptr<HoldUpdates> hold_;
  int requested_ = 0;
};

// Binds the process-wide render pauser to the window's scheduler and the process-wide window
// controller to `manager` and that pauser. Undone on destruction (the controller slot only when
// it still holds this binding's controller).
class MainWindowBinding {
 public:
  MainWindowBinding(QQuickWindow& window, WindowManager& manager);
  ~MainWindowBinding();
  MainWindowBinding(const MainWindowBinding&) = delete;
  MainWindowBinding& operator=(const MainWindowBinding&) = delete;

  QuickWindowFrameScheduler& scheduler() { return *scheduler_; }
  WindowController& controller() { return *controller_; }

 private:
  std::unique_ptr<QuickWindowFrameScheduler> scheduler_;
  std::unique_ptr<WindowController> controller_;
};

}  // namespace vusk::shell
