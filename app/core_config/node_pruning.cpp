/*
 * Takes out nodes that fail validation and repairs what referred to them, so that the
 * configuration still resolves. dropRejectedNodes first settles the full set of rejected nodes
 * without editing, then removes them, drops relay groups with a lost hop, cleans and refills the
 * other groups, and last repairs rules, tunnels, DNS servers and providers. Two name sets drive
 * the work: "present" holds what a member may name, and "dropped" holds the names whose references
 * must go. The order matters, because each step adds to the sets that the next ones read.
 */
#include "core_config/node_pruning.h"

#include <QString>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core_config/node_validation.h"
#include "core_config/rule_checks.h"

namespace vusk {

using namespace cfg;

namespace {

using Names = std::unordered_set<std::string>;

// Looks at the text before the first comma, trimmed and in any case, so " match ,Auto" counts.
// Without a comma, find gives npos and the whole rule is compared.
bool isMatchRule(std::string_view rule) {
  const auto comma = rule.find(',');
  return upper(trimView(rule.substr(0, comma))) == "MATCH";
}

// The rejected entries by their index in the list as it was before removal. The set answers
// lookups, the vector keeps the order of discovery for the log, and a second reason for the same
// index is ignored.
struct Rejected {
  std::vector<std::pair<std::size_t, std::string>> order;  // index, reason
  std::set<std::size_t> indices;
  void add(std::size_t i, std::string reason) {
    if (indices.insert(i).second) order.emplace_back(i, std::move(reason));
  }
  bool contains(std::size_t i) const { return indices.count(i) > 0; }
  std::string listText() const {
    std::vector<std::string> items;
    for (const auto& [i, r] : order) items.push_back("#" + std::to_string(i) + ":" + r);
    return join(items, ", ");
  }
};

// Names borne by rejected entries and by no kept one. If entries 0 and 3 are both called A and
// only 3 is rejected, A still resolves through entry 0 and references to it must stay.
Names droppedNamesOf(const ConfigValue& proxies, const Rejected& rejected) {
  Names kept;
  Names rejectedNames;
  for (std::size_t i = 0; i < proxies.size(); ++i) {
    const auto name = entryName(proxies[i]);
    if (!name) continue;
    (rejected.contains(i) ? rejectedNames : kept).insert(*name);
  }
  Names dropped;
  for (const auto& n : rejectedNames)
    if (!kept.count(n)) dropped.insert(n);
  return dropped;
}

// The groups of "proxy-groups" with the walks the repair needs.
class Groups {
 public:
  // Keeps references to the configuration and the name set, so both must outlive the object.
  // Groups are remembered by index, so "proxy-groups" must not lose or reorder entries afterwards.
  // When two groups share a name, the later one answers for it.
  Groups(ConfigValue& config, const Names& proxyNodeNames, bool providerAvailable)
      : config_(config), proxyNodeNames_(proxyNodeNames), providerAvailable_(providerAvailable) {
    ConfigValue* list = get(config_, "proxy-groups");
    if (!isList(list)) return;
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (!(*list)[i].is_object()) continue;
      indices_.push_back(i);
      if (const auto name = entryName((*list)[i])) byName_[*name] = i;
    }
  }

  const std::vector<std::size_t>& indices() const { return indices_; }
  // Looks the list up anew on each call, so walks see members that were changed after
  // construction. The index must come from indices().
  ConfigValue& at(std::size_t i) { return (*get(config_, "proxy-groups"))[i]; }
  const ConfigValue* byName(const std::string& name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &at(it->second);
  }
  bool namesGroup(const std::string& name) const { return byName_.count(name) > 0; }

  static std::vector<std::string> members(const ConfigValue& group) {
    std::vector<std::string> out;
    const ConfigValue* proxies = get(group, "proxies");
    if (!isList(proxies)) return out;
    for (const auto& p : *proxies)
      if (!p.is_null()) out.push_back(textForm(p));
    return out;
  }

  // Asks only whether the group is set up to draw nodes from elsewhere, not whether that yields
  // any. A group like this needs no filler member when its own list is empty.
  static bool pullsFromProviders(const ConfigValue& group) {
    const ConfigValue* use = get(group, "use");
    if (isList(use) && !use->empty()) return true;
    return isTrue(get(group, "include-all")) || isTrue(get(group, "include-all-proxies")) ||
           isTrue(get(group, "include-all-providers"));
  }

