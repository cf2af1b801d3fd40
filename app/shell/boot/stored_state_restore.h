#pragma once

// Values the start-up takes back from the preference store before the first screen: the
// table of direct downloads that recently failed (the user's brand colour is the UI kit's).

#include <memory>
#include <nlohmann/json.hpp>

#include "foundation/clock.h"
#include "foundation/shared_preferences.h"

namespace vusk {
class DownloadBackoff;
}

namespace vusk::shell {

inline constexpr const char* kDirectDeadKey = "vusk_direct_dead_v1";
// A block restored at start lasts at most this long: the first step of the back-off, so an
// entry written just before a long pause does not keep a host blocked for half an hour.
inline constexpr Millis kRestoredBlockLimit{5 * 60 * 1000};

// The persisted table as the start-up reads it: for each member whose value is an object with
// an integer "until" after now, the block until then (at most now + 5 minutes) and the streak
// when it is an integer of at least 1, else 1. Anything else restores nothing; a time outside
// the representable range ends the restore (members already taken stay).
void restoreDownloadBackoff(const nlohmann::ordered_json& value, DownloadBackoff& backoff,
                            Clock& clock);

// The table's stored form: an empty table removes the key, another is stored as JSON text.
// Failures are ignored.
void persistDirectDeadMap(SharedPreferences& prefs, const nlohmann::ordered_json& table);

// Restores the stored table (a read or decoding failure skips that) and then, in every case,
// makes persistDirectDeadMap the table's change hook.
void loadDirectDeadMap(std::shared_ptr<SharedPreferences> prefs, DownloadBackoff& backoff,
                       Clock& clock);

}  // namespace vusk::shell
