#pragma once

// Subscription profiles, the user's rule override and scripts, and two list readers of
// single-key settings.

#include <optional>
#include <string>
#include <vector>

#include "models/enums.h"
#include "models/record.h"

namespace vusk {

// One user rule: an id and one rule line in the core's syntax.
struct Rule {
  std::string id;
  std::string value;
  static constexpr std::string_view kName = "Rule";
  static constexpr auto fields() {
    return std::tuple{field("id", &Rule::id, kRequired), field("value", &Rule::value, kRequired)};
  }
};

// A fresh id for a rule made from a configuration's rule line.
std::string newRuleId();

struct Script {
  std::string id;
  std::string label;
  std::string content;
  static constexpr std::string_view kName = "Script";
  static constexpr auto fields() {
    return std::tuple{field("id", &Script::id, kRequired),
                      field("label", &Script::label, kRequired),
                      field("content", &Script::content, kRequired)};
  }
};

struct ScriptProps {
  std::optional<std::string> currentId;
  std::vector<Script> scripts;
  // The script in force: the first whose id is currentId.
  const Script* currentScript() const;
  static constexpr std::string_view kName = "ScriptProps";
  static constexpr auto fields() {
    return std::tuple{field("currentId", &ScriptProps::currentId),
                      field("scripts", &ScriptProps::scripts)};
  }
};

// A profile's usage figures (from the subscription's "subscription-userinfo" header). The panel's
// subscription record of the same name is panel::SubscriptionInfo.
struct SubscriptionInfo {
  std::int64_t upload = 0;
  std::int64_t download = 0;
  std::int64_t total = 0;
  std::int64_t expire = 0;  // epoch seconds
  static constexpr std::string_view kName = "SubscriptionInfo";
  static constexpr auto fields() {
    return std::tuple{
        field("upload", &SubscriptionInfo::upload), field("download", &SubscriptionInfo::download),
        field("total", &SubscriptionInfo::total), field("expire", &SubscriptionInfo::expire)};
  }
};

struct OverrideRule {
  OverrideRuleType type = OverrideRuleType::added;
  std::vector<Rule> overrideRules;
  std::vector<Rule> addedRules;
  static constexpr std::string_view kName = "OverrideRule";
  static constexpr auto fields() {
    return std::tuple{field("type", &OverrideRule::type),
                      field("overrideRules", &OverrideRule::overrideRules),
                      field("addedRules", &OverrideRule::addedRules)};
  }
};

struct OverrideData {
  bool enable = false;
  OverrideRule rule;
  // The rules in force: none when disabled, else the list the type selects.
  const std::vector<Rule>& rulesInForce() const;
  static constexpr std::string_view kName = "OverrideData";
  static constexpr auto fields() {
    return std::tuple{field("enable", &OverrideData::enable), field("rule", &OverrideData::rule)};
  }
};

inline constexpr Duration kDefaultAutoUpdateDuration = std::chrono::hours(6);

struct Profile {
  std::string id;
  std::optional<std::string> label;
  std::optional<std::string> currentGroupName;
  std::string url;  // protected at rest; masked in the text form
  std::optional<Timestamp> lastUpdateDate;
  Duration autoUpdateDuration{0};
  std::optional<SubscriptionInfo> subscriptionInfo;
  bool autoUpdate = true;
  TextMap<std::string> selectedMap;
  std::set<std::string> unfoldSet;
  OverrideData overrideData;
  bool isUpdating = false;  // run time only

  static constexpr std::string_view kName = "Profile";
  static constexpr auto fields() {
    return std::tuple{
        field("id", &Profile::id, kRequired),
        field("label", &Profile::label),
        field("currentGroupName", &Profile::currentGroupName),
        fieldWith("url", "url", &Profile::url, ProtectedText{.lenient = true}, kMaskUrl),
        field("lastUpdateDate", &Profile::lastUpdateDate),
        field("autoUpdateDuration", &Profile::autoUpdateDuration, kRequired),
        field("subscriptionInfo", &Profile::subscriptionInfo),
        field("autoUpdate", &Profile::autoUpdate),
        field("selectedMap", &Profile::selectedMap),
        field("unfoldSet", &Profile::unfoldSet),
        field("overrideData", &Profile::overrideData),
        field("isUpdating", &Profile::isUpdating, kNoJson)};
  }
};

// A local profile as a session end leaves it: the same id, label, group, url, update settings,
// unfolded groups and override data; no node choices, no update time, no usage figures and not
// updating, so nothing of the signed-out account's use of it stays.
Profile resetProfileForLogout(const Profile& profile);

// The fake-IP exclusion list, cleaned: entries normalised, invalid and repeated ones dropped,
// at most 200 kept.
inline constexpr std::size_t kMaxFakeIpExcludeEntries = 200;
std::vector<std::string> cleanDomainList(const std::vector<std::string>& entries);
std::optional<std::string> normalizeDomainEntry(std::string_view entry);
// The core's domain-pattern check: labels non-empty, "+" and "*" only as whole labels, "+" only
// first and followed by a domain.
bool isValidDomainPattern(std::string_view pattern);

// The node-sorting region groups: {"regions": [[alias, ...], ...]} with 1-100 groups of 1-50
// texts of 1-50 characters each; none when any rule is broken.
std::optional<std::vector<std::vector<std::string>>> parseRegionGroups(const Json& value);

}  // namespace vusk
