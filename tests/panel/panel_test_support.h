#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "support/issue_capture.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace vusk::board::test {

// Installs an enabled issue reporter that records what it would send, while it lives.
using IssueCapture = vusk::test::IssueCapture;

// Collects the console lines while it lives.
using LogCapture = vusk::test::ConsoleLogCapture;

// A preference store over a file in the test's temporary folder.
inline std::unique_ptr<PreferencesStore> tempPreferences(const vusk::test::TempRoot& root) {
  auto prefs = SharedPreferences::load(root / "prefs.json");
  return std::make_unique<PreferencesStore>(prefs);
}

}  // namespace vusk::board::test
