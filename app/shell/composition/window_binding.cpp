#include "shell/composition/window_binding.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>

#include "foundation/task_registry.h"

namespace vusk::shell {

// Swallows the window's update requests while the rendering is paused.
class QuickWindowFrameScheduler::HoldUpdates final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::UpdateRequest;
  }
};

QuickWindowFrameScheduler::QuickWindowFrameScheduler(QQuickWindow& window) : window_(&window) {
  QPointer<QQuickWindow> target(&window);
  callbacks_.drawFrame = [target] {
    if (target) target->update();
  };
}

QuickWindowFrameScheduler::~QuickWindowFrameScheduler() {
  if (window_ && hold_) window_->removeEventFilter(hold_.get());
}

void QuickWindowFrameScheduler::setCallbacks(FrameCallbacks callbacks) {
  callbacks_ = std::move(callbacks);
  if (!window_) return;
  if (!producing() && !hold_) {
    hold_ = std::make_unique<HoldUpdates>();
    window_->installEventFilter(hold_.get());
  } else if (producing() && hold_) {
    window_->removeEventFilter(hold_.get());
    hold_.reset();
    // A request swallowed during the pause may leave the scene graph waiting for it.
    QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest));
  }
}

void QuickWindowFrameScheduler::scheduleFrame() {
  if (!producing()) return;
  ++requested_;
  if (callbacks_.beginFrame) callbacks_.beginFrame();
  if (callbacks_.drawFrame) callbacks_.drawFrame();
}

MainWindowBinding::MainWindowBinding(QQuickWindow& window, WindowManager& manager)
    : scheduler_(std::make_unique<QuickWindowFrameScheduler>(window)) {
  bindRenderPauser(scheduler_.get());
  controller_ = std::make_unique<WindowController>(manager, *renderPauser());
  setWindowController(controller_.get());
}

MainWindowBinding::~MainWindowBinding() {
  if (windowController() == controller_.get()) setWindowController(nullptr);
  controller_.reset();
  // The pauser lives in the process-wide slot over this scheduler: it goes first, and a pause
  // still waiting would reach it.
  throttler().cancelTask(FunctionTag::renderPause);
  bindRenderPauser(nullptr);
}

}  // namespace vusk::shell
