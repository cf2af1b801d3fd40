#pragma once

// The operations on the profile list and the current profile id, and the records that carry a
// subscription import's progress and outcome. (Profile and its usage record SubscriptionInfo
// are data models; the panel's own subscription record is a different type.)

#include <QDateTime>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "models/config.h"
#include "models/enums.h"
#include "models/profile.h"

namespace vusk::state {
class Container;
}

namespace vusk {

struct ImportResult {
  bool success = false;
  std::optional<QString> message;
  bool operator==(const ImportResult&) const = default;
};
inline ImportResult importFailure(QString message) { return {false, std::move(message)}; }

struct ImportProgress {
  ImportStatus status = ImportStatus::idle;
  std::optional<QString> message;
  std::optional<QString> url;
  std::optional<ImportResult> result;
  bool isImporting = false;
  std::optional<QDateTime> finishedAt;
  bool operator==(const ImportProgress&) const = default;
};

// The status is always replaced; every other field only when a value is given.
ImportProgress importProgressCopyWith(const ImportProgress& p, ImportStatus status,
                                      std::optional<QString> message = std::nullopt,
                                      std::optional<QString> url = std::nullopt,
                                      std::optional<ImportResult> result = std::nullopt,
                                      std::optional<bool> isImporting = std::nullopt,
                                      std::optional<QDateTime> finishedAt = std::nullopt);
// "ImportStatus.<member>"
QString importStatusText(ImportStatus status);

// "Work" -> "Work(1)", "Work(9)" -> "Work(10)".
std::string nextDuplicateLabel(const std::string& label);
// The label unchanged when no other profile (different id) carries it (or, for none, the id);
// otherwise the next free duplicate label.
std::optional<std::string> uniqueProfileLabel(const std::vector<Profile>& profiles,
                                              const std::optional<std::string>& label,
                                              const std::string& id);
// The list with the profile stored under a unique label: replaced in place when its id is
// there, else appended.
std::vector<Profile> upsertProfileInList(std::vector<Profile> profiles, Profile profile);
const Profile* findProfileById(const std::vector<Profile>& profiles, const std::string& id);
std::optional<Profile> currentProfile(const Config& config);
// Microseconds since the epoch followed by 8 random letters a-z.
std::string newProfileId(Clock& clock);
// A profile for a subscription URL: a fresh newProfileId, 6-hour automatic updates.
Profile newProfileForUrl(const std::string& url, Clock& clock);

// Through the app's settings document (and so the profile holders).
void upsertProfile(state::Container& c, const Profile& profile);
void setCurrentProfileId(state::Container& c, const std::optional<std::string>& id);

}  // namespace vusk
