#include "shell/app/start_markers.h"

#include <optional>

#include "core/wake_recovery.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "shell/update/update_check.h"

namespace vusk::shell {

namespace {
// The range of times the app can represent: 100,000,000 days either side of the epoch.
constexpr std::int64_t kMaxEpochMs = 8'640'000'000'000'000;
}  // namespace

bool parseResumeMarker(const QString& stored, const QString& runningVersion, std::int64_t nowUs) {
  const qsizetype bar = stored.indexOf(u'|');
  if (bar <= 0) return false;
  const QString version = stored.left(bar);
  if (version.isEmpty() || runningVersion.isEmpty()) return false;
  bool ok = false;
  const qint64 stampMs = stored.mid(bar + 1).toLongLong(&ok);
  if (!ok || stampMs > kMaxEpochMs || stampMs < -kMaxEpochMs) return false;
  const std::int64_t ageUs = nowUs - stampMs * 1000;
  if (ageUs < 0 || ageUs > kResumeMarkerMaxAgeUs) return false;
  return version != runningVersion;
}

QCoro::Task<bool> readResumeAfterUpdate(PreferencesStore& prefs, Clock& clock,
                                        QString runningVersion) {
  const QString key = QString::fromLatin1(update::prefkey::kResumeVpnAfterUpdate);
  try {
    const std::optional<QString> stored = co_await prefs.prefsGetString(key);
    if (!stored) co_return false;
    co_await prefs.prefsRemove(key);
    co_return parseResumeMarker(*stored, runningVersion, clock.nowMs() * 1000);
  } catch (...) {
  }
  // A value of another type is removed all the same, so it cannot steer a later start.
  try {
    co_await prefs.prefsRemove(key);
  } catch (...) {
  }
  co_return false;
}

QCoro::Task<bool> readWakeRecoveryLeftover(PreferencesStore& prefs) {
  try {
    WakeRecoveryMarkerStore markers(prefs);
    co_return co_await markers.takeLeftover();
  } catch (...) {
    co_return false;
  }
}

}  // namespace vusk::shell
