/*
 * Recognises, adds and removes rules that reject UDP port 443, and generates process rules that go
 * in front of the existing list. The QUIC tests work on the text from quicNormalForm, so their
 * patterns contain no spaces or lower-case letters. Position decides: a block counts as leading
 * only if no earlier rule could take QUIC traffic first. applyQuicBlock changes the configuration
 * and returns its state, and effectiveQuicState then adjusts such a state for the user's own
 * rules. The builders leave out names and hosts that would break the rule syntax.
 */
#include "core_config/rule_rewrites.h"

#include <algorithm>
#include <regex>
#include <set>

#include "core_config/uri_text.h"

namespace vusk {

using namespace cfg;

namespace {

const std::regex& blockShape() {
  // The captured group keeps the parentheses of the conditions:
  // "AND,((NETWORK,UDP),(DST-PORT,443)),REJECT" yields "(NETWORK,UDP),(DST-PORT,443)", the form
  // that splitTopLevelGroups expects.
  static const std::regex re(R"(^AND,\((\(.*\))\),REJECT(?:-DROP)?(?:,.*)?$)");
  return re;
}
const std::regex& rejectTail() {
  static const std::regex re(R"(,REJECT(?:-DROP)?(?:,[A-Z\-]+)?$)");
  return re;
}
const std::regex& port443Alone() {
  // The lookahead turns away longer numbers, lists and ranges that begin with 443, such as "4433",
  // "443/80" and "443-500".
  static const std::regex re(R"(DST-PORT,443(?![0-9/\-]))");
  return re;
}
const std::regex& portLists() {
  static const std::regex re(R"(DST-PORT,([0-9/\-]+))");
  return re;
}

bool matchesRejectTail(const std::string& n) {
  // Cheap test first: the tail pattern needs ",REJECT" somewhere.
  return n.find(",REJECT") != std::string::npos && std::regex_search(n, rejectTail());
}

// Accepts the conditions in any order but tolerates no others, because each extra AND condition
// narrows the rule and lets some QUIC traffic through. The exception for LAN addresses is the one
// narrowing allowed.
bool isQuicBlockNormal(const std::string& n) {
  if (!n.starts_with("AND,((")) return false;
  std::smatch m;
  if (!std::regex_match(n, m, blockShape())) return false;
  const auto items = splitTopLevelGroups(m[1].str());
  if (!items) return false;
  int udp = 0;
  int port = 0;
  int lan = 0;
  for (const auto& item : *items) {
    if (item == "(NETWORK,UDP)")
      ++udp;
    else if (item == "(DST-PORT,443)")
      ++port;
    else if (item == "(NOT,((GEOIP,LAN,NO-RESOLVE)))" || item == "(NOT,((GEOIP,LAN)))")
      ++lan;
    else
      return false;
  }
  return udp == 1 && port == 1 && lan <= 1;
}

// Covers rejects that hit only part of the QUIC traffic.
// "AND,((NETWORK,UDP),(DST-PORT,443),(DOMAIN,A.COM)),REJECT" fails the full test because of its
// domain, then passes all the searches here.
bool isPartialNormal(const std::string& n) {
  if (isQuicBlockNormal(n)) return false;
  return n.find("NETWORK,UDP") != std::string::npos &&
         n.find("DST-PORT,443") != std::string::npos && std::regex_search(n, port443Alone()) &&
         matchesRejectTail(n);
}

// Builds a separate list, because old usually points into the configuration whose "rules" the
// caller is about to replace. An old value that is null or not a list adds nothing.
ConfigValue prepended(const std::vector<std::string>& head, const ConfigValue* old) {
  ConfigValue out = ConfigValue::array();
  for (const auto& r : head) out.push_back(r);
  if (isList(old))
    for (const auto& r : *old) out.push_back(r);
  return out;
}

bool isIpv4Shape(std::string_view h) {
  // ^\d{1,3}(\.\d{1,3}){3}$
  const auto parts = split(h, '.');
  if (parts.size() != 4) return false;
  for (const auto& p : parts)
    if (p.empty() || p.size() > 3 || p.find_first_not_of("0123456789") != std::string::npos)
      return false;
  return true;
}

// Upper-case letters fail, as do empty labels, so "a..b" is refused.
bool isDomainForRule(std::string_view h) {
  // ^[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?(\.[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?)*$
  for (const auto& label : split(h, '.')) {
    if (label.empty() || label.size() > 63) return false;
    auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (!alnum(label.front()) || !alnum(label.back())) return false;
    for (char c : label)
      if (!alnum(c) && c != '-') return false;
  }
  return true;
}

}  // namespace

// Removes spaces but no other blanks, and raises ASCII letters only, so bytes of other scripts
// stay as they are.
std::string quicNormalForm(std::string_view rule) {
  std::string out;
  out.reserve(rule.size());
  for (char c : rule)
    if (c != ' ') out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

std::optional<std::vector<std::string>> splitTopLevelGroups(std::string_view text) {
  std::vector<std::string> items;
  int depth = 0;
  std::optional<std::size_t> start;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      if (depth == 0) {
        // A text such as "(A),(B,(C))" gives "(A)" and "(B,(C))", each with its own parentheses.
        if (start) return std::nullopt;
        start = i;
      }
      ++depth;
    } else if (c == ')') {
      if (depth == 0) return std::nullopt;
      if (depth == 1) {
        items.emplace_back(text.substr(*start, i - *start + 1));
        start.reset();
        depth = 0;
        if (i + 1 < text.size()) {
          if (text[i + 1] != ',') return std::nullopt;
          // Steps over the separating comma, which would otherwise count as text outside a group
          // and make the whole split fail.
          ++i;
        }
      } else {
        --depth;
      }
    } else if (depth == 0) {
      return std::nullopt;
    }
  }
  if (depth != 0) return std::nullopt;
  return items;
}