  // Stricter than pullsFromProviders: the include flags count only when a provider or a real node
  // exists to be included. Only direct members are looked at, so a group that lists nothing but
  // other groups gives false.
  bool hasProxyMember(const ConfigValue& group) const {
    for (const auto& m : members(group))
      if (proxyNodeNames_.count(m)) return true;
    const ConfigValue* use = get(group, "use");
    if (isList(use) && !use->empty()) return true;
    const bool all = isTrue(get(group, "include-all"));
    if ((all || isTrue(get(group, "include-all-providers"))) && providerAvailable_) return true;
    if ((all || isTrue(get(group, "include-all-proxies"))) && !proxyNodeNames_.empty()) return true;
    return false;
  }

  // Depth-first walk over member groups. The visited set ends it when groups refer to each other
  // in a circle. A start equal to the target gives true at once.
  bool reaches(const std::string& start, const std::string& target) {
    std::vector<std::string> stack{start};
    std::unordered_set<std::string> visited;
    while (!stack.empty()) {
      std::string item = std::move(stack.back());
      stack.pop_back();
      if (item == target) return true;
      if (!visited.insert(item).second) continue;
      if (const ConfigValue* g = byName(item))
        for (auto& m : members(*g))
          if (namesGroup(m)) stack.push_back(std::move(m));
    }
    return false;
  }

  // Every group reachable from start through member groups, start included.
  void collectReachable(const std::string& start, Names& out) {
    // "out" is both the result and the visited set, so repeated calls with the same set add to it
    // and do not walk a group twice.
    std::vector<std::string> stack{start};
    while (!stack.empty()) {
      std::string item = std::move(stack.back());
      stack.pop_back();
      if (!namesGroup(item) || !out.insert(item).second) continue;
      for (auto& m : members(*byName(item)))
        if (namesGroup(m)) stack.push_back(std::move(m));
    }
  }

  // The first select group in configuration order that has a proxy outlet of its own, or none.
  std::optional<std::string> fallbackGroup(const std::optional<std::string>& excluding) {
    for (std::size_t i : indices_) {
      const ConfigValue& g = at(i);
      const auto name = entryName(g);
      if (!name || (excluding && *name == *excluding)) continue;
      if (textOrNone(get(g, "type")) != "select") continue;
      if (!hasProxyMember(g)) continue;
      // A group that leads back to the excluded one would close a loop: when A is to be filled and
      // B lists A, B cannot become A's member.
      if (excluding && reaches(*name, *excluding)) continue;
      return name;
    }
    return std::nullopt;
  }

 private:
  ConfigValue& config_;
  const Names& proxyNodeNames_;
  bool providerAvailable_;
  std::vector<std::size_t> indices_;
  std::unordered_map<std::string, std::size_t> byName_;
};

// The part after "#" is a list joined by "&", holding outbound names and "key=value" options. With
// A dropped, "srv#A&h3=true" becomes "srv#h3=true", and "srv#A" becomes "srv" without the mark.
std::string cleanDnsServer(const std::string& server, const Names& dropped) {
  const auto hash = server.find('#');
  if (hash == std::string::npos) return server;
  const auto parts = split(std::string_view(server).substr(hash + 1), '&');
  std::vector<std::string> kept;
  for (const auto& part : parts) {
    if (part.find('=') == std::string::npos) {
      if (dropped.count(part)) continue;
      // A name may be written percent-encoded, so the decoded form is tested too; text that does
      // not decode is kept as it is.
      if (const auto decoded = percentDecode(part); decoded && dropped.count(*decoded)) continue;
    }
    kept.push_back(part);
  }
  if (kept.size() == parts.size()) return server;
  const std::string before = server.substr(0, hash);
  if (kept.empty()) return before;
  return before + "#" + join(kept, "&");
}

// Takes a single server or a list of them, as policy entries can hold either. Elements that are
// not text stay unchanged.
void cleanDnsValue(ConfigValue& value, const Names& dropped) {
  if (value.is_string()) {
    value = cleanDnsServer(value.get<std::string>(), dropped);
  } else if (value.is_array()) {
    for (auto& e : value)
      if (e.is_string()) e = cleanDnsServer(e.get<std::string>(), dropped);
  }
}

}  // namespace

