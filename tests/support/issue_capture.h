#pragma once

// Installs an enabled issue reporter that records what it would send, while it lives: every
// report is sampled in and none carries a log tail.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/issue_reports.h"

namespace vusk::test {

class IssueCapture : public CrashReporter {
 public:
  struct Event {
    QString title;
    IssueEventScope scope;
    QString tag(const QString& key) const {
      for (const auto& [k, v] : scope.tags)
        if (k == key) return v;
      return QString();
    }
  };
  explicit IssueCapture(Clock& clock) {
    auto reporter = std::make_unique<IssueReporter>(
        clock, this, [] { return 0.0; }, [] { return std::optional<QByteArray>(); });
    reporter->setEnabled(true);
    setIssueReporter(std::move(reporter));
  }
  ~IssueCapture() override { setIssueReporter(nullptr); }
  IssueCapture(const IssueCapture&) = delete;
  IssueCapture& operator=(const IssueCapture&) = delete;
  QCoro::Task<void> captureMessage(QString title,
                                   std::function<void(IssueEventScope&)> configure) override {
    Event e{title, {}};
    configure(e.scope);
    events.push_back(e);
    co_return;
  }
  // The titles of the reports sent ("type: message").
  QStringList titles() const {
    QStringList out;
    for (const auto& e : events) out << e.title;
    return out;
  }
  std::vector<Event> events;
};

}  // namespace vusk::test