bool isQuicBlockRule(std::string_view rule) { return isQuicBlockNormal(quicNormalForm(rule)); }

// Expects normalised text and answers true when in doubt, so a caller does not mistake a possible
// carrier for a harmless rule. It ignores the target, so rejecting rules can give true as well.
bool mayCarryQuic(std::string_view normalText) {
  const std::string n(normalText);
  // NOT and OR can turn a condition around or make it optional, so the simple searches below would
  // prove nothing.
  if (n.find("NOT,") != std::string::npos || n.find("OR,") != std::string::npos) return true;
  if (n.find("NETWORK,TCP") != std::string::npos) return false;
  if (n.find("DST-PORT,") == std::string::npos) return true;
  for (auto it = std::sregex_iterator(n.begin(), n.end(), portLists());
       it != std::sregex_iterator(); ++it) {
    const std::string p = (*it)[1].str();
    // A range counts as a possible hit without comparing its bounds. A plain list is searched
    // exactly: "80/443" can carry QUIC, "80/8080" cannot.
    if (p.find('-') != std::string::npos) return true;
    const auto parts = split(p, '/');
    if (std::find(parts.begin(), parts.end(), "443") == parts.end()) return false;
  }
  return true;
}

bool isQuicCarrier(std::string_view rule) {
  const std::string n = quicNormalForm(rule);
  // A rejected connection carries nothing, so the target is tested before the conditions.
  if (matchesRejectTail(n)) return false;
  return mayCarryQuic(n);
}

bool isPartialQuicReject(std::string_view rule) { return isPartialNormal(quicNormalForm(rule)); }

bool hasPartialQuicReject(const ConfigValue& config) {
  const ConfigValue* rules = get(config, "rules");
  if (!isList(rules)) return false;
  for (const auto& r : *rules)
    if (r.is_string() && isPartialQuicReject(r.get_ref<const std::string&>())) return true;
  return false;
}

bool hasLeadingQuicBlock(const ConfigValue* rules) {
  if (!isList(rules)) return false;
  for (const auto& r : *rules) {
    if (!r.is_string()) continue;
    const std::string n = quicNormalForm(r.get_ref<const std::string&>());
    if (isQuicBlockNormal(n)) return true;
    // The scan ends at the first rule that could take QUIC traffic: with "DOMAIN,a.com,DIRECT"
    // ahead of a block, a.com would escape it. Rules limited to TCP or to other ports are passed
    // over.
    if (n.starts_with("MATCH,") || mayCarryQuic(n)) return false;
  }
  return false;
}

bool prependQuicBlockRule(ConfigValue& config) {
  const ConfigValue* rules = get(config, "rules");
  // False means that nothing was changed, either because there is no list or because a block
  // already leads it.
  if (!isList(rules) || hasLeadingQuicBlock(rules)) return false;
  config["rules"] = prepended({std::string(kQuicBlockRule)}, rules);
  return true;
}

int removeQuicBlockRules(ConfigValue& config) {
  ConfigValue* rules = get(config, "rules");
  if (!isList(rules)) return 0;
  ConfigValue kept = ConfigValue::array();
  int n = 0;
  for (const auto& r : *rules) {
    if (r.is_string() && isQuicBlockRule(r.get_ref<const std::string&>())) {
      ++n;
      continue;
    }
    kept.push_back(r);
  }
  // Written back only after a removal. Entries that are not strings, and partial rejects, are
  // kept.
  if (n > 0) *rules = std::move(kept);
  return n;
}