// Each "%" must be followed by two hex digits, in either case: "%41" gives "A", while "%4" or
// "%zz" makes the whole result none. A "+" stays a plus sign.
std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex(text[i + 1]);
    const int lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // The decoded bytes must be UTF-8.
  const QByteArray bytes(out.data(), static_cast<qsizetype>(out.size()));
  // Qt puts replacement characters in place of invalid sequences, so such bytes do not survive the
  // round trip and the comparison fails.
  if (QString::fromUtf8(bytes).toUtf8() != bytes) return std::nullopt;
  return out;
}

namespace {

// The outbounds the core itself provides; a group may name them without defining them.
const Names& builtInMembers() {
  static const Names names = {"DIRECT", "REJECT", "REJECT-DROP", "PASS", "COMPATIBLE"};
  return names;
}

bool isRelayGroup(const ConfigValue& group) {
  const auto type = textOrNone(get(group, "type"));
  return type && lower(*type) == "relay";
}

Names providerNamesOf(const ConfigValue& config) {
  Names out;
  if (const ConfigValue* providers = get(config, "proxy-providers"); isMap(providers))
    for (auto it = providers->begin(); it != providers->end(); ++it) out.insert(it.key());
  return out;
}

// The first hop of a relay group that does not resolve (a member, or a provider it uses).
std::optional<std::string> missingRelayHop(const ConfigValue& group, const Names& present,
                                           const Names& providers) {
  // Null members are passed over. Members are tested before providers, so the hop reported is the
  // first missing one in that order.
  if (const ConfigValue* list = get(group, "proxies"); isList(list))
    for (const auto& m : *list)
      if (!m.is_null() && !present.count(textForm(m))) return textForm(m);
  if (const ConfigValue* use = get(group, "use"); isList(use))
    for (const auto& u : *use)
      if (!providers.count(textForm(u))) return textForm(u);
  return std::nullopt;
}

// A relay group dials its hops in order: with one gone the traffic would leave by another exit
// than the one set up, so the whole group goes and what named it is repaired like a dropped
// node. Repeats while a dropped group was itself the hop of another relay group.
void dropBrokenRelayGroups(ConfigValue& config, Names& present, Names& dropped,
                           const Names& providers, const LineLog& log) {
  ConfigValue* list = get(config, "proxy-groups");
  if (!isList(list)) return;
  std::set<std::size_t> gone;
  bool again = true;
  // With relay B listing relay A ahead of it, and A listing a dropped node, the first pass removes
  // A and the second removes B. Every further pass needs a new entry in "gone", so the loop ends.
  while (again) {
    again = false;
    for (std::size_t i = 0; i < list->size(); ++i) {
      const ConfigValue& g = (*list)[i];
      if (gone.count(i) || !g.is_object() || !isRelayGroup(g)) continue;
      const auto hop = missingRelayHop(g, present, providers);
      if (!hop) continue;
      gone.insert(i);
      again = true;
      const auto name = entryName(g);
      if (log)
        log("[nodes] relay 组「" + name.value_or("") + "」的一跳「" + *hop +
            "」不存在或已剔除 → 整组删除(少一跳会从别的出口出去)");
      if (!name) continue;
      // A name that another group still bears stays resolvable.
      bool shared = false;
      for (std::size_t j = 0; j < list->size(); ++j)
        if (j != i && !gone.count(j) && entryName((*list)[j]) == name) shared = true;
      if (shared) continue;
      // Taking the name out of "present" makes relays that use it fail on the next look, and
      // adding it to "dropped" has rules and other references repaired by the caller.
      present.erase(*name);
      dropped.insert(*name);
    }
  }
  // Entries are removed only after the loop, so the indices in "gone" stay valid while it runs.
  if (gone.empty()) return;
  ConfigValue kept = ConfigValue::array();
  for (std::size_t i = 0; i < list->size(); ++i)
    if (!gone.count(i)) kept.push_back((*list)[i]);
  *list = std::move(kept);
}

}  // namespace

