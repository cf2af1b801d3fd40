/*
 * Holds the logic behind the profile records: picking the script and rules in force, stripping a
 * profile at logout and checking two settings lists. Domain entries go from cleanDomainList to
 * normalizeDomainEntry, which reduces each text to a host pattern and asks isValidDomainPattern
 * last. The two lists treat bad input differently: a bad domain is dropped alone, while one bad
 * alias rejects the whole region value.
 */
#include "models/profile.h"

#include "models/rule_line.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace vusk {

// The one identifier generator of rules, also behind the editor's new rules.
std::string newRuleId() { return newUuidV4(); }

// The pointer leads into scripts, so it must not be kept across a change to that vector. Null
// covers both no currentId and an id that no script has.
const Script* ScriptProps::currentScript() const {
  if (!currentId) return nullptr;
  for (const auto& s : scripts)
    if (s.id == *currentId) return &s;
  return nullptr;
}

const std::vector<Rule>& OverrideData::rulesInForce() const {
  // Static so that a reference can be returned while disabled; a local vector would leave it
  // dangling. The other results refer to this object's own lists and live no longer than it does.
  static const std::vector<Rule> kNone;
  if (!enable) return kNone;
  return rule.type == OverrideRuleType::override ? rule.overrideRules : rule.addedRules;
}

Profile resetProfileForLogout(const Profile& profile) {
  // Starts from a fresh Profile and copies what is kept, so a member added later is reset at
  // logout until it is named here.
  Profile next;
  next.id = profile.id;
  next.label = profile.label;
  next.currentGroupName = profile.currentGroupName;
  next.url = profile.url;
  next.autoUpdateDuration = profile.autoUpdateDuration;
  next.autoUpdate = profile.autoUpdate;
  next.unfoldSet = profile.unfoldSet;
  next.overrideData = profile.overrideData;
  return next;
}

namespace {

// Lower case is enough because normalizeDomainEntry lowers the text first. The plus sign is left
// out, so it is accepted only as part of the "+." prefix.
bool isLabelChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '*' || c == '-';
}

std::vector<std::string_view> splitDots(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // Runs one step past the end so that the last piece is pushed too: "a..b" gives "a", "" and "b",
  // and an empty text gives one empty piece. Callers rely on those empty pieces to refuse doubled
  // dots. The pieces are views into the caller's text.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '.') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

}  // namespace

bool isValidDomainPattern(std::string_view pattern) {
  if (pattern.empty()) return false;
  std::string_view body = pattern;
  if (body.starts_with('.')) body.remove_prefix(1);  // a leading dot means "and subdomains"
  const auto labels = splitDots(body);
  // For example "+.example.com" and "*.com" pass, "a.+.com" fails because the plus is not first,
  // "+" alone has no domain after it, and "a*.com" mixes the star with other characters.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto l = labels[i];
    if (l.empty()) return false;
    if (l.find('+') != std::string_view::npos) {
      if (l != "+" || i != 0 || labels.size() < 2) return false;
    }
    if (l.find('*') != std::string_view::npos && l != "*") return false;
  }
  return true;
}

std::optional<std::string> normalizeDomainEntry(std::string_view entry) {
  // 1. trim, lower-case
  while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.front())))
    entry.remove_prefix(1);
  while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.back())))
    entry.remove_suffix(1);
  std::string s(entry);
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (s.empty()) return std::nullopt;
  // 2. leading scheme
  if (const auto pos = s.find("://");
      pos != std::string::npos && pos > 0 && std::isalpha(static_cast<unsigned char>(s[0]))) {
    bool scheme = true;
    for (std::size_t i = 1; i < pos; ++i) {
      const char c = s[i];
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '.' || c == '-')) {
        scheme = false;
        break;
      }
    }
    if (scheme) s.erase(0, pos + 3);
  }
  // 3. cut at the first "/"
  if (const auto slash = s.find('/'); slash != std::string::npos) s.resize(slash);
  // 4. a port must be an integer
  if (const auto colon = s.find(':'); colon != std::string::npos) {
    // Everything after the first colon must be digits, so an IPv6 address such as "::1" is refused
    // as well.
    const std::string port = s.substr(colon + 1);
    if (port.empty() ||
        !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
      return std::nullopt;
    s.resize(colon);
  }
  // 5. one trailing dot
  if (!s.empty() && s.back() == '.') s.pop_back();
  // 6. length
  if (s.empty() || s.size() > 253) return std::nullopt;
  // 7. optional prefix, then labels joined by single dots
  std::string_view rest = s;
  // The prefix is set aside only for the tests; s keeps it and is what gets returned. From here on
  // s must not change, as rest and the labels are views into it.
  bool prefixed = false;
  if (rest.starts_with("+.") || rest.starts_with("*.")) {
    rest.remove_prefix(2);
    prefixed = true;
  } else if (rest.starts_with('.')) {
    rest.remove_prefix(1);
    prefixed = true;
  }
  const auto labels = splitDots(rest);
  for (const auto l : labels) {
    if (l.empty()) return std::nullopt;
    if (!std::all_of(l.begin(), l.end(), isLabelChar)) return std::nullopt;
  }
  // 8. tests on the rest without the prefix
  for (const auto l : labels)
    if (l == "*") return std::nullopt;
  // A prefixed entry needs at least two labels after the prefix, so "+.com" is refused while
  // "+.example.com" passes.
  if (prefixed && rest.find('.') == std::string_view::npos) return std::nullopt;
  if (std::all_of(rest.begin(), rest.end(),
                  [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
    return std::nullopt;
  // 9. the core's pattern check on the whole text
  if (!isValidDomainPattern(s)) return std::nullopt;
  return s;
}

std::vector<std::string> cleanDomainList(const std::vector<std::string>& entries) {
  std::vector<std::string> kept;
  for (const auto& e : entries) {
    auto n = normalizeDomainEntry(e);
    // Compared after normalising, so "Example.com" and "example.com/" count as one entry, kept at
    // the place of the first.
    if (n && std::find(kept.begin(), kept.end(), *n) == kept.end()) kept.push_back(std::move(*n));
    // Counts what was kept, so dropped entries do not use up the limit.
    if (kept.size() >= kMaxFakeIpExcludeEntries) break;
  }
  return kept;
}

std::optional<std::vector<std::vector<std::string>>> parseRegionGroups(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find("regions");
  if (it == value.end() || !it->is_array() || it->empty() || it->size() > 100) return std::nullopt;
  std::vector<std::vector<std::string>> out;
  for (const auto& group : *it) {
    if (!group.is_array() || group.empty() || group.size() > 50) return std::nullopt;
    std::vector<std::string> aliases;
    for (const auto& alias : group) {
      if (!alias.is_string()) return std::nullopt;
      const auto& text = alias.get_ref<const std::string&>();
      // Length in characters, not bytes: aliases are often CJK names or flags.
      const auto chars = QString::fromStdString(text).size();
      // The size is in UTF-16 units: a name of two common CJK characters gives 2 where its UTF-8
      // text has 6 bytes, and a flag emoji made of two regional letters gives 4.
      if (chars < 1 || chars > 50) return std::nullopt;
      aliases.push_back(text);
    }
    out.push_back(std::move(aliases));
  }
  return out;
}

}  // namespace vusk
