#pragma once

// The start-up load of the platform preference store, bounded in time, with the recovery from
// a damaged file: a file that does not parse, or a path that cannot be read as a file (a
// folder, a file reading is refused for), is moved beside itself as "<file>.corrupt" (an
// earlier copy is never replaced), so the store starts empty instead of the client not
// starting at all, and the user is told once.

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/shared_preferences.h"

namespace vusk::shell {

// The load did not finish within its limit.
struct PreferencesLoadTimeout : std::runtime_error {
  PreferencesLoadTimeout(const std::string& message, std::filesystem::path file, Millis limit)
      : std::runtime_error(message), file(std::move(file)), limit(limit) {}
  std::filesystem::path file;
  Millis limit;
};

// Loads the store from its file; throws PreferencesFormatError for a file that does not parse.
using PreferencesLoader =
    std::function<QCoro::Task<std::shared_ptr<SharedPreferences>>(std::filesystem::path file)>;
// The process's instance of the file (SharedPreferences::instanceFor), read on a thread of its
// own so that a hanging file system cannot hold the UI thread past the limit.
PreferencesLoader threadedPreferencesLoader();

// The last path segment without its extension, lower-cased: "C:\x\Client.EXE" gives "client";
// a segment whose only dot is its first character stays whole.
QString pathStemLower(const QString& path);
// Whether a found file lies in a folder named like the executable: the next-to-last segment,
// lower-cased, equals `expectedName` (false when that is empty or the path has one segment).
bool isCorruptPrefsCandidate(const QString& path, const QString& expectedName);
// Adds every "shared_preferences.json" below `folder` (down to depth 3) whose folder is named
// `expectedName`, in listing order and without duplicates. A folder that cannot be listed ends
// its own scan only.
void scanForCorruptPrefsFiles(const std::filesystem::path& folder, int depth,
                              const QString& expectedName,
                              std::vector<std::filesystem::path>& candidates);

// Where a damaged `file` is set aside: "<file>.corrupt", or, when that is taken by an earlier
// copy, the first free "<file>.corrupt.<n>" from n = 2 on.
std::filesystem::path setAsidePath(const std::filesystem::path& file);

// Whether a recovery reset the settings since the last call (true once per recovery): the first
// screen tells the user.
bool takePreferencesResetNotice();

struct PreferenceLoadOptions {
  // "shared_preferences.json" in the application-support folder; none when the folder could
  // not be found (`supportDirError` says why).
  std::optional<std::filesystem::path> file;
  QString supportDirError;
  // The user's roaming application-data folder (APPDATA), searched for copies of the file that
  // belong to this program; none or empty: not searched.
  std::optional<std::filesystem::path> appDataDir;
  // The running executable: its stem names the folders that count.
  QString executablePath;
  Clock* clock = nullptr;
  PreferencesLoader loader;
  Millis limit{5000};
};

// One load within the limit: the loader's store, PreferencesLoadTimeout ("shared-prefs-timeout-5s"
// logged), or its failure. A format error (or an unreadable path) runs the recovery:
// "shared-prefs-corrupt" logged, every candidate that does not parse (the file that failed
// always) moved to its set-aside path, the instances forgotten and the store loaded once more. A
// copy of the file that parses belongs to another installation and is left alone. A failure of the
// recovery is logged as "shared-prefs-retry-fail" and passed on.
QCoro::Task<std::shared_ptr<SharedPreferences>> loadPreferencesWithRecovery(
    PreferenceLoadOptions options);

}  // namespace vusk::shell
