/*
 * Removes malformed domain patterns from the parsed configuration in place and counts them. The
 * entry point at the end visits the DNS and sniffer blocks, skips whatever is missing or not a
 * map, and hands each place to one of two removers, one for lists and one for comma-joined map
 * keys. Both ask the same label-by-label check, where a returned text means failure, and both pass
 * over rule-data references. The log gets the place with a reason or a number, not the pattern
 * itself.
 */
#include "core_config/domain_patterns.h"

#include <vector>

namespace vusk {

using namespace cfg;

std::optional<std::string> checkDomainPattern(std::string_view text) {
  if (text.empty()) return "空";
  if (text.back() == '.') return "结尾多了一个点";
  if (trimView(text) != text) return "首尾有空白";
  const auto labels = split(lower(text), '.');
  if (labels.size() == 1 && labels[0].empty()) return "空";
  // Starts at the second label because an empty first one is the ".example.com" form. "a..b"
  // splits into "a", "", "b" and is reported as segment 2.
  for (std::size_t i = 1; i < labels.size(); ++i)
    if (labels[i].empty()) return "第 " + std::to_string(i + 1) + " 段是空的";
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto& l = labels[i];
    if (l.find('+') != std::string::npos) {
      if (l != "+") return "\"+\" 必须独占一段";
      if (i != 0) return "\"+\" 只能在最前面";
      if (labels.size() == 1) return "\"+\" 后面要有域名";
    }
    if (l.find('*') != std::string::npos && l != "*") return "\"*\" 必须独占一段";
  }
  return std::nullopt;
}

bool isRuleReference(std::string_view text) {
  const std::string l = lower(text);
  return l.starts_with("geosite:") || l.starts_with("rule-set:");
}

int dropBadDomainEntries(ConfigValue& parent, std::string_view key, std::string_view label,
                         const LineLog& log) {
  ConfigValue* list = get(parent, key);
  if (!isList(list)) return 0;
  ConfigValue kept = ConfigValue::array();
  int failed = 0;
  for (const auto& e : *list) {
    if (e.is_string() && !isRuleReference(e.get_ref<const std::string&>())) {
      if (const auto error = checkDomainPattern(e.get_ref<const std::string&>())) {
        ++failed;
        if (log)
          log("[domain_pattern] " + std::string(label) + " 里有一条内核不认的域名写法(" + *error +
              "),已跳过");
        continue;
      }
    }
    kept.push_back(e);
  }
  // The list is written back only after a removal; otherwise it stays untouched.
  if (failed > 0) *list = std::move(kept);
  return failed;
}

int dropBadPolicyDomains(ConfigValue& parent, std::string_view key, std::string_view label,
                         const LineLog& log) {
  ConfigValue* policy = get(parent, key);
  if (!isMap(policy)) return 0;
  // The keys are copied first, since the loop erases and inserts entries, which would upset an
  // iterator over the same map.
  std::vector<std::string> keys;
  for (auto it = policy->begin(); it != policy->end(); ++it) keys.push_back(it.key());
  int removed = 0;
  for (const auto& k : keys) {
    if (isRuleReference(k)) continue;
    const auto parts = split(k, ',');
    std::vector<std::string> good;
    for (const auto& p : parts)
      if (!checkDomainPattern(p)) good.push_back(p);
    const auto n = static_cast<int>(parts.size() - good.size());
    if (n == 0) continue;
    removed += n;
    if (log)
      log("[domain_pattern] " + std::string(label) + " 里有 " + std::to_string(n) +
          " 个内核不认的域名写法,已跳过");
    // The value is moved out before its key is erased. With "a.com,b..c,d.com" it goes back under
    // "a.com,d.com"; when no pattern is left, the whole entry goes.
    ConfigValue value = std::move((*policy)[k]);
    policy->erase(k);
    if (!good.empty()) (*policy)[join(good, ",")] = std::move(value);
  }
  return removed;
}

int checkDomainPatterns(ConfigValue& config, const LineLog& log) {
  int total = 0;
  if (ConfigValue* dns = get(config, "dns"); isMap(dns)) {
    const ConfigValue* mode = get(*dns, "fake-ip-filter-mode");
    if (!(mode && lower(textForm(*mode)) == "rule"))
      total += dropBadDomainEntries(*dns, "fake-ip-filter", "dns.fake-ip-filter", log);
    if (ConfigValue* ff = get(*dns, "fallback-filter"); isMap(ff))
      total += dropBadDomainEntries(*ff, "domain", "dns.fallback-filter.domain", log);
    total += dropBadPolicyDomains(*dns, "nameserver-policy", "dns.nameserver-policy", log);
    total += dropBadPolicyDomains(*dns, "proxy-server-nameserver-policy",
                                  "dns.proxy-server-nameserver-policy", log);
  }
  if (ConfigValue* sniffer = get(config, "sniffer"); isMap(sniffer)) {
    total += dropBadDomainEntries(*sniffer, "force-domain", "sniffer.force-domain", log);
    total += dropBadDomainEntries(*sniffer, "skip-domain", "sniffer.skip-domain", log);
  }
  return total;
}

}  // namespace vusk
