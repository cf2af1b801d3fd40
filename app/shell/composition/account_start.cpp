#include "shell/composition/account_start.h"

#include <QQuickWindow>

#include "foundation/started_task.h"
#include "panel/panel_startup.h"
#include "panel_api/account/account_startup.h"

namespace vusk::shell {

void scheduleQuickAuthCheck(panel_api::AccountStartup& startup) {
  startDetached(startup.quickAuthCheck());
}

AfterFrameQueue::AfterFrameQueue(QQuickWindow& window) : window_(&window) {
  swapped_ =
      QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { frameDrawn(); });
}

AfterFrameQueue::~AfterFrameQueue() { QObject::disconnect(swapped_); }

void AfterFrameQueue::afterNextFrame(std::function<void()> callback) {
  if (!callback) return;
  queued_.push_back(std::move(callback));
  // A window with nothing changing draws no frame by itself.
  if (window_) window_->update();
}

void AfterFrameQueue::frameDrawn() {
  std::vector<std::function<void()>> due = std::move(queued_);
  queued_.clear();
  for (auto& callback : due) callback();
}

namespace {
QCoro::Task<void> initializeQuietly(board::InitializationNotifier* init) {
  try {
    QCoro::Task<void> starting = init->initializePanelConnection(false);
    co_await std::move(starting);
  } catch (...) {
    // The start-up's state already shows its failure.
  }
}
}  // namespace

void scheduleInitializationAfterFrame(AfterFrameQueue& frames,
                                      board::InitializationNotifier& init) {
  board::InitializationNotifier* target = &init;
  frames.afterNextFrame([target] { startDetached(initializeQuietly(target)); });
}

}  // namespace vusk::shell
