#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace vusk::board::test {

// Collects the console lines while it lives.
using LogCapture = vusk::test::ConsoleLogCapture;

// A preference store over a file in the test's temporary folder.
inline std::unique_ptr<PreferencesStore> tempPreferences(const vusk::test::TempRoot& root) {
  auto prefs = SharedPreferences::load(root / "prefs.json");
  return std::make_unique<PreferencesStore>(prefs);
}

}  // namespace vusk::board::test

#include "foundation/issue_reports.h"

namespace vusk::board::test {

// Installs an enabled issue reporter that records what it would send, while it lives.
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
  QCoro::Task<void> captureMessage(QString title,
                                   std::function<void(IssueEventScope&)> configure) override {
    Event e{title, {}};
    configure(e.scope);
    events.push_back(e);
    co_return;
  }
  std::vector<Event> events;
};

}  // namespace vusk::board::test
