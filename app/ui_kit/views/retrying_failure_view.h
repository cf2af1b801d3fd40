#pragma once

// The failure view of a panel list page (plans, orders, tickets): present while the page's content
// is the failure, replaced when the error text changes, and retried by itself every 20 s on the
// commerce clock while it shows and is not already busy.

#include <QPointer>
#include <QString>
#include <functional>
#include <exception>
#include <memory>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::ui {

class RetryingFailureView {
 public:
  static constexpr Millis kAutoRetry{20'000};

  // `owner` parents the view; `reload` is what Retry runs. The container (for the commerce
  // clock; null: no automatic retry), the owner and the probe outlive this object.
  RetryingFailureView(QObject* owner, state::Container* container, LoadFailedProbe* probe,
                      std::function<QCoro::Task<void>()> reload);
  ~RetryingFailureView();
  RetryingFailureView(const RetryingFailureView&) = delete;
  RetryingFailureView& operator=(const RetryingFailureView&) = delete;

  // Follows the page's content: `failed` with `error` keeps or makes the view (titled `title`),
  // otherwise drops it; the automatic retry runs only while a view is shown.
  void update(bool failed, const QString& title, const QString& error);
  // The list pages' form: titled "Load failed", the error told in the user's words.
  void updateLoadFailure(bool failed, const std::exception_ptr& error);
  LoadFailedViewModel* view() const { return view_; }

 private:
  void arm();

  QObject* owner_;
  state::Container* container_;
  LoadFailedProbe* probe_;
  std::function<QCoro::Task<void>()> reload_;
  QPointer<LoadFailedViewModel> view_;
  QString error_;
  Clock::TimerId timer_ = 0;
  Clock* armedOn_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A page's pull or button refresh: `*refreshing` is raised and `changed` told while `reload`
// runs, and both are undone when it ends unless the page (`alive`) has gone by then.
QCoro::Task<void> runRefresh(std::weak_ptr<bool> alive, bool* refreshing,
                             std::function<void()> changed, QCoro::Task<void> reload);

}  // namespace vusk::ui
