#pragma once

// The failure view of the documentation pages: present while the page shows a failed load,
// replaced when the error text changes, and retried by itself every 20 s while it shows and no
// retry runs.

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::screens::support {

class DocsFailureView {
 public:
  static constexpr Millis kAutoRetry{20'000};
  // `owner` parents the view; `clock`, `owner` and `probe` outlive this object.
  DocsFailureView(QObject* owner, Clock& clock, ui::LoadFailedProbe* probe,
                  std::function<QCoro::Task<void>()> reload);
  ~DocsFailureView();
  DocsFailureView(const DocsFailureView&) = delete;
  DocsFailureView& operator=(const DocsFailureView&) = delete;

  void update(bool failed, const QString& title, const QString& error);
  ui::LoadFailedViewModel* view() const { return view_; }

 private:
  void arm();

  QObject* owner_;
  Clock& clock_;
  ui::LoadFailedProbe* probe_;
  std::function<QCoro::Task<void>()> reload_;
  QPointer<ui::LoadFailedViewModel> view_;
  QString error_;
  Clock::TimerId timer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::support
