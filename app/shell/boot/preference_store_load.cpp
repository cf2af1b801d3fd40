#include "shell/boot/preference_store_load.h"

#include <QFuture>
#include <QPromise>
#include <algorithm>
#include <thread>
#include <utility>

#include <qcoro/qcorofuture.h>

#include "foundation/started_task.h"
#include "shell/boot/boot_log.h"

namespace vusk::shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefsFileName = "shared_preferences.json";

QString pathText(const fs::path& p) { return QString::fromStdString(p.string()); }

void addOnce(std::vector<fs::path>& list, const fs::path& p) {
  if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
}

QCoro::Task<std::shared_ptr<SharedPreferences>> loadWithin(const PreferenceLoadOptions& o,
                                                           const fs::path& file) {
  auto started = startTask<std::shared_ptr<SharedPreferences>>(o.loader(file));
  const bool done =
      co_await waitWithin<std::shared_ptr<SharedPreferences>>(started, *o.clock, o.limit);
  if (!done) {
    const QString message = QStringLiteral("preference store did not load within %1 ms")
                                .arg(static_cast<qint64>(o.limit.count()));
    bootLogError(QStringLiteral("shared-prefs-timeout-5s"), message);
    throw PreferencesLoadTimeout(message.toStdString(), file, o.limit);
  }
  co_return co_await resultOf<std::shared_ptr<SharedPreferences>>(started);
}

// Whether the file is damaged: it does not load as a preference file.
bool doesNotParse(const fs::path& file) {
  try {
    (void)SharedPreferences::load(file);
    return false;
  } catch (const PreferencesUnreadableError&) {
    return false;  // unreadable: not ours to set aside unless it is the file that failed
  } catch (const PreferencesFormatError&) {
    return true;
  } catch (...) {
    return false;  // unreadable for another reason: not ours to delete
  }
}

bool& resetNoticePending() {
  static bool pending = false;
  return pending;
}

void purgeCandidates(const std::vector<fs::path>& candidates,
                     const std::optional<fs::path>& failed) {
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    if (!fs::exists(candidate, ec)) continue;
    // Another installation's valid file is none of this start's business.
    if (candidate != failed && !doesNotParse(candidate)) continue;
    // Moved, not copied: a folder or a file that cannot be read moves as well.
    const fs::path aside = setAsidePath(candidate);
    fs::rename(candidate, aside, ec);
    if (ec) {
      bootLog(QStringLiteral("shared-prefs-corrupt-purge-fail"),
              pathText(candidate) + QStringLiteral(": ") + QString::fromStdString(ec.message()));
      continue;
    }
    bootLog(QStringLiteral("shared-prefs-corrupt-purged"), pathText(candidate));
  }
}

}  // namespace

fs::path setAsidePath(const fs::path& file) {
  fs::path aside = file;
  aside += ".corrupt";
  for (int n = 2; n < 10000; ++n) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(aside, ec))) return aside;
    aside = file;
    aside += ".corrupt." + std::to_string(n);
  }
  return aside;
}

bool takePreferencesResetNotice() { return std::exchange(resetNoticePending(), false); }

PreferencesLoader threadedPreferencesLoader() {
  return [](fs::path file) -> QCoro::Task<std::shared_ptr<SharedPreferences>> {
    auto promise = std::make_shared<QPromise<std::shared_ptr<SharedPreferences>>>();
    QFuture<std::shared_ptr<SharedPreferences>> future = promise->future();
    promise->start();
    std::thread([promise, file] {
      try {
        promise->addResult(SharedPreferences::instanceFor(file));
      } catch (...) {
        promise->setException(std::current_exception());
      }
      promise->finish();
    }).detach();
    co_return co_await future;
  };
}

QString pathStemLower(const QString& path) {
  QString p = path;
  p.replace(u'\\', u'/');
  QString last = p.mid(p.lastIndexOf(u'/') + 1);
  const qsizetype dot = last.lastIndexOf(u'.');
  if (dot > 0) last.truncate(dot);
  return last.toLower();
}

bool isCorruptPrefsCandidate(const QString& path, const QString& expectedName) {
  if (expectedName.isEmpty()) return false;
  QString p = path;
  p.replace(u'\\', u'/');
  const QStringList parts = p.split(u'/');
  if (parts.size() < 2) return false;
  return parts.at(parts.size() - 2).toLower() == expectedName;
}

void scanForCorruptPrefsFiles(const fs::path& folder, int depth, const QString& expectedName,
                              std::vector<fs::path>& candidates) {
  if (depth > 3) return;
  std::vector<fs::path> subFolders;
  try {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      std::error_code ec;
      if (entry.is_directory(ec)) {
        subFolders.push_back(entry.path());
      } else if (entry.is_regular_file(ec)) {
        const QString text = pathText(entry.path());
        if (text.toLower().endsWith(QLatin1String(kPrefsFileName)) &&
            isCorruptPrefsCandidate(text, expectedName))
          addOnce(candidates, entry.path());
      }
    }
  } catch (const fs::filesystem_error&) {
    return;
  }
  for (const fs::path& sub : subFolders)
    scanForCorruptPrefsFiles(sub, depth + 1, expectedName, candidates);
}

QCoro::Task<std::shared_ptr<SharedPreferences>> loadPreferencesWithRecovery(
    PreferenceLoadOptions options) {
  if (!options.clock) options.clock = &systemClock();
  if (!options.loader) options.loader = threadedPreferencesLoader();
  const fs::path file = options.file.value_or(fs::path(kPrefsFileName));
  std::exception_ptr formatError;
  try {
    co_return co_await loadWithin(options, file);
  } catch (const PreferencesFormatError&) {
    formatError = std::current_exception();
  }

  try {
    bootLogError(QStringLiteral("shared-prefs-corrupt"), formatError);
    std::vector<fs::path> candidates;
    if (options.file)
      addOnce(candidates, *options.file);
    else
      bootLog(QStringLiteral("shared-prefs-path-provider-fail"), options.supportDirError);
    if (options.appDataDir && !options.appDataDir->empty())
      scanForCorruptPrefsFiles(*options.appDataDir, 0, pathStemLower(options.executablePath),
                               candidates);
    bootLog(QStringLiteral("shared-prefs-corrupt-candidates"),
            QStringLiteral("count=") + QString::number(candidates.size()));
    purgeCandidates(candidates, options.file);
    SharedPreferences::forgetInstances();
    auto store = co_await loadWithin(options, file);
    bootLog(QStringLiteral("shared-prefs-recovered"));
    resetNoticePending() = true;
    co_return store;
  } catch (...) {
    bootLogError(QStringLiteral("shared-prefs-retry-fail"), std::current_exception());
    throw;
  }
}

}  // namespace vusk::shell