// Edits the configuration in place, except when removal would leave no real node and no provider:
// then it logs and returns before the first change. Groups and rules are repaired even when no
// node was rejected, since they may name things that do not exist.
void dropRejectedNodes(ConfigValue& config, const LineLog& log) {
  Rejected rejected;
  Names dropped;
  if (const ConfigValue* proxiesValue = get(config, "proxies");
      isList(proxiesValue) && !proxiesValue->empty()) {
    const ConfigValue& proxies = *proxiesValue;
    for (std::size_t i = 0; i < proxies.size(); ++i)
      if (auto code = validateProxyNode(proxies[i])) rejected.add(i, *code);
    if (!rejected.order.empty()) dropped = droppedNamesOf(proxies, rejected);
    // A node that dials through a dropped one cannot work either. If X is rejected, Y dials
    // through X and Z through Y, one pass rejects Y and a later one Z, at the latest. The names
    // are worked out again after each pass, because a shared name is dropped only once its last
    // bearer is rejected.
    while (!rejected.order.empty()) {
      bool added = false;
      for (std::size_t i = 0; i < proxies.size(); ++i) {
        if (rejected.contains(i) || !proxies[i].is_object()) continue;
        const auto dialer = textOrNone(get(proxies[i], "dialer-proxy"));
        if (dialer && dropped.count(*dialer)) {
          rejected.add(i, "dialer-proxy-target-dropped");
          added = true;
        }
      }
      if (!added) break;
      dropped = droppedNamesOf(proxies, rejected);
    }
  }

  // Kept nodes: every named one resolves as a member; the real ones can carry traffic.
  Names proxyNodeNames;
  Names present = builtInMembers();
  if (const ConfigValue* proxies = get(config, "proxies"); isList(proxies)) {
    for (std::size_t i = 0; i < proxies->size(); ++i) {
      const ConfigValue& p = (*proxies)[i];
      if (rejected.contains(i) || !p.is_object()) continue;
      const auto name = entryName(p);
      if (!name) continue;
      present.insert(*name);
      const auto type = textOrNone(get(p, "type"));
      // These types resolve as members, but they are not proxies, so they do not count as real
      // nodes when a fallback is sought or when deciding whether enough is left.
      if (type == "direct" || type == "dns" || type == "reject" || type == "rematch") continue;
      proxyNodeNames.insert(*name);
    }
  }
  const Names providerNames = providerNamesOf(config);
  const bool providerAvailable = !providerNames.empty();
  const std::string n = std::to_string(rejected.order.size());
  // This test must stay ahead of the first edit, so that giving up leaves the configuration
  // exactly as it came in.
  if (!rejected.order.empty() && proxyNodeNames.empty() && !providerAvailable) {
    if (log)
      log("[nodes] " + n + " 个节点会让内核整份拒绝(" + rejected.listText() +
          "),但剔完一个真实节点都不剩、也没有 proxy-providers 能补 → "
          "放弃剔除,保留原配置让内核如实报错(不能塞 DIRECT 假装已连接)");
    return;
  }

  // Once the list is replaced, the indices in "rejected" no longer fit it; later code uses only
  // their count and text.
  if (!rejected.order.empty()) {
    const ConfigValue& proxies = config["proxies"];
    ConfigValue keptProxies = ConfigValue::array();
    for (std::size_t i = 0; i < proxies.size(); ++i)
      if (!rejected.contains(i)) keptProxies.push_back(proxies[i]);
    config["proxies"] = std::move(keptProxies);
  }

  // Group names join "present" before relays are checked, because a hop may be another group,
  // including one defined later.
  if (const ConfigValue* list = get(config, "proxy-groups"); isList(list))
    for (const auto& g : *list)
      if (const auto name = entryName(g); name && g.is_object()) present.insert(*name);
  // Has to run before the Groups object is built, since removing groups shifts the indices it
  // stores.
  dropBrokenRelayGroups(config, present, dropped, providerNames, log);

  // Members that name nothing the core knows are refused by it as much as dropped ones: both go.
  // Names that were never there are logged one by one and repaired like dropped names.
  Groups groups(config, proxyNodeNames, providerAvailable);
  // Only groups that lose an entry here are candidates for a filler; one that was already empty is
  // left as it is.
  std::vector<std::size_t> changed;
  Names missing;
  int danglingRemoved = 0;
  for (std::size_t gi : groups.indices()) {
    ConfigValue& g = groups.at(gi);
    const std::string groupName = entryName(g).value_or("");
    if (const ConfigValue* ef = get(g, "empty-fallback"); ef && dropped.count(textForm(*ef)))
      erase(g, "empty-fallback");
    bool shorter = false;
    if (ConfigValue* list = get(g, "proxies"); isList(list)) {
      ConfigValue kept = ConfigValue::array();
      for (const auto& p : *list) {
        const std::string member = textForm(p);
        // Dropped names go without a line of their own. This test comes first, so the message
        // below is kept for names that were not dropped in the earlier steps.
        if (dropped.count(member)) continue;
        if (!p.is_null() && !present.count(member)) {
          if (log)
            log("[nodes] 组「" + groupName + "」的成员「" + member +
                "」在配置里不存在,已摘掉(内核会整份拒绝)");
          missing.insert(member);
          ++danglingRemoved;
          continue;
        }
        kept.push_back(p);
      }
      if (kept.size() < list->size()) {
        *list = std::move(kept);
        shorter = true;
      }
    }
    if (ConfigValue* use = get(g, "use"); isList(use)) {
      ConfigValue kept = ConfigValue::array();
      for (const auto& u : *use) {
        // A provider reference resolves only by an exact key of "proxy-providers"; what it names
        // is not looked for among nodes or groups.
        if (providerNames.count(textForm(u))) {
          kept.push_back(u);
          continue;
        }
        if (log)
          log("[nodes] 组「" + groupName + "」的 use「" + textForm(u) +
              "」不是已有的 proxy-providers,已摘掉(内核会整份拒绝)");
        ++danglingRemoved;
      }
      if (kept.size() < use->size()) {
        *use = std::move(kept);
        shorter = true;
      }
    }
    if (shorter) changed.push_back(gi);
  }
  // Merged only after the loop: adding a name earlier would make the dropped test swallow the
  // message for the next group that lists it. From here on, rules and other references to these
  // names are repaired as well.
  for (const auto& m : missing) dropped.insert(m);
  if (rejected.order.empty() && changed.empty() && dropped.empty()) return;

  // The groups that catch-all traffic can pass through: the targets of MATCH rules, in the main
  // list and the sub-rules, with the groups reachable from them. This decides which filler an
  // emptied group gets.
  Names finalFallback;
  auto collectFrom = [&](const ConfigValue* rules) {
    if (!isList(rules)) return;
    for (const auto& r : *rules) {
      if (!r.is_string() || !isMatchRule(r.get_ref<const std::string&>())) continue;
      if (const auto t = ruleTarget(r.get_ref<const std::string&>()); t && groups.namesGroup(*t))
        groups.collectReachable(*t, finalFallback);
    }
  };
  collectFrom(get(config, "rules"));
  if (const ConfigValue* sub = get(config, "sub-rules"); isMap(sub))
    for (const auto& list : *sub) collectFrom(&list);

  int filled = 0;
  for (std::size_t gi : changed) {
    ConfigValue& g = groups.at(gi);
    const ConfigValue* list = get(g, "proxies");
    // A group that still has members, or draws them from providers or include flags, needs no
    // filler.
    if ((isList(list) && !list->empty()) || Groups::pullsFromProviders(g)) continue;
    std::string member;
    const auto name = entryName(g);
    // The group's own empty-fallback comes first, provided that its name still resolves.
    if (const ConfigValue* ef = get(g, "empty-fallback");
        !isNone(ef) && !textForm(*ef).empty() && present.count(textForm(*ef))) {
      member = textForm(*ef);
    } else if (!name || !finalFallback.count(*name)) {
      // Outside the catch-all path, or without a name to look up, an emptied group goes direct.
      member = "DIRECT";
    } else {
      // On the catch-all path a proxy outlet is preferred, so that this traffic does not go direct
      // while one is left. With "MATCH,Final", Final emptied and a select group Auto holding a
      // real node, Final becomes [Auto]; DIRECT is used only when no such group is found.
      member = groups.fallbackGroup(name).value_or("DIRECT");
    }
    g["proxies"] = ConfigValue::array({member});
    ++filled;
  }

  int rulesRemoved = 0;
  int matchRewritten = 0;
  if (!dropped.empty()) {
    // The outer optional tells whether the search was made, the inner one whether it found a
    // group, so a failed search is not repeated.
    std::optional<std::optional<std::string>> fallback;  // chosen once per run
    auto rewrite = [&](const ConfigValue& rules) -> std::optional<ConfigValue> {
      ConfigValue out = ConfigValue::array();
      bool any = false;
      for (const auto& r : rules) {
        const auto target =
            r.is_string() ? ruleTarget(r.get_ref<const std::string&>()) : std::nullopt;
        // Rules that are not text, or whose target still resolves, are copied unchanged and in
        // order.
        if (!target || !dropped.count(*target)) {
          out.push_back(r);
          continue;
        }
        any = true;
        // A catch-all is redirected and not removed, because without it unmatched traffic would
        // have no rule. "MATCH,Gone" becomes "MATCH,Auto" when Auto is the fallback group, and
        // "MATCH,REJECT" when there is none, which blocks the traffic and does not let it out
        // directly.
        if (isMatchRule(r.get_ref<const std::string&>())) {
          if (!fallback) fallback = groups.fallbackGroup(std::nullopt);
          out.push_back("MATCH," + fallback->value_or("REJECT"));
          ++matchRewritten;
        } else {
          ++rulesRemoved;
        }
      }
      // None tells the caller that nothing changed, so the old list can stay.
      if (!any) return std::nullopt;
      return out;
    };
    if (ConfigValue* rules = get(config, "rules"); isList(rules))
      if (auto out = rewrite(*rules)) *rules = std::move(*out);
    if (ConfigValue* sub = get(config, "sub-rules"); isMap(sub)) {
      ConfigValue rebuilt = ConfigValue::object();
      bool any = false;
      for (auto it = sub->begin(); it != sub->end(); ++it) {
        std::optional<ConfigValue> out;
        if (it.value().is_array()) out = rewrite(it.value());
        any = any || out.has_value();
        // Each key is kept even when its list ends up empty, so a rule that refers to the sub-rule
        // list by name still finds it.
        rebuilt[it.key()] = out ? std::move(*out) : it.value();
      }
      if (any) *sub = std::move(rebuilt);
    }

    if (ConfigValue* tunnels = get(config, "tunnels"); isList(tunnels)) {
      for (auto& t : *tunnels) {
        if (t.is_object()) {
          if (const ConfigValue* p = get(t, "proxy"); p && dropped.count(textForm(*p)))
            erase(t, "proxy");
        } else if (t.is_string()) {
          const auto parts = split(t.get_ref<const std::string&>(), ',');
          // The text form names an outbound only as a fourth field: "tcp,a,b,Gone" becomes
          // "tcp,a,b". With three fields there is nothing to repair.
          if (parts.size() == 4 && dropped.count(trim(parts[3])))
            t = parts[0] + "," + parts[1] + "," + parts[2];
        }
      }
    }

    if (ConfigValue* dns = get(config, "dns"); isMap(dns)) {
      for (std::string_view key : {"nameserver", "fallback", "default-nameserver",
                                   "proxy-server-nameserver", "direct-nameserver"})
        if (ConfigValue* v = get(*dns, key); isList(v)) cleanDnsValue(*v, dropped);
      // Policies are maps from a pattern to one server or a list, so the values are cleaned and
      // the patterns stay.
      for (std::string_view key : {"nameserver-policy", "proxy-server-nameserver-policy"})
        if (ConfigValue* policy = get(*dns, key); isMap(policy))
          for (auto& v : *policy) cleanDnsValue(v, dropped);
    }

    if (ConfigValue* provs = get(config, "proxy-providers"); isMap(provs)) {
      for (auto& p : *provs) {
        if (!p.is_object()) continue;
        if (const ConfigValue* proxy = get(p, "proxy"); proxy && dropped.count(textForm(*proxy)))
          erase(p, "proxy");
        // The override applies to the nodes the provider brings, so a dropped dialer here would
        // affect them all. Only this key is erased and the rest of the block stays.
        if (ConfigValue* ov = get(p, "override"); isMap(ov))
          if (const ConfigValue* d = get(*ov, "dialer-proxy"); d && dropped.count(textForm(*d)))
            erase(*ov, "dialer-proxy");
      }
    }
  }

  // Without rejected nodes the per-name lines above already said what was taken out; the summary
  // then only counts what was done about it.
  std::string line;
  // The count and reasons were gathered before the removal, so the indices shown refer to the
  // original list.
  if (!rejected.order.empty()) {
    line = "[nodes] 剔除 " + n + " 个会让内核整份拒绝的节点(" + rejected.listText() + ")";
  } else {
    line = "[nodes] 修补不存在的引用";
    if (danglingRemoved > 0) line += ":摘掉 " + std::to_string(danglingRemoved) + " 个组成员";
  }
  if (filled > 0) line += ";" + std::to_string(filled) + " 个组被删空,已塞兜底出口";
  if (rulesRemoved > 0) line += ";丢掉 " + std::to_string(rulesRemoved) + " 条指向它们的规则";
  if (matchRewritten > 0) line += ";" + std::to_string(matchRewritten) + " 条 MATCH 改指兜底";
  if (log) log(line);
}

}  // namespace vusk
