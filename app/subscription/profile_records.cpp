/*
 * Edits the profile list and the current profile id, and builds new profiles and progress records.
 * The list functions work on values and hand back a new list; only upsertProfile and
 * setCurrentProfileId write to the settings, through updateAppConfig. Both build the next config
 * from the one their callback receives, so they change nothing but their own field. Labels are
 * made unique on the way into the list, where a profile without a label is compared by its id.
 */
#include "subscription/profile_records.h"

#include <QRandomGenerator>
#include <regex>

#include "state/app_holders.h"

namespace vusk {

ImportProgress importProgressCopyWith(const ImportProgress& p, ImportStatus status,
                                      std::optional<QString> message, std::optional<QString> url,
                                      std::optional<ImportResult> result,
                                      std::optional<bool> isImporting,
                                      std::optional<QDateTime> finishedAt) {
  // An absent argument means "keep", so nothing but the status can be reset here: an old message
  // or result stays until another one replaces it.
  ImportProgress out = p;
  out.status = status;
  if (message) out.message = std::move(message);
  if (url) out.url = std::move(url);
  if (result) out.result = std::move(result);
  if (isImporting) out.isImporting = *isImporting;
  if (finishedAt) out.finishedAt = std::move(finishedAt);
  return out;
}

QString importStatusText(ImportStatus status) {
  // The enumeration's text form already names its type.
  return QString::fromUtf8(std::string(toString(status)));
}

std::string nextDuplicateLabel(const std::string& label) {
  static const std::regex re(R"(\((\d+)\)$)");
  std::smatch m;
  if (std::regex_search(label, m, re)) {
    const std::string digits = m[1].str();
    // Digits of any length: add one by hand so a long number never overflows.
    std::string n = digits;
    // Carries from the right: "Work(199)" turns both nines to 0, raises the 1 and gives
    // "Work(200)". "Work(99)" runs out of digits, i ends at -1, and a 1 goes in front:
    // "Work(100)".
    int i = int(n.size()) - 1;
    while (i >= 0 && n[size_t(i)] == '9') n[size_t(i--)] = '0';
    if (i < 0)
      n.insert(n.begin(), '1');
    else
      ++n[size_t(i)];
    return label.substr(0, size_t(m.position(0))) + "(" + n + ")";
  }
  return label + "(1)";
}

std::optional<std::string> uniqueProfileLabel(const std::vector<Profile>& profiles,
                                              const std::optional<std::string>& label,
                                              const std::string& id) {
  std::optional<std::string> current = label;
  // Ends because each round raises the number while the list is finite. With "Work" and "Work(1)"
  // held by other profiles, "Work" comes out as "Work(2)".
  for (;;) {
    const std::string candidate = current ? *current : id;
    bool taken = false;
    for (const Profile& p : profiles)
      if (p.id != id && p.label && *p.label == candidate) taken = true;
    if (!taken) return current;
    current = nextDuplicateLabel(candidate);
  }
}

std::vector<Profile> upsertProfileInList(std::vector<Profile> profiles, Profile profile) {
  profile.label = uniqueProfileLabel(profiles, profile.label, profile.id);
  for (Profile& p : profiles) {
    if (p.id == profile.id) {
      p = std::move(profile);
      return profiles;
    }
  }
  profiles.push_back(std::move(profile));
  return profiles;
}

// The pointer leads into the caller's list and holds only until that list changes or goes away.
const Profile* findProfileById(const std::vector<Profile>& profiles, const std::string& id) {
  for (const Profile& p : profiles)
    if (p.id == id) return &p;
  return nullptr;
}

std::optional<Profile> currentProfile(const Config& config) {
  if (!config.currentProfileId) return std::nullopt;
  // An id whose profile has left the list counts as no current profile.
  if (const Profile* p = findProfileById(config.profiles, *config.currentProfileId)) return *p;
  return std::nullopt;
}

std::string newProfileId(Clock& clock) {
  // The clock counts milliseconds, so the last three digits of the time part are 0; the letters
  // keep ids of the same millisecond apart.
  std::string out = std::to_string(clock.nowMs() * 1000);
  for (int i = 0; i < 8; ++i) out.push_back(char('a' + QRandomGenerator::system()->bounded(26)));
  return out;
}

Profile newProfileForUrl(const std::string& url, Clock& clock) {
  Profile p;
  // A unique id: two profiles made in the same millisecond (an app-link add and an import)
  // must not overwrite each other.
  p.id = newProfileId(clock);
  p.url = url;
  p.autoUpdateDuration = kDefaultAutoUpdateDuration;
  p.autoUpdate = true;
  return p;
}

void upsertProfile(state::Container& c, const Profile& profile) {
  updateAppConfig(c, [&](const Config& current) {
    Config next = current;
    next.profiles = upsertProfileInList(current.profiles, profile);
    return next;
  });
}

void setCurrentProfileId(state::Container& c, const std::optional<std::string>& id) {
  updateAppConfig(c, [&](const Config& current) {
    Config next = current;
    next.currentProfileId = id;
    return next;
  });
}

}  // namespace vusk
