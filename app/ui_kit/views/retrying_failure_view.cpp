/*
 * Keeps at most one current failure view for a page and presses its Retry on a repeating timer. A
 * call to update makes, keeps or drops the view, and arm brings the timer in line with it; each
 * firing then arms the next. The closures handed to the view and the clock may be called after
 * this object is gone, so they test a weak alive flag first.
 */
#include "ui_kit/views/retrying_failure_view.h"

#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/commerce/commerce_clock.h"

namespace vusk::ui {

RetryingFailureView::RetryingFailureView(QObject* owner, state::Container* container,
                                         LoadFailedProbe* probe,
                                         std::function<QCoro::Task<void>()> reload)
    : owner_(owner), container_(container), probe_(probe), reload_(std::move(reload)) {}

RetryingFailureView::~RetryingFailureView() {
  *alive_ = false;
  // The timer is cancelled on the clock it was armed on: at teardown the container may already
  // be going away, so it is not asked again.
  if (timer_ && armedOn_) armedOn_->cancel(timer_);
}

void RetryingFailureView::update(bool failed, const QString& title, const QString& error) {
  // Failing with "A" and then "B" replaces the view; "A" twice keeps it, and its running timer
  // too.
  if (!failed || (view_ && error_ != error)) {
    // Deletion is deferred because this call can come from a reload that the view's own retry
    // started.
    if (view_) view_->deleteLater();
    view_ = nullptr;
  }
  if (failed && !view_) {
    std::weak_ptr<bool> alive = alive_;
    std::function<QCoro::Task<void>()>* reload = &reload_;
    view_ = new LoadFailedViewModel(
        title, error,
        [alive, reload]() -> QCoro::Task<void> {
          // The pointer to reload_ is valid only while this object lives, hence the test before it
          // is followed.
          if (alive.expired() || !*alive.lock()) co_return;
          QCoro::Task<void> reloading = (*reload)();
          co_await std::move(reloading);
        },
        probe_, ui::supportChat(), owner_);
    error_ = error;
    arm();
  }
  if (!view_ && timer_) arm();
}

void RetryingFailureView::arm() {
  if (!container_) return;
  if (timer_ && armedOn_) armedOn_->cancel(timer_);
  timer_ = 0;
  armedOn_ = nullptr;
  if (!view_) return;
  Clock& clock = panel_api::commerceClock(*container_);
  armedOn_ = &clock;
  std::weak_ptr<bool> alive = alive_;
  timer_ = clock.schedule(kAutoRetry, [this, alive] {
    if (alive.expired() || !*alive.lock()) return;
    // This timer has fired, so its id is cleared before arm could cancel it.
    timer_ = 0;
    // A busy view skips this turn only: the next try comes 20 s later.
    if (view_ && !view_->busy()) view_->retry();
    arm();
  });
}

void RetryingFailureView::updateLoadFailure(bool failed, const std::exception_ptr& error) {
  update(failed, userMessage("loadFailed", "Load failed"),
         error ? panel_api::friendlyErrorText(error) : QString());
}

QCoro::Task<void> runRefresh(std::weak_ptr<bool> alive, bool* refreshing,
                             std::function<void()> changed, QCoro::Task<void> reload) {
  *refreshing = true;
  changed();
  co_await std::move(reload);
  // The refreshing pointer and the callback belong to the page, so neither is touched once its
  // flag has expired.
  if (alive.expired()) co_return;
  *refreshing = false;
  changed();
}

}  // namespace vusk::ui
