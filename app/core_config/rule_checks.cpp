/*
 * Validates rule lines as text against names taken from the configuration, and puts the accepted
 * user lines in front of its "rules". mergeOverrideRules drives the path: it collects the allowed
 * targets, rule sets and sub-rules, then filterValidRules runs checkRuleLine on each line and
 * reports refusals. checkRuleLine treats logical rules, whose content is nested in parentheses,
 * apart from plain comma-separated ones, and hands payloads of both kinds to checkRulePayload. An
 * empty optional means accepted, while a value is the error text.
 */
#include "core_config/rule_checks.h"

#include <QRegularExpression>
#include <QString>

#include "core_config/ip_text.h"

namespace vusk {

using namespace cfg;

namespace {

std::string fieldAt(const std::vector<std::string>& fields, std::size_t i) {
  return i < fields.size() ? fields[i] : std::string();
}

std::string_view leftTrim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' ||
                        s.front() == '\r' || s.front() == '\f' || s.front() == '\v'))
    s.remove_prefix(1);
  return s;
}

// The lookup is exact and case-sensitive, so "direct" does not match the built-in "DIRECT".
std::optional<std::string> targetCheck(const std::string& target, const NameSet& targets) {
  if (targets.find(target) == targets.end()) return "目标 \"" + target + "\" 在当前配置里不存在";
  return std::nullopt;
}

// A missing or non-map section yields an empty set, so any rule that needs a name from it is
// refused.
NameSet keysOf(const ConfigValue* map) {
  NameSet out;
  if (isMap(map))
    for (auto it = map->begin(); it != map->end(); ++it) out.insert(it.key());
  return out;
}

}  // namespace

NameSet validRuleTargets(const ConfigValue& config) {
  NameSet out = {"DIRECT", "REJECT", "REJECT-DROP", "PASS", "GLOBAL", "COMPATIBLE"};
  for (std::string_view key : {"proxy-groups", "proxies"}) {
    const ConfigValue* list = get(config, key);
    if (!isList(list)) continue;
    for (const auto& e : *list)
      if (const ConfigValue* n = get(e, "name"); isNonEmptyText(n))
        out.insert(n->get<std::string>());
  }
  return out;
}

std::optional<std::string> ruleTarget(std::string_view rule) {
  auto fields = split(rule, ',');
  for (auto& f : fields) f = trim(f);
  if (fields.size() < 2) return std::nullopt;
  const std::string type = upper(fields[0]);
  if (type == "MATCH") return fields[1];
  // These payloads can contain commas themselves, so the target is taken from the end. For
  // "AND,((NETWORK,UDP),(DST-PORT,443)),REJECT" the third field would be a fragment of the
  // payload, while the last one is "REJECT".
  if (type == "SUB-RULE" || type == "NOT" || type == "OR" || type == "AND" ||
      type == "DOMAIN-REGEX" || type == "PROCESS-NAME-REGEX" || type == "PROCESS-PATH-REGEX")
    return fields.back();
  if (fields.size() < 3) return std::nullopt;
  return fields[2];
}

bool isPortList(std::string_view text) {
  int pieces = 0;
  std::string current;
  auto checkPiece = [&](std::string piece) {
    std::string_view p = trimView(piece);
    while (!p.empty() && (p.front() == '[' || p.front() == ' ' || p.front() == '\t'))
      p.remove_prefix(1);
    while (!p.empty() && (p.back() == ']' || p.back() == ' ' || p.back() == '\t'))
      p.remove_suffix(1);
    // An empty piece is tolerated but not counted, so "80," passes with one piece, while an empty
    // text reaches the end with none and fails.
    if (p.empty()) return true;
    ++pieces;
    const auto parts = split(p, '-');
    // One dash makes a range: "8000-8080" splits into two numbers, whereas "1-2-3" gives three
    // parts and is refused.
    if (parts.size() > 2) return false;
    for (const auto& part : parts) {
      const auto v = parseDecimal(trimView(part));
      if (!v || *v < 0) return false;
    }
    return true;
  };
  for (char c : text) {
    if (c == '/' || c == ',') {
      if (!checkPiece(current)) return false;
      current.clear();
    } else {
      current += c;
    }
  }
  // The last piece has no separator after it, so the loop leaves it unchecked.
  if (!checkPiece(current)) return false;
  return pieces > 0;
}

