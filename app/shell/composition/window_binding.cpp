#include "shell/composition/window_binding.h"

#include <QQuickWindow>

#include "foundation/task_registry.h"

namespace vusk::shell {

QuickWindowFrameScheduler::QuickWindowFrameScheduler(QQuickWindow& window) : window_(&window) {
  QPointer<QQuickWindow> target(&window);
  callbacks_.drawFrame = [target] {
    if (target) target->update();
  };
}

QuickWindowFrameScheduler::~QuickWindowFrameScheduler() = default;

void QuickWindowFrameScheduler::setCallbacks(FrameCallbacks callbacks) {
  callbacks_ = std::move(callbacks);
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
