/*
 * Ties rendering to the window's visibility: hiding schedules a delayed pause, and showing cancels
 * it or undoes one already in force. Pausing takes the scheduler's callbacks away and keeps them
 * until the resume. The pauser is owned by its slot here, while the controller slot only stores a
 * pointer.
 */
#include "foundation/window_control.h"

#include <memory>

#include "foundation/logger.h"

namespace vusk {

void RenderPauser::pauseRendering() {
  // Without this guard a second pause would save the already emptied callbacks and lose the real
  // ones.
  if (paused_) return;
  paused_ = true;
  saved_ = scheduler_.callbacks();
  scheduler_.setCallbacks({});
  appLog(QStringLiteral("pause"));
}

void RenderPauser::restoreRendering() {
  if (!paused_) return;
  paused_ = false;
  scheduler_.setCallbacks(std::move(saved_));
  saved_ = {};
  // Requested after the callbacks are back, so the new frame can run them.
  scheduler_.scheduleFrame();
  appLog(QStringLiteral("resume"));
}

void RenderPauser::resumeRendering() {
  // Cancelled first: a pause still waiting from a recent hide would otherwise stop rendering in
  // the window just shown.
  throttler_.cancelTask(FunctionTag::renderPause);
  restoreRendering();
}

void RenderPauser::scheduleRenderPause() {
  throttler_.throttleTask(
      FunctionTag::renderPause, [this] { pauseRendering(); }, kPauseDelay);
}

namespace {
std::unique_ptr<RenderPauser>& pauserSlot() {
  static std::unique_ptr<RenderPauser> slot;
  return slot;
}
WindowController*& controllerSlot() {
  static WindowController* slot = nullptr;
  return slot;
}
}  // namespace

RenderPauser* renderPauser() { return pauserSlot().get(); }

void bindRenderPauser(FrameScheduler* scheduler) {
  if (!scheduler) {
    pauserSlot().reset();
    return;
  }
  pauserSlot() = std::make_unique<RenderPauser>(*scheduler, throttler());
}

QCoro::Task<void> WindowController::showMainWindow() {
  const LifeWatch life = life_.watch();
  pauser_.resumeRendering();
  const bool minimized = co_await manager_.isMinimized();
  // The controller may be gone after a suspension, so its life is checked before manager_ is
  // touched again.
  if (!life) co_return;
  if (minimized) co_await manager_.restore();
  if (!life) co_return;
  co_await manager_.show(false);
  if (!life) co_return;
  co_await manager_.focus();
  if (!life) co_return;
  co_await manager_.setSkipTaskbar(false);
}

QCoro::Task<void> WindowController::hideMainWindow() {
  const LifeWatch life = life_.watch();
  pauser_.scheduleRenderPause();
  co_await manager_.hide();
  if (!life) co_return;
  co_await manager_.setSkipTaskbar(true);
}

QCoro::Task<void> WindowController::minimizeMainWindow() { co_await manager_.minimize(); }

QCoro::Task<void> WindowController::destroyWindow() { co_await manager_.destroy(); }

WindowController* windowController() { return controllerSlot(); }
void setWindowController(WindowController* controller) { controllerSlot() = controller; }

}  // namespace vusk
