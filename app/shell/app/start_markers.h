#pragma once

// The two start-up markers that steer the first automatic connect: the one the installer
// leaves when the app was connected before an update, and the one a wake recovery leaves while
// it runs. Each is removed when read, so it steers exactly one start.

#include <QString>
#include <cstdint>

#include <qcoro/qcorotask.h>

namespace vusk {
class Clock;
class PreferencesStore;
}  // namespace vusk

namespace vusk::shell {

// A resume marker ages out after 6 h, the bound included (in microseconds).
inline constexpr std::int64_t kResumeMarkerMaxAgeUs = 21'600'000'000;

// True when `stored` is "{version}|{epoch ms}" with a non-empty version that differs from
// `runningVersion` (also non-empty) and an age, `nowUs` minus the stamp, within
// [0, kResumeMarkerMaxAgeUs]. Any parse failure or a stamp outside the range of times is false.
bool parseResumeMarker(const QString& stored, const QString& runningVersion, std::int64_t nowUs);

// Removes the update's resume marker when present and answers parseResumeMarker of it against
// the clock's now; false when absent and on any error.
QCoro::Task<bool> readResumeAfterUpdate(PreferencesStore& prefs, Clock& clock,
                                        QString runningVersion);

// Whether a wake recovery was cut off by the end of the last run (its marker is removed);
// false on any error.
QCoro::Task<bool> readWakeRecoveryLeftover(PreferencesStore& prefs);

}  // namespace vusk::shell
