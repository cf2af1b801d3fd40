/*
 * Keeps at most one failure view for a page and retries it on a timer. update() creates, keeps or
 * drops the view, and arm() restarts the countdown when the view has changed. The retry and timer
 * callbacks check a shared flag first, which the destructor clears.
 */
#include "screens/support/docs/docs_failure.h"

namespace vusk::screens::support {

DocsFailureView::DocsFailureView(QObject* owner, Clock& clock, ui::LoadFailedProbe* probe,
                                 std::function<QCoro::Task<void>()> reload)
    : owner_(owner), clock_(clock), probe_(probe), reload_(std::move(reload)) {}

DocsFailureView::~DocsFailureView() {
  *alive_ = false;
  if (timer_) clock_.cancel(timer_);
}

void DocsFailureView::update(bool failed, const QString& title, const QString& error) {
  bool moved = false;
  if (!failed || (view_ && error_ != error)) {
    moved = view_ != nullptr;
    // Deleted later because a retry's reload can end in update() while the view's own retry is
    // still running.
    if (view_) view_->deleteLater();
    view_ = nullptr;
  }
  if (failed && !view_) {
    moved = true;
    std::weak_ptr<bool> alive = alive_;
    std::function<QCoro::Task<void>()>* reload = &reload_;
    view_ = new ui::LoadFailedViewModel(
        title, error,
        [alive, reload]() -> QCoro::Task<void> {
          if (alive.expired() || !*alive.lock()) co_return;
          QCoro::Task<void> reloading = (*reload)();
          co_await std::move(reloading);
        },
        probe_, nullptr, owner_);
    error_ = error;
  }
  // An unchanged view keeps its countdown, so repeated updates cannot push the retry back.
  if (moved) arm();
}

void DocsFailureView::arm() {
  if (timer_) clock_.cancel(timer_);
  timer_ = 0;
  if (!view_) return;
  std::weak_ptr<bool> alive = alive_;
  timer_ = clock_.schedule(kAutoRetry, [this, alive] {
    if (alive.expired() || !*alive.lock()) return;
    timer_ = 0;
    if (view_ && !view_->busy()) view_->retry();
    arm();
  });
}

}  // namespace vusk::screens::support