QuicEffective applyQuicBlock(ConfigValue& config, QuicBlockMode mode, const LineLog& log) {
  switch (mode) {
    case QuicBlockMode::block:
      // Asked before inserting, since afterwards the client's own rule would lead the list and the
      // profile's could not be told apart from it.
      if (hasLeadingQuicBlock(get(config, "rules"))) return QuicEffective::blockedByProfile;
      if (prependQuicBlockRule(config)) {
        if (log) log("[rules] 已前置: 屏蔽 QUIC(UDP 443),应用退回 TCP");
        return QuicEffective::blockedByClient;
      }
      // Reached when "rules" is not a list, as a leading block was already ruled out above.
      return QuicEffective::notBlocked;
    case QuicBlockMode::allow: {
      const int n = removeQuicBlockRules(config);
      if (n > 0 && log)
        log("[rules] 屏蔽 QUIC 设为不屏蔽:摘掉订阅里 " + std::to_string(n) +
            " 条无条件拦 UDP 443 的规则");
      // Judged after the removal, which leaves partial rejects in place, so the profile can still
      // block some QUIC traffic in this mode.
      return hasPartialQuicReject(config) ? QuicEffective::partlyByProfile
                                          : QuicEffective::notBlocked;
    }
    case QuicBlockMode::followProfile:
      if (hasLeadingQuicBlock(get(config, "rules"))) return QuicEffective::blockedByProfile;
      return hasPartialQuicReject(config) ? QuicEffective::partlyByProfile
                                          : QuicEffective::notBlocked;
  }
  return QuicEffective::notBlocked;
}

void writeQuicBlockFlag(ConfigValue& config, QuicBlockMode mode) {
  ConfigValue e = ConfigValue::object();
  if (const ConfigValue* old = get(config, "experimental"); isMap(old))
    for (auto it = old->begin(); it != old->end(); ++it) e[it.key()] = it.value();
  // Written after the copy, so it replaces an older value of the same key while the other entries
  // survive. The flag follows the chosen mode, not the resulting state.
  e[std::string(kQuicBlockFlagKey)] = mode == QuicBlockMode::block;
  config["experimental"] = std::move(e);
}

QuicEffective effectiveQuicState(QuicEffective state, const std::vector<std::string>& userRules) {
  // One full block among the user's rules settles the answer, whatever its position and whatever
  // the state was.
  if (std::any_of(userRules.begin(), userRules.end(),
                  [](const std::string& r) { return isQuicBlockRule(r); }))
    return QuicEffective::blockedByUserRule;
  // With a block in the configuration, a user rule that may carry QUIC opens an exception:
  // blockedByClient with "DOMAIN,a.com,DIRECT" gives blockedExceptUserRules.
  if (state == QuicEffective::blockedByClient || state == QuicEffective::blockedByProfile)
    return std::any_of(userRules.begin(), userRules.end(),
                       [](const std::string& r) { return isQuicCarrier(r); })
               ? QuicEffective::blockedExceptUserRules
               : state;
  if (state == QuicEffective::notBlocked)
    return std::any_of(userRules.begin(), userRules.end(),
                       [](const std::string& r) { return isPartialQuicReject(r); })
               ? QuicEffective::partlyByProfile
               : QuicEffective::notBlocked;
  return state;
}

std::vector<std::string> buildAppRoutingRules(const TextMap<std::string>& routes,
                                              const NameSet& targets,
                                              const RouteDropReport& onDrop) {
  std::vector<std::string> processes;
  for (const auto& [process, target] : routes)
    if (!process.empty() && process.find(',') == std::string::npos && trim(process) == process)
      processes.push_back(process);
  // Makes the output order depend on the names and not on the map's iteration order.
  std::sort(processes.begin(), processes.end());
  std::vector<std::string> out;
  for (const auto& process : processes) {
    const std::string& target = routes.at(process);
    if (target.empty() || target.find(',') != std::string::npos || trim(target) != target) continue;
    if (targets.find(target) == targets.end()) {
      // Only a well-formed target that is missing from the configuration is reported; malformed
      // ones were skipped silently just before.
      if (onDrop) onDrop(process, target);
      continue;
    }
    out.push_back("PROCESS-NAME," + process + "," + target);
  }
  return out;
}