int countTopLevelGroups(std::string_view text) {
  int depth = 0;
  int count = 0;
  for (char c : text) {
    if (c == '(') {
      if (depth == 0) ++count;
      // Only an opening parenthesis at depth zero counts: "(A,(B)),(C)" gives 2, because the one
      // around B opens at depth one. A stray closing parenthesis at depth zero is ignored.
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    }
  }
  return count;
}

// The result serves to test whether a pattern compiles, not to match with, because the flags are
// lost: "(?i)ab" becomes "ab", "(?i:ab)" becomes "(?:ab)" and "(?'x'ab)" becomes "(?:ab)".
std::string regexForCheck(std::string_view pattern) {
  static const QRegularExpression kFlags(QStringLiteral(R"(\(\?[imsxn]+(?:-[imsxn]+)?\))"));
  static const QRegularExpression kScoped(QStringLiteral(R"(\(\?[imsxn]*(?:-[imsxn]+)?:)"));
  static const QRegularExpression kQuoteNamed(QStringLiteral(R"(\(\?'[A-Za-z_]\w*')"));
  QString p = QString::fromUtf8(pattern.data(), static_cast<qsizetype>(pattern.size()));
  p.replace(kFlags, QString());
  p.replace(kScoped, QStringLiteral("(?:"));
  p.replace(QStringLiteral("(?>"), QStringLiteral("(?:"));
  p.replace(kQuoteNamed, QStringLiteral("(?:"));
  return p.toStdString();
}

std::optional<std::string> checkRulePayload(std::string_view type, std::string_view payload) {
  const std::string r = trim(payload);
  if (type == "IP-CIDR" || type == "IP-CIDR6" || type == "SRC-IP-CIDR") {
    const auto slash = r.find('/');
    const std::string address = slash == std::string::npos ? r : r.substr(0, slash);
    const bool v4 = isIpv4Text(address);
    if (!v4 && !isIpv6Text(address)) return "IP 段格式不对";
    if (slash != std::string::npos) {
      const auto prefix = parseDecimal(trimView(std::string_view(r).substr(slash + 1)));
      if (!prefix || *prefix < 0 || *prefix > (v4 ? 32 : 128)) return "IP 段前缀长度不对";
    }
    return std::nullopt;
  }
  if (type == "DST-PORT" || type == "SRC-PORT" || type == "IN-PORT") {
    if (!isPortList(r)) return "端口格式不对";
    return std::nullopt;
  }
  if (type == "DSCP") {
    if (!isPortList(r)) return "DSCP 格式不对";
    return std::nullopt;
  }
  if (type == "NETWORK") {
    const std::string l = lower(r);
    if (l != "tcp" && l != "udp") return "NETWORK 只能是 tcp / udp";
    return std::nullopt;
  }
  if (type == "UID") return "本平台不支持 UID 规则";
  if (type == "DOMAIN-REGEX" || type == "PROCESS-NAME-REGEX" || type == "PROCESS-PATH-REGEX") {
    const QRegularExpression re(QString::fromStdString(regexForCheck(r)));
    if (!re.isValid()) return "正则写法不对";
    return std::nullopt;
  }
  // Types without a check of their own are accepted, so an unknown type is not an error here.
  return std::nullopt;
}

