#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "support/temp_root.h"

namespace vusk::board::test {

// Collects the console lines while it lives.
class LogCapture {
 public:
  LogCapture() {
    setConsoleWriter([this](const QString& line) { lines_ << line; });
  }
  ~LogCapture() { setConsoleWriter(nullptr); }
  const QStringList& lines() const { return lines_; }
  bool contains(const QString& part) const {
    for (const QString& l : lines_)
      if (l.contains(part)) return true;
    return false;
  }
  QString joined() const { return lines_.join(u'\n'); }

 private:
  QStringList lines_;
};

// A preference store over a file in the test's temporary folder.
inline std::unique_ptr<PreferencesStore> tempPreferences(const vusk::test::TempRoot& root) {
  auto prefs = SharedPreferences::load(root / "prefs.json");
  return std::make_unique<PreferencesStore>(prefs);
}

}  // namespace vusk::board::test