void prependAppRoutingRules(ConfigValue& config, const TextMap<std::string>& routes,
                            const LineLog& log) {
  if (routes.empty()) return;
  const auto rules = buildAppRoutingRules(
      routes, validRuleTargets(config), [&](const std::string& process, const std::string& target) {
        if (log)
          log("[rules] 按应用分流: 丢掉 \"" + process + "\" —— 目标 \"" + target +
              "\" 在当前配置里不存在(换过订阅/组改名了?规则失效好过内核起不来)");
      });
  if (rules.empty()) return;
  config["rules"] = prepended(rules, get(config, "rules"));
  if (log) log("[rules] 按应用分流: 前置 " + std::to_string(rules.size()) + " 条");
}

bool isSafeRuleWord(std::string_view w) {
  // A comma or parenthesis inside a word would change the nesting of the AND rule it is placed in,
  // and a newline would break the line.
  return !w.empty() && trimView(w) == w && w.find_first_of(",()\n") == std::string_view::npos;
}

bool isValidIpv4Text(std::string_view h) {
  const auto parts = split(h, '.');
  if (parts.size() != 4) return false;
  for (const auto& p : parts) {
    if (p.empty() || p.size() > 3 || p.find_first_not_of("0123456789") != std::string::npos)
      return false;
    if (p.size() > 1 && p[0] == '0') return false;
    // The digit and length tests above keep std::stoi from throwing; it sees at most 999. A lone
    // "0" is valid, but "01" was refused for its leading zero.
    if (std::stoi(p) > 255) return false;
  }
  return true;
}

bool isValidIpv6Text(std::string_view h) {
  if (h.empty() || h.find_first_not_of("0123456789abcdef:") != std::string_view::npos) return false;
  const auto dbl = h.find("::");
  // Searching again from dbl + 1 also catches overlapping pairs, so ":::" is refused like
  // "1::2::3".
  if (dbl != std::string_view::npos && h.find("::", dbl + 1) != std::string_view::npos)
    return false;
  int parts = 0;
  for (const auto& p : split(h, ':')) {
    // The "::" produces empty parts, which are not counted: "2001:db8::1" has three groups.
    if (p.empty()) continue;
    if (p.size() > 4) return false;
    ++parts;
  }
  return parts <= 8;
}

std::vector<std::string> buildProcessDirectRules(const std::vector<std::string>& hosts,
                                                 const std::optional<std::string>& executableName) {
  std::vector<std::string> out;
  // Without a usable process name there are no rules at all, since the direct route is meant for
  // this one process.
  if (!executableName || !isSafeRuleWord(*executableName)) return out;
  std::set<std::string> taken;
  for (const auto& entry : hosts) {
    const auto uri = parseUri(trim(entry));
    const std::string h = uri ? uri->host : std::string();
    if (h.empty() || trim(h) != h || h.find_first_of(",()\n \t") != std::string::npos ||
        !taken.insert(h).second)
      continue;
    std::string match;
    if (isIpv4Shape(h)) {
      if (!isValidIpv4Text(h)) continue;
      match = "IP-CIDR," + h + "/32,no-resolve";
    } else if (h.find(':') != std::string::npos) {
      if (!isValidIpv6Text(h)) continue;
      match = "IP-CIDR6," + h + "/128,no-resolve";
    } else {
      if (h.size() > 253 || !isDomainForRule(h)) continue;
      match = "DOMAIN," + h;
    }
    out.push_back("AND,((PROCESS-NAME," + *executableName + "),(" + match + ")),DIRECT");
  }
  return out;
}

int prependProcessDirectRules(ConfigValue& config, const std::vector<std::string>& hosts,
                              const std::optional<std::string>& executableName) {
  const auto rules = buildProcessDirectRules(hosts, executableName);
  if (rules.empty()) return 0;
  config["rules"] = prepended(rules, get(config, "rules"));
  return static_cast<int>(rules.size());
}

// The pointer leads into scriptProps and holds only while its script list stays unchanged. It is
// null when no script is selected or the selected id is not in the list.
const Script* activeScript(const ScriptProps& scriptProps) {
  if (!scriptProps.currentId) return nullptr;
  for (const auto& s : scriptProps.scripts)
    if (s.id == *scriptProps.currentId) return &s;
  return nullptr;
}

// Returns a reference into the argument, so the caller must keep that object alive.
const std::vector<Rule>& activeOverrideRules(const OverrideRule& overrideRule) {
  return overrideRule.type == OverrideRuleType::override ? overrideRule.overrideRules
                                                         : overrideRule.addedRules;
}

std::vector<std::string> overrideRuleTexts(const OverrideData& overrideData) {
  std::vector<std::string> out;
  // Disabled overrides give an empty list, for which mergeOverrideRules does nothing.
  if (!overrideData.enable) return out;
  for (const auto& r : activeOverrideRules(overrideData.rule)) out.push_back(r.value);
  return out;
}

}  // namespace vusk
