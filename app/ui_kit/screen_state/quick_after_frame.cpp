#include "ui_kit/screen_state/quick_after_frame.h"

#include <QQuickWindow>

namespace vusk::ui {

QuickAfterFrameHook::QuickAfterFrameHook(QQuickWindow& window, QObject* parent)
    : QObject(parent), window_(&window) {
  // The threaded render loop ends its frames on the render thread: hop back to this one.
  connect(&window, &QQuickWindow::afterFrameEnd, this, &QuickAfterFrameHook::frameEnded,
          Qt::QueuedConnection);
}

void QuickAfterFrameHook::afterNextFrame(std::function<void()> callback) {
  if (!callback) return;
  pending_.push_back(std::move(callback));
  if (window_) window_->update();
}

void QuickAfterFrameHook::frameEnded() {
  std::vector<std::function<void()>> due = std::move(pending_);
  pending_.clear();
  for (auto& callback : due) callback();
}

}  // namespace vusk::ui