std::optional<std::string> checkRuleLine(std::string_view rule, const NameSet& targets,
                                         const NameSet& ruleSetNames, const NameSet& subRuleNames) {
  const std::string s = trim(rule);
  if (s.empty()) return "空规则";
  const auto comma = s.find(',');
  if (comma == std::string::npos || comma == 0) return "缺少目标";
  const std::string type = upper(trimView(std::string_view(s).substr(0, comma)));

  if (type == "AND" || type == "OR" || type == "NOT" || type == "SUB-RULE") {
    // p is a view into s, which must outlive it. Only the left side needs trimming, since s was
    // already trimmed as a whole.
    const std::string_view p = leftTrim(std::string_view(s).substr(comma + 1));
    if (!p.starts_with('(')) {
      if (type == "SUB-RULE") return std::nullopt;
      return "逻辑规则内容必须用括号包起来";
    }
    std::size_t close = std::string_view::npos;
    int count = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (p[i] == '(') {
        ++count;
      } else if (p[i] == ')') {
        // Finds the parenthesis that closes the very first one. In "((GEOIP,LAN)),DIRECT" the
        // first closing one lowers count from 2 to 1 and the second ends the search, leaving
        // "(GEOIP,LAN)" as inner and ",DIRECT" as after.
        if (count == 1) {
          close = i;
          break;
        }
        --count;
      }
    }
    if (close == std::string_view::npos) return "括号不配平";
    const std::string_view inner = p.substr(1, close - 1);
    if (type == "NOT" && countTopLevelGroups(inner) != 1) return "NOT 里只能有一条子规则";
    // Matches conditions that hold no further parentheses, so wrappers are passed over: in
    // "(NOT,((GEOIP,LAN)))" the match is "(GEOIP,LAN)".
    static const QRegularExpression kInnermost(QStringLiteral(R"(\(([A-Za-z0-9-]+),([^()]*)\))"));
    auto it = kInnermost.globalMatch(
        QString::fromUtf8(inner.data(), static_cast<qsizetype>(inner.size())));
    while (it.hasNext()) {
      const auto m = it.next();
      const std::string t = upper(m.captured(1).toStdString());
      // Keeps the payload without its options: "ads,no-resolve" gives "ads".
      const std::string f = split(m.captured(2).toStdString(), ',').front();
      if (t == "RULE-SET" && ruleSetNames.find(trim(f)) == ruleSetNames.end())
        return "规则集 \"" + trim(f) + "\" 不存在";
      if (auto e = checkRulePayload(t, f)) return e;
    }
    const std::string_view after = p.substr(close + 1);
    if (!after.starts_with(',')) return "缺少目标";
    const auto rest = split(after.substr(1), ',');
    // Unlike a plain rule, a logical rule may have nothing after its target, so a trailing
    // ",no-resolve" is refused here.
    if (rest.size() != 1) {
      const std::vector<std::string> further(rest.begin() + 1, rest.end());
      return "逻辑规则的目标后面不能再有内容(\"" + join(further, ",") + "\")";
    }
    const std::string target = trim(rest[0]);
    if (target.empty()) return "缺少目标";
    if (type == "SUB-RULE") {
      // A SUB-RULE hands over to a named sub-rule, so its target is looked up there and not among
      // groups and proxies.
      if (subRuleNames.find(target) == subRuleNames.end())
        return "子规则 \"" + target + "\" 不存在";
      return std::nullopt;
    }
    return targetCheck(target, targets);
  }

  const auto fields = split(s, ',');
  const bool match = type == "MATCH";
  // MATCH has no payload, so its target is field 1 and two fields are enough; the other types need
  // three.
  if (fields.size() < (match ? 2u : 3u)) return "缺少目标";
  const std::string target = trim(fieldAt(fields, match ? 1 : 2));
  if (target.empty()) return "缺少目标";
  if (type == "RULE-SET" && ruleSetNames.find(trim(fields[1])) == ruleSetNames.end())
    return "规则集 \"" + trim(fields[1]) + "\" 不存在";
  if (!match)
    if (auto e = checkRulePayload(type, fields[1])) return e;
  return targetCheck(target, targets);
}

std::vector<std::string> filterValidRules(const std::vector<std::string>& rules,
                                          const NameSet& targets, const RuleReport& report,
                                          const NameSet& ruleSetNames,
                                          const NameSet& subRuleNames) {
  std::vector<std::string> out;
  for (const auto& rule : rules) {
    if (auto e = checkRuleLine(rule, targets, ruleSetNames, subRuleNames)) {
      if (report) report(rule, *e);
      continue;
    }
    // The line is kept as it was written; the trimming and upper-casing serve the checks alone.
    out.push_back(rule);
  }
  return out;
}

void mergeOverrideRules(ConfigValue& config, const std::vector<std::string>& rules,
                        const LineLog& log) {
  if (rules.empty()) return;
  const NameSet targets = validRuleTargets(config);
  const NameSet ruleSets = keysOf(get(config, "rule-providers"));
  const NameSet subRules = keysOf(get(config, "sub-rules"));
  const auto accepted = filterValidRules(
      rules, targets,
      [&](const std::string& rule, const std::string& error) {
        if (log)
          log("[rules] 自定义规则: 丢掉 \"" + rule + "\" —— " + error +
              "(坏规则会让内核整份配置失败)");
      },
      ruleSets, subRules);
  // With nothing accepted the configuration stays untouched, and no empty "rules" list is created.
  if (accepted.empty()) return;
  ConfigValue merged = ConfigValue::array();
  for (const auto& r : accepted) merged.push_back(r);
  if (const ConfigValue* old = get(config, "rules"); isList(old))
    for (const auto& r : *old) merged.push_back(r);
  // Assigned last, because old points into config and its entries must be copied before "rules" is
  // replaced. An old value that is not a list is dropped.
  config["rules"] = std::move(merged);
}

}  // namespace vusk
