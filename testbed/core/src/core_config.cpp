/*
 * Turns the text of a configuration file, JSON or YAML, into a checked CoreConfig or a single
 * error text. The text becomes one Json tree, which buildConfig moves into cfg.raw and the read
 * functions then walk section by section, each adding its part to the same CoreConfig. Their order
 * matters: proxies and providers come first, groups name them, and rules name all of these. A bad
 * value throws from wherever it is found, and parseConfigText turns the exception into the error
 * of its result. Paths given for provider files pass through pathInsideHome, which keeps them
 * under the home folder.
 */
#include "core_config.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "testbed/common/text.h"

namespace vusk::testbed {
namespace fs = std::filesystem;

namespace {

// One limit shared by three checks: bracketDepth before parsing, yamlToJson while converting, and
// depthOf on the finished tree. Raising it lets each of these recursions use more stack.
constexpr int kMaxDepth = 64;
// 16 MiB for one provider file, compared with the size on disk before the file is read into
// memory.
constexpr std::uintmax_t kMaxProviderFile = 16u * 1024u * 1024u;

// Gives an unquoted YAML scalar its type. The integer test must come before the float test, whose
// pattern also matches plain digits: 12 would otherwise become 12.0. So 012 gives 12, 0x1F gives
// 31, 1.5 gives a float, and yes stays text because only spellings of true and false are booleans
// here.
Json plainScalar(const std::string& v) {
  static const std::regex kInt(R"([-+]?[0-9]+)");
  static const std::regex kHex(R"(0x[0-9a-fA-F]+)");
  static const std::regex kFloat(R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?)");
  if (v.empty() || v == "~" || v == "null" || v == "Null" || v == "NULL") return nullptr;
  if (v == "true" || v == "True" || v == "TRUE") return true;
  if (v == "false" || v == "False" || v == "FALSE") return false;
  try {
    if (std::regex_match(v, kInt)) return std::stoll(v);
    if (std::regex_match(v, kHex)) return std::stoll(v.substr(2), nullptr, 16);
    if (std::regex_match(v, kFloat)) return std::stod(v);
  } catch (const std::exception&) {
    // Out of range: keep the text.
  }
  return v;
}

// Converts recursively, starting at depth 0, so 64 levels pass and the 65th throws. The check also
// covers nesting made by indentation, which bracketDepth can't see.
Json yamlToJson(const YAML::Node& node, int depth) {
  if (depth > kMaxDepth) throw std::runtime_error("configuration nested too deeply");
  switch (node.Type()) {
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
      return nullptr;
    case YAML::NodeType::Scalar:
      // The YAML library tags a quoted scalar with an exclamation mark. Testing it here keeps a
      // quoted "123" or "true" as text, for example a password made of digits.
      if (node.Tag() == "!" || node.Tag() == "tag:yaml.org,2002:str") return node.Scalar();
      return plainScalar(node.Scalar());
    case YAML::NodeType::Sequence: {
      Json out = Json::array();
      for (const auto& item : node) out.push_back(yamlToJson(item, depth + 1));
      return out;
    }
    case YAML::NodeType::Map: {
      Json out = Json::object();
      // Merged entries wait here until the whole map is read, so the map's own keys win whether
      // they stand before or after the merge key.
      Json merged = Json::object();
      for (const auto& kv : node) {
        // A key that is itself a list or map becomes "?", so two such keys in one map end as one
        // entry holding the later value.
        const std::string key = kv.first.IsScalar() ? kv.first.Scalar() : std::string("?");
        Json value = yamlToJson(kv.second, depth + 1);
        // A quoted "<<" carries the quoted tag and is kept as an ordinary key.
        if (key == "<<" && kv.first.Tag() != "!") {
          // Merge keys: the map's own keys win over merged ones.
          auto mergeOne = [&](const Json& m) {
            if (!m.is_object()) return;
            // The first merged map holding a key wins: merging [{a: 1}, {a: 2, b: 3}] gives a = 1
            // and b = 3.
            for (auto it = m.begin(); it != m.end(); ++it)
              if (!merged.contains(it.key())) merged[it.key()] = it.value();
          };
          if (value.is_array())
            for (const auto& m : value) mergeOne(m);
          else
            mergeOne(value);
          continue;
        }
        out[key] = std::move(value);
      }
      for (auto it = merged.begin(); it != merged.end(); ++it)
        if (!out.contains(it.key())) out[it.key()] = it.value();
      return out;
    }
  }
  return nullptr;
}

// A scalar or empty container counts 0 and {"a":[1]} counts 2. The walk turns back as soon as it
// passes kMaxDepth, so its own recursion stays bounded and the result never exceeds 65.
int depthOf(const Json& j, int depth = 0) {
  if (depth > kMaxDepth) return depth;
  int best = depth;
  if (j.is_structured())
    for (const auto& v : j) best = std::max(best, depthOf(v, depth + 1));
  return best;
}

// Known types match in any case. An unknown one is not refused: it only gets a capital first
// letter, so "foo" becomes "Foo".
std::string proxyTypeName(const std::string& t) {
  static const std::map<std::string, std::string> kTypes = {
      {"ss", "Shadowsocks"},      {"ssr", "ShadowsocksR"},    {"vmess", "Vmess"},
      {"vless", "Vless"},         {"trojan", "Trojan"},       {"hysteria", "Hysteria"},
      {"hysteria2", "Hysteria2"}, {"tuic", "Tuic"},           {"socks5", "Socks5"},
      {"http", "Http"},           {"wireguard", "WireGuard"}, {"snell", "Snell"},
      {"mieru", "Mieru"},         {"anytls", "AnyTLS"},       {"ssh", "Ssh"},
      {"direct", "Direct"},       {"reject", "Reject"},       {"veltra", "Veltra"}};
  auto it = kTypes.find(lowerAscii(t));
  if (it != kTypes.end()) return it->second;
  std::string out = t;
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

// Unlike proxyTypeName, an unknown type gives no value, and readGroups refuses the configuration
// for it. Several spellings share one result, such as "url-test" and "urltest".
std::optional<std::string> groupTypeName(const std::string& t) {
  static const std::map<std::string, std::string> kTypes = {
      {"select", "Selector"},         {"selector", "Selector"}, {"url-test", "URLTest"},
      {"urltest", "URLTest"},         {"fallback", "Fallback"}, {"load-balance", "LoadBalance"},
      {"loadbalance", "LoadBalance"}, {"relay", "Relay"},       {"smart", "Smart"}};
  auto it = kTypes.find(lowerAscii(t));
  if (it == kTypes.end()) return std::nullopt;
  return it->second;
}

// Later code compares the mapped names ("Match", "SubRules", "RuleSet"), not the spellings in the
// file, so a change in the right column must be carried into readRuleLine and readRules. FINAL
// becomes "Match" like MATCH, and an unknown type comes back unchanged.
std::string ruleTypeName(const std::string& t) {
  static const std::map<std::string, std::string> kTypes = {
      {"DOMAIN", "Domain"},
      {"DOMAIN-SUFFIX", "DomainSuffix"},
      {"DOMAIN-KEYWORD", "DomainKeyword"},
      {"DOMAIN-REGEX", "DomainRegex"},
      {"GEOSITE", "GeoSite"},
      {"GEOIP", "GeoIP"},
      {"IP-CIDR", "IPCIDR"},
      {"IP-CIDR6", "IPCIDR"},
      {"IP-ASN", "IPASN"},
      {"SRC-IP-CIDR", "SrcIPCIDR"},
      {"SRC-PORT", "SrcPort"},
      {"DST-PORT", "DstPort"},
      {"PROCESS-NAME", "ProcessName"},
      {"PROCESS-PATH", "ProcessPath"},
      {"RULE-SET", "RuleSet"},
      {"NETWORK", "Network"},
      {"MATCH", "Match"},
      {"FINAL", "Match"},
      {"AND", "AND"},
      {"OR", "OR"},
      {"NOT", "NOT"},
      {"SUB-RULE", "SubRules"},
  };
  std::string up = t;
  std::transform(up.begin(), up.end(), up.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  auto it = kTypes.find(up);
  return it != kTypes.end() ? it->second : t;
}

// Splits a rule line at commas that are not inside parentheses.
std::vector<std::string> splitRule(const std::string& line) {
  // "AND,((DOMAIN,a.com),(NETWORK,udp)),DIRECT" gives three parts, because the inner commas are
  // met at depth 1 or 2. A stray ")" at depth 0 is kept as text without lowering the count, and an
  // unclosed "(" keeps the rest of the line in one part.
  std::vector<std::string> parts;
  std::string cur;
  int depth = 0;
  for (char c : line) {
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(trimmed(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last part has no comma after it and is added here, so even an empty line yields one empty
  // part.
  parts.push_back(trimmed(cur));
  return parts;
}

// Marks a refusal of the configuration's content. It derives from std::exception through
// runtime_error, which is what lets parseConfigText catch it.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Lets unquoted values serve as text: a name written as 123 reads as "123". Null, lists and maps
// give an empty text, which callers treat as missing.
std::string textOf(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  if (v.is_number()) return v.dump();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return {};
}

// A missing key and an explicit null both give the fallback, while any other non-boolean, the text
// "yes" included, is refused. The caller passes `where` with its separator already in it, such as
// "tun.".
bool boolOf(const Json& map, const char* key, bool fallback, const std::string& where) {
  if (!map.contains(key) || map[key].is_null()) return fallback;
  if (!map[key].is_boolean()) throw ConfigError(where + key + ": must be true or false");
  return map[key].get<bool>();
}

// Takes a number or a text of digits. The -1 stands for "not readable" and falls into the range
// error below. Port 0 is accepted.
int portOf(const Json& v, const std::string& what) {
  long long p = -1;
  if (v.is_number_integer()) {
    p = v.get<long long>();
  } else if (v.is_string()) {
    const std::string s = trimmed(v.get<std::string>());
    // At most six digits reach stoll, so it can't overflow: "70000" is converted and then refused
    // by the range check, while a longer text stays at -1.
    if (!s.empty() && std::all_of(s.begin(), s.end(), ::isdigit) && s.size() < 7) p = std::stoll(s);
  }
  if (p < 0 || p > 65535) throw ConfigError(what + ": invalid port " + v.dump());
  return static_cast<int>(p);
}

// Shared by the configuration's own proxies and the provider nodes. Name and type are required,
// but a udp value that isn't a boolean simply counts as false. The provider field is left alone;
// readProviders fills it in afterwards.
ProxySpec readProxy(const Json& p, const std::string& where) {
  if (!p.is_object()) throw ConfigError(where + ": proxy is not a map");
  const std::string name = p.contains("name") ? textOf(p["name"]) : std::string();
  if (name.empty()) throw ConfigError(where + ": missing name");
  if (!p.contains("type") || !p["type"].is_string() || p["type"].get<std::string>().empty())
    throw ConfigError(where + " " + name + ": missing type");
  ProxySpec spec;
  spec.name = name;
  spec.type = proxyTypeName(p["type"].get<std::string>());
  spec.udp = p.contains("udp") && p["udp"].is_boolean() && p["udp"].get<bool>();
  return spec;
}

// The ECMAScript grammar of std::regex has no inline flags, so a leading "(?i)" is cut off (four
// characters) and becomes the icase flag: "(?i)hk" matches "HK 01". Anywhere else in the pattern
// it is left to the regex library.
std::regex filterRegex(const std::string& pattern, const std::string& where) {
  std::string body = pattern;
  auto flags = std::regex::ECMAScript;
  if (body.rfind("(?i)", 0) == 0) {
    body = body.substr(4);
    flags |= std::regex::icase;
  }
  try {
    return std::regex(body, flags);
  } catch (const std::regex_error&) {
    throw ConfigError(where + ": invalid filter " + pattern);
  }
}

// A filter may hold several patterns separated by backquotes.
std::vector<std::regex> filterList(const Json& group, const char* key, const std::string& where) {
  // "HK`SG" gives two patterns and "HK``SG" gives the same two, since empty pieces are skipped. A
  // missing key or one that isn't text gives an empty list, which the caller reads as "no filter".
  std::vector<std::regex> out;
  if (!group.contains(key) || !group[key].is_string()) return out;
  std::string all = group[key].get<std::string>();
  std::stringstream ss(all);
  std::string part;
  while (std::getline(ss, part, '`'))
    if (!part.empty()) out.push_back(filterRegex(part, where));
  return out;
}

// Collects each provider's nodes in cfg.providers; buildConfig merges them into cfg.proxies later.
// Nothing is downloaded: an http provider uses the file at its path if there is one, and otherwise
// has no nodes.
void readProviders(CoreConfig& cfg, const fs::path& home) {
  const Json& raw = cfg.raw;
  if (!raw.contains("proxy-providers") || raw["proxy-providers"].is_null()) return;
  if (!raw["proxy-providers"].is_object())
    throw ConfigError("proxy-providers: must be a map of name to provider");
  for (auto it = raw["proxy-providers"].begin(); it != raw["proxy-providers"].end(); ++it) {
    const std::string where = "proxy provider " + it.key();
    const Json& p = it.value();
    if (!p.is_object()) throw ConfigError(where + ": not a map");
    ProviderSpec spec;
    spec.name = it.key();
    const std::string type = p.contains("type") ? lowerAscii(textOf(p["type"])) : std::string();
    if (type == "http")
      spec.vehicle = "HTTP";
    else if (type == "file")
      spec.vehicle = "File";
    else if (type == "inline")
      spec.vehicle = "Inline";
    else
      throw ConfigError(where + ": unsupported vehicle type " + type);
    if (p.contains("health-check") && p["health-check"].is_object() &&
        p["health-check"].contains("url"))
      spec.testUrl = textOf(p["health-check"]["url"]);

    Json nodes = Json::array();
    if (spec.vehicle == "Inline") {
      if (p.contains("payload") && p["payload"].is_array()) nodes = p["payload"];
    } else {
      std::string path = p.contains("path") ? textOf(p["path"]) : std::string();
      if (path.empty()) {
        // Only a file provider must name its path. For http, a provider called "sub1" falls back
        // to providers/sub1.yaml.
        if (spec.vehicle == "File") throw ConfigError(where + ": missing path");
        path = "providers/" + spec.name + ".yaml";
      }
      // The default path is checked too, because it is built from the provider's name: a name such
      // as "../../x" would lead out of home.
      auto inside = pathInsideHome(home, path);
      if (!inside) throw ConfigError(where + ": path is not subpath of home directory: " + path);
      std::error_code ec;
      if (fs::is_regular_file(*inside, ec)) {
        // On failure this form of file_size returns the largest possible value, so a file whose
        // size can't be read is refused here as well.
        if (fs::file_size(*inside, ec) > kMaxProviderFile)
          throw ConfigError(where + ": provider file too large");
        std::ifstream in(*inside, std::ios::binary);
        std::stringstream buf;
        buf << in.rdbuf();
        Json doc;
        try {
          // The nested catch puts the provider's name in front of the message; without it a parse
          // error would look like one in the main configuration.
          doc = parseJsonOrYaml(buf.str());
        } catch (const std::exception& e) {
          throw ConfigError(where + ": " + e.what());
        }
        // A document without a list under "proxies" is not an error; the provider just stays
        // empty.
        if (doc.is_object() && doc.contains("proxies") && doc["proxies"].is_array())
          nodes = doc["proxies"];
      } else if (spec.vehicle == "File") {
        throw ConfigError(where + ": file not found: " + path);
      }
    }
    int i = 0;
    for (const auto& n : nodes) {
      // The number in the message counts from 0 within this provider.
      ProxySpec ps = readProxy(n, where + " proxy " + std::to_string(i++));
      // The mark by which readGroups later tells provider nodes from the configuration's own
      // proxies, once both are in cfg.proxies.
      ps.provider = spec.name;
      spec.proxies.push_back(ps);
    }
    cfg.providers.push_back(std::move(spec));
  }
}

// Works in two passes and a final check: first all group names are gathered, so a group may list
// one defined further down; then the members are resolved; then loops are looked for. Needs
// cfg.proxies and cfg.providers complete.
void readGroups(CoreConfig& cfg) {
  const Json& raw = cfg.raw;
  std::unordered_set<std::string> names;
  names.reserve(cfg.proxies.size() + 64);
  // By now cfg.proxies also holds the provider nodes, so a group may list such a node directly,
  // and a group may not take the name of one.
  for (const auto& p : cfg.proxies) names.insert(p.name);
  std::vector<std::string> groupNames;
  if (raw.contains("proxy-groups") && !raw["proxy-groups"].is_null()) {
    if (!raw["proxy-groups"].is_array()) throw ConfigError("proxy-groups: must be a list");
    for (const auto& g : raw["proxy-groups"]) {
      if (!g.is_object() || textOf(g.value("name", Json())).empty())
        throw ConfigError("proxy group: missing name");
      const std::string name = textOf(g["name"]);
      if (isBuiltinProxyName(name) || name == "GLOBAL")
        throw ConfigError("proxy group " + name + ": the name is reserved");
      if (names.count(name)) throw ConfigError("proxy group " + name + ": duplicate name");
      names.insert(name);
      groupNames.push_back(name);
    }
  }
  std::set<std::string> groupSet(groupNames.begin(), groupNames.end());
  // Points into cfg.providers, which must not grow or shrink while this function runs.
  std::map<std::string, const ProviderSpec*> providers;
  for (const auto& p : cfg.providers) providers[p.name] = &p;

  if (!raw.contains("proxy-groups") || raw["proxy-groups"].is_null()) return;
  for (const auto& g : raw["proxy-groups"]) {
    GroupSpec spec;
    spec.name = textOf(g["name"]);
    const std::string where = "proxy group " + spec.name;
    auto type = groupTypeName(textOf(g.value("type", Json())));
    if (!type)
      throw ConfigError(where + ": unsupported group type " + textOf(g.value("type", Json())));
    spec.type = *type;
    spec.hidden = boolOf(g, "hidden", false, where + ": ");
    spec.testUrl = textOf(g.value("url", Json()));
    spec.icon = textOf(g.value("icon", Json()));
    std::unordered_set<std::string> seen;
    // Keeps the first place of a member and drops repeats. The order is therefore the listed
    // proxies, then the included own proxies, then the nodes of the used providers.
    auto add = [&](const std::string& m) {
      if (seen.insert(m).second) spec.members.push_back(m);
    };
    if (g.contains("proxies") && !g["proxies"].is_null()) {
      if (!g["proxies"].is_array()) throw ConfigError(where + ": proxies must be a list");
      for (const auto& m : g["proxies"]) {
        const std::string member = textOf(m);
        // Listed members must exist and are not filtered; the filters below apply to included
        // names only.
        if (!names.count(member) && !isBuiltinProxyName(member))
          throw ConfigError(where + ": proxy " + member + " not found");
        add(member);
      }
    }
    const auto filters = filterList(g, "filter", where);
    const auto excludes = filterList(g, "exclude-filter", where);
    // A name passes when at least one filter matches, or there are none, and no exclude pattern
    // matches. The search matches anywhere in the name, so "HK" accepts "my HK 01".
    auto passes = [&](const std::string& n) {
      if (!filters.empty() &&
          std::none_of(filters.begin(), filters.end(),
                       [&](const std::regex& r) { return std::regex_search(n, r); }))
        return false;
      return std::none_of(excludes.begin(), excludes.end(),
                          [&](const std::regex& r) { return std::regex_search(n, r); });
    };
    const bool includeAll = boolOf(g, "include-all", false, where + ": ");
    const bool includeProxies = includeAll || boolOf(g, "include-all-proxies", false, where + ": ");
    const bool includeProviders =
        includeAll || boolOf(g, "include-all-providers", false, where + ": ");
    // Provider nodes are skipped here although they are in the same list; they come in through
    // `used` below.
    if (includeProxies)
      for (const auto& p : cfg.proxies)
        if (p.provider.empty() && passes(p.name)) add(p.name);
    std::vector<const ProviderSpec*> used;
    if (g.contains("use") && !g["use"].is_null()) {
      if (!g["use"].is_array()) throw ConfigError(where + ": use must be a list");
      for (const auto& u : g["use"]) {
        auto it = providers.find(textOf(u));
        if (it == providers.end())
          throw ConfigError(where + ": provider " + textOf(u) + " not found");
        used.push_back(it->second);
      }
    }
    // A provider may now be in `used` twice, once through "use" and once here, which does no harm
    // because add drops repeated names.
    if (includeProviders)
      for (const auto& p : cfg.providers) used.push_back(&p);
    for (const auto* p : used)
      for (const auto& n : p->proxies)
        if (passes(n.name)) add(n.name);
    if (spec.members.empty()) {
      // The real core falls back to a compatible placeholder for an empty filtered group.
      add("COMPATIBLE");
    }
    cfg.groups.push_back(std::move(spec));
  }

  // Loops between groups would make the core's selection recurse for ever.
  std::map<std::string, const GroupSpec*> byName;
  // The pointers are taken only now that cfg.groups is complete; a push_back could move the
  // elements and leave earlier pointers dangling.
  for (const auto& g : cfg.groups) byName[g.name] = &g;
  std::map<std::string, int> state;  // 1 visiting, 2 done
  // Walks depth first. Meeting a group still marked 1 means the path came back to it: for A -> B
  // -> A, both are marked 1 when A is reached again. Mark 2 keeps a group shared by several others
  // from being walked twice, and names that aren't groups end the walk.
  std::function<void(const std::string&)> visit = [&](const std::string& n) {
    auto it = byName.find(n);
    if (it == byName.end()) return;
    if (state[n] == 1) throw ConfigError("proxy group " + n + ": loop detected in proxy groups");
    if (state[n] == 2) return;
    state[n] = 1;
    for (const auto& m : it->second->members) visit(m);
    state[n] = 2;
  };
  for (const auto& g : cfg.groups) visit(g.name);
}

// Rule providers are not loaded, but their files must stay inside home like any other.
std::set<std::string> readRuleProviders(const CoreConfig& cfg, const fs::path& home) {
  // The returned names let readRuleLine check the payload of a RULE-SET rule.
  std::set<std::string> names;
  const Json& raw = cfg.raw;
  if (!raw.contains("rule-providers") || raw["rule-providers"].is_null()) return names;
  if (!raw["rule-providers"].is_object()) throw ConfigError("rule-providers: must be a map");
  for (auto it = raw["rule-providers"].begin(); it != raw["rule-providers"].end(); ++it) {
    const Json& p = it.value();
    if (!p.is_object()) throw ConfigError("rule provider " + it.key() + ": not a map");
    if (p.contains("path") && p["path"].is_string() && !p["path"].get<std::string>().empty() &&
        !pathInsideHome(home, p["path"].get<std::string>()))
      throw ConfigError("rule provider " + it.key() +
                        ": path is not subpath of home directory: " + p["path"].get<std::string>());
    names.insert(it.key());
  }
  return names;
}

// One rule line; `where` names it in the error. A SUB-RULE sends what its condition matches
// through a named list of "sub-rules:" instead of a proxy.
RuleSpec readRuleLine(const Json& r, const std::string& where, const std::set<std::string>& targets,
                      const std::set<std::string>& ruleProviders,
                      const std::set<std::string>& subRules) {
  if (!r.is_string()) throw ConfigError(where + ": not a text");
  const std::string line = r.get<std::string>();
  auto parts = splitRule(line);
  RuleSpec spec;
  if (parts.empty() || parts[0].empty()) throw ConfigError(where + " [" + line + "]: empty rule");
  spec.type = ruleTypeName(parts[0]);
  // A match rule has no payload, so its target is the second part: "MATCH,DIRECT". Other rules
  // have it third and need at least three parts.
  if (spec.type == "Match") {
    if (parts.size() < 2) throw ConfigError(where + " [" + line + "]: missing target");
    spec.target = parts[1];
  } else {
    if (parts.size() < 3) throw ConfigError(where + " [" + line + "]: format invalid");
    spec.payload = parts[1];
    spec.target = parts[2];
    // Extra parts other than "no-resolve" are ignored, not refused.
    for (size_t k = 3; k < parts.size(); ++k)
      if (lowerAscii(parts[k]) == "no-resolve") spec.noResolve = true;
  }
  if (spec.type == "SubRules") {
    // The size test also refuses a lone "(" or an empty payload, on which front and back would not
    // be allowed. The brackets stay in the payload.
    if (spec.payload.size() < 2 || spec.payload.front() != '(' || spec.payload.back() != ')')
      throw ConfigError(where + " [" + line + "] error: sub-rule condition must be in brackets");
    // Here the target names a sub-rule list, so it is checked against those names and the function
    // returns before the proxy check, which would refuse it.
    if (!subRules.count(spec.target))
      throw ConfigError(where + " [" + line + "] error: sub-rule [" + spec.target + "] not found");
    return spec;
  }
  if (!targets.count(spec.target))
    throw ConfigError(where + " [" + line + "] error: proxy [" + spec.target + "] not found");
  if (spec.type == "RuleSet" && !ruleProviders.count(spec.payload))
    throw ConfigError(where + " [" + line + "] error: rule set [" + spec.payload + "] not found");
  return spec;
}

// Runs after readGroups, since a rule may target a group. Sub-rule lists are read before the main
// rules with the same readRuleLine, so both follow the same checks.
void readRules(CoreConfig& cfg, const std::set<std::string>& ruleProviders) {
  const Json& raw = cfg.raw;
  std::set<std::string> targets;
  for (const auto& p : cfg.proxies) targets.insert(p.name);
  for (const auto& g : cfg.groups) targets.insert(g.name);
  for (const auto& b : builtinProxyNames()) targets.insert(b);
  // GLOBAL is accepted as a target although no proxy or group in the file may bear that name.
  targets.insert("GLOBAL");
  std::set<std::string> subRuleNames;
  const bool hasSubRules = raw.contains("sub-rules") && !raw["sub-rules"].is_null();
  if (hasSubRules) {
    if (!raw["sub-rules"].is_object()) throw ConfigError("sub-rules: must be a map");
    // All list names are gathered before a rule is read, so a SUB-RULE may point to a list that
    // comes later in the file.
    for (auto it = raw["sub-rules"].begin(); it != raw["sub-rules"].end(); ++it)
      subRuleNames.insert(it.key());
  }
  if (hasSubRules) {
    for (auto it = raw["sub-rules"].begin(); it != raw["sub-rules"].end(); ++it) {
      const std::string where = "sub-rules[" + it.key() + "]";
      if (!it.value().is_array()) throw ConfigError(where + ": must be a list");
      std::vector<RuleSpec>& list = cfg.subRules[it.key()];
      int i = 0;
      for (const auto& r : it.value())
        list.push_back(readRuleLine(r, where + "[" + std::to_string(i++) + "]", targets,
                                    ruleProviders, subRuleNames));
    }
    // A sub-rule that reaches itself again would send a connection round for ever.
    std::map<std::string, int> state;  // 1 visiting, 2 done
    // The same marking as in readGroups, with lists as nodes and SUB-RULE targets as edges: if
    // list a sends to b and b back to a, a is met while still marked 1. Each target was already
    // found among the names by readRuleLine.
    std::function<void(const std::string&)> visit = [&](const std::string& n) {
      if (state[n] == 1) throw ConfigError("sub-rules[" + n + "]: loop detected in sub-rules");
      if (state[n] == 2) return;
      state[n] = 1;
      for (const auto& rule : cfg.subRules[n])
        if (rule.type == "SubRules") visit(rule.target);
      state[n] = 2;
    };
    for (const auto& name : subRuleNames) visit(name);
  }
  if (!raw.contains("rules") || raw["rules"].is_null()) return;
  if (!raw["rules"].is_array()) throw ConfigError("rules: must be a list");
  int i = 0;
  for (const auto& r : raw["rules"])
    cfg.rules.push_back(readRuleLine(r, "rules[" + std::to_string(i++) + "]", targets,
                                     ruleProviders, subRuleNames));
}

void readHosts(CoreConfig& cfg) {
  const Json& raw = cfg.raw;
  if (!raw.contains("hosts") || raw["hosts"].is_null()) return;
  if (!raw["hosts"].is_object()) throw ConfigError("hosts: must be a map");
  // A name maps to one address (or name) or to a list of them, as the real core takes it; the
  // stand-in dials the first.
  for (const auto& [name, address] : raw["hosts"].items()) {
    if (address.is_string()) {
      // Names are stored in lower case, so lookups in cfg.hosts must use lower case too. Of two
      // names differing only in case, the later one stays.
      cfg.hosts[lowerAscii(name)] = address.get<std::string>();
      continue;
    }
    if (!address.is_array() || address.empty())
      throw ConfigError("hosts." + name + ": must be an address or a list of addresses");
    // The whole list is checked although only its first entry is kept, so a bad later entry still
    // refuses the file.
    for (const auto& one : address)
      if (!one.is_string())
        throw ConfigError("hosts." + name + ": must be an address or a list of addresses");
    cfg.hosts[lowerAscii(name)] = address.front().get<std::string>();
  }
}

void readListeners(CoreConfig& cfg) {
  const Json& raw = cfg.raw;
  if (!raw.contains("listeners") || raw["listeners"].is_null()) return;
  if (!raw["listeners"].is_array()) throw ConfigError("listeners: must be a list");
  // Listener names must be unique among themselves; they are not compared with proxy or group
  // names.
  std::set<std::string> names;
  for (const auto& l : raw["listeners"]) {
    if (!l.is_object()) throw ConfigError("listener: not a map");
    InboundSpec spec;
    spec.name = textOf(l.value("name", Json()));
    const std::string where = "listener " + spec.name;
    if (spec.name.empty()) throw ConfigError("listener: missing name");
    if (!names.insert(spec.name).second) throw ConfigError(where + ": duplicate name");
    spec.type = lowerAscii(textOf(l.value("type", Json())));
    if (!l.contains("port")) throw ConfigError(where + ": missing port");
    spec.port = portOf(l["port"], where);
    // A "listen" that isn't text is passed over and leaves the value InboundSpec starts with.
    if (l.contains("listen") && l["listen"].is_string())
      spec.listen = l["listen"].get<std::string>();
    spec.proxy = textOf(l.value("proxy", Json()));
    if (l.contains("users") && !l["users"].is_null()) {
      if (!l["users"].is_array()) throw ConfigError(where + ": users must be a list");
      for (const auto& u : l["users"]) {
        // Both keys must be present, but an empty value is accepted, and numbers become text
        // through textOf.
        if (!u.is_object() || !u.contains("username") || !u.contains("password"))
          throw ConfigError(where + ": a user needs username and password");
        spec.users.push_back({textOf(u["username"]), textOf(u["password"])});
      }
    }
    cfg.listeners.push_back(std::move(spec));
  }
}

// Takes ownership of the parsed tree and throws at the first problem, so a caller never receives a
// half-read configuration.
CoreConfig buildConfig(Json parsed, const fs::path& home) {
  // An empty file parses to null and is taken as a map without keys, which leaves the defaults in
  // place.
  if (parsed.is_null()) parsed = Json::object();
  if (!parsed.is_object()) throw ConfigError("configuration must be a map of keys");
  if (depthOf(parsed) > kMaxDepth) throw ConfigError("configuration nested too deeply");
  CoreConfig cfg;
  // Read where it is kept: a large configuration is not held twice while it is read.
  cfg.raw = std::move(parsed);
  const Json& raw = cfg.raw;
  if (raw.contains("external-controller") && !raw["external-controller"].is_null()) {
    cfg.controller = textOf(raw["external-controller"]);
    if (!cfg.controller.empty()) {
      // The last colon is used because an IPv6 address holds colons itself: "[::1]:9090" gives
      // "9090", and ":9090" works without a host.
      auto colon = cfg.controller.rfind(':');
      if (colon == std::string::npos) throw ConfigError("external-controller: missing port");
      // Called for its check only; cfg.controller keeps the full text.
      portOf(Json(cfg.controller.substr(colon + 1)), "external-controller");
    }
  }
  cfg.secret = textOf(raw.value("secret", Json()));
  cfg.pipe = textOf(raw.value("external-controller-pipe", Json()));
  cfg.pipeSddl = textOf(raw.value("external-controller-pipe-sddl", Json()));
  if (raw.contains("mixed-port") && !raw["mixed-port"].is_null())
    cfg.mixedPort = portOf(raw["mixed-port"], "mixed-port");
  cfg.allowLan = boolOf(raw, "allow-lan", false, "");
  cfg.ipv6 = boolOf(raw, "ipv6", false, "");
  if (raw.contains("mode") && !raw["mode"].is_null()) {
    auto m = normaliseMode(textOf(raw["mode"]));
    if (!m) throw ConfigError("mode: unsupported mode " + raw["mode"].dump());
    cfg.mode = *m;
  }
  if (raw.contains("log-level") && !raw["log-level"].is_null()) {
    auto l = normaliseLogLevel(textOf(raw["log-level"]));
    if (!l) throw ConfigError("log-level: unsupported level " + raw["log-level"].dump());
    cfg.logLevel = *l;
  }
  if (raw.contains("tun") && !raw["tun"].is_null()) {
    if (!raw["tun"].is_object()) throw ConfigError("tun: must be a map");
    cfg.tun = raw["tun"];
    // Called only to refuse a value that isn't a boolean; the result isn't needed, since cfg.tun
    // keeps the map as written.
    boolOf(cfg.tun, "enable", false, "tun.");
    // The real core knows three stacks (any case) and refuses the file for any other, TUN off
    // included.
    if (cfg.tun.contains("stack") && !cfg.tun["stack"].is_null()) {
      const Json& stack = cfg.tun["stack"];
      // A stack that isn't text becomes an empty one here and so ends in the same error as an
      // unknown name.
      const std::string s = stack.is_string() ? lowerAscii(stack.get<std::string>()) : "";
      if (s != "gvisor" && s != "system" && s != "mixed")
        throw ConfigError("tun.stack: invalid tun stack " + stack.dump());
    }
  }
  // Shared by the configuration's own proxies and, further down, the provider nodes.
  std::set<std::string> names;
  if (raw.contains("proxies") && !raw["proxies"].is_null()) {
    if (!raw["proxies"].is_array()) throw ConfigError("proxies: must be a list");
    int i = 0;
    for (const auto& p : raw["proxies"]) {
      ProxySpec spec = readProxy(p, "proxy " + std::to_string(i++));
      if (isBuiltinProxyName(spec.name) || spec.name == "GLOBAL")
        throw ConfigError("proxy " + spec.name + ": the name is reserved");
      if (!names.insert(spec.name).second)
        throw ConfigError("proxy " + spec.name + " is the duplicate name");
      cfg.proxies.push_back(std::move(spec));
    }
  }
  readProviders(cfg, home);
  // A provider node whose name is already taken is left out of cfg.proxies without an error, so
  // the configuration's own proxy wins, and then the earlier provider. It must happen before
  // readGroups and readRules, which look names up in cfg.proxies.
  for (const auto& prov : cfg.providers)
    for (const auto& p : prov.proxies)
      if (names.insert(p.name).second) cfg.proxies.push_back(p);
  readGroups(cfg);
  // The rule providers are read first, as the argument, so their paths are checked even when there
  // are no rules.
  readRules(cfg, readRuleProviders(cfg, home));
  readListeners(cfg);
  readHosts(cfg);
  return cfg;
}

// Deepest nesting of brackets and braces (quotes are not looked at, so brackets inside texts
// count too); the YAML reader recurses per level, so absurd nesting is refused before it reads.
int bracketDepth(const std::string& text) {
  // "[[1],[2]]" gives 2. Closing brackets at depth 0 are ignored; otherwise a text beginning with
  // stray ones could go below zero and hide real nesting after them.
  int depth = 0, best = 0;
  for (const char c : text) {
    if (c == '[' || c == '{')
      best = std::max(best, ++depth);
    else if ((c == ']' || c == '}') && depth > 0)
      --depth;
  }
  return best;
}

// Reads JSON as the library's own reader does (a repeated key keeps its first place and takes
// the later value), but gathers each map's entries in a list of their own and moves them into
// the map once it is complete: the ordered map copies every value it holds whenever it grows
// (its keys are constant, so its entries cannot move), which for a large configuration's top
// level meant copying the whole node list a few times over.
class JsonTreeReader : public nlohmann::json_sax<Json> {
 public:
  // Empties the reader, so it is called once, after the parse has finished.
  Json take() { return std::move(root_); }

  bool null() override { return put(nullptr); }
  bool boolean(bool b) override { return put(b); }
  bool number_integer(Json::number_integer_t v) override { return put(v); }
  bool number_unsigned(Json::number_unsigned_t v) override { return put(v); }
  bool number_float(Json::number_float_t v, const std::string&) override { return put(v); }
  bool string(std::string& s) override { return put(std::move(s)); }
  bool binary(Json::binary_t& b) override { return put(Json::binary(std::move(b))); }
  // Each open map or list has its own entry in open_. The innermost is last, and values go there
  // through put.
  bool start_object(std::size_t) override {
    open_.push_back(Open{true, {}, {}, Json()});
    return true;
  }
  // The key waits in its map's own entry. A nested value opens further entries above it, so the
  // key is still there when that value is complete.
  bool key(std::string& k) override {
    open_.back().key = std::move(k);
    return true;
  }
  bool end_object() override {
    // Taken off the stack before put is called below, so that the finished map lands in its parent
    // and not in itself.
    Open o = std::move(open_.back());
    open_.pop_back();
    Json map(Json::value_t::object);
    // Works on the vector beneath the ordered map, whose own insertion would search all earlier
    // keys each time. This also bypasses its check for repeated keys, so the loop below has to do
    // that.
    auto& entries = static_cast<std::vector<std::pair<const std::string, Json>>&>(
        map.get_ref<Json::object_t&>());
    // Room for all entries at once, so the vector never grows and copies during the loop. Repeated
    // keys only leave some of it unused.
    entries.reserve(o.entries.size());
    // A map of more than a few keys finds a repeated one through an index of its own.
    const bool indexed = o.entries.size() > 16;
    std::unordered_map<std::string_view, std::size_t> at;
    for (auto& [k, v] : o.entries) {
      std::optional<std::size_t> seen;
      if (indexed) {
        // The index holds views of the keys in o.entries, so those strings must stay untouched
        // until the loop ends; that is why k is copied into the map below while v is moved.
        const auto [slot, added] = at.try_emplace(k, entries.size());
        if (!added) seen = slot->second;
      } else {
        for (std::size_t i = 0; i < entries.size() && !seen; ++i)
          if (entries[i].first == k) seen = i;
      }
      // {"a":1,"b":2,"a":3} ends as a = 3, b = 2: the second "a" overwrites the value in the first
      // place.
      if (seen)
        entries[*seen].second = std::move(v);
      else
        entries.emplace_back(k, std::move(v));
    }
    return put(std::move(map));
  }
  bool start_array(std::size_t) override {
    open_.push_back(Open{false, {}, {}, Json(Json::value_t::array)});
    return true;
  }
  bool end_array() override {
    Json list = std::move(open_.back().list);
    open_.pop_back();
    return put(std::move(list));
  }
  // Throws instead of returning false, so the failure reaches the catch in parseJsonOrYaml, which
  // then tries YAML. The result of sax_parse can be ignored for that reason.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    throw e;
  }

 private:
  // One map or list still being read: a map uses entries and key, a list uses only `list`.
  struct Open {
    bool isMap;
    std::vector<std::pair<std::string, Json>> entries;
    std::string key;
    Json list;
  };
  // Sends a finished value to where it belongs: the root when nothing is open, otherwise the
  // innermost map, under its waiting key, or the innermost list. Returning true tells the parser
  // to go on.
  bool put(Json v) {
    if (open_.empty()) {
      root_ = std::move(v);
    } else if (open_.back().isMap) {
      open_.back().entries.emplace_back(std::move(open_.back().key), std::move(v));
    } else {
      open_.back().list.push_back(std::move(v));
    }
    return true;
  }
  std::vector<Open> open_;
  Json root_;
};

}  // namespace

// Meant for limits up to 64: depthOf stops counting at 65, so with a limit of 65 or more this
// can't become true.
bool nestedDeeperThan(const Json& j, int limit) { return depthOf(j) > limit; }

Json parseJsonOrYaml(const std::string& text) {
  // Must come before both readers, since they would already have recursed through the nesting by
  // the time a tree could be measured.
  if (bracketDepth(text) > kMaxDepth) throw std::runtime_error("configuration nested too deeply");
  // Read in place: a large configuration's text is not copied for its leading blanks.
  const size_t start = text.find_first_not_of(" \t\r\n");
  // The first non-blank character picks the reader. Blank text has none and goes to YAML, which
  // yields null.
  if (start != std::string::npos && (text[start] == '{' || text[start] == '[')) {
    try {
      JsonTreeReader reader;
      Json::sax_parse(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), &reader);
      return reader.take();
    } catch (const Json::exception& e) {
      // Not strict JSON: YAML flow style may still read it.
      try {
        // For example {mode: rule} has no quotes and fails as JSON, but is valid YAML.
        return yamlToJson(YAML::Load(text), 0);
      } catch (const std::exception&) {
        // When both fail, the JSON message is reported, since the text began like JSON.
        throw std::runtime_error(std::string("invalid JSON: ") + e.what());
      }
    }
  }
  try {
    return yamlToJson(YAML::Load(text), 0);
  } catch (const YAML::Exception& e) {
    throw std::runtime_error(std::string("yaml: ") + e.what());
  }
}

// Returns the resolved path, or none when it leaves home. Both sides are resolved first, so ".."
// parts and symbolic links in the existing part of the path are followed before comparing. With
// home /h, "a/../../x" resolves to /x and is refused. The file need not exist, and home itself
// counts as inside.
std::optional<fs::path> pathInsideHome(const fs::path& home, const std::string& path) {
  // System calls end a path at its first NUL, so a text holding one could be checked as one path
  // and opened as another.
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  fs::path base = fs::weakly_canonical(fs::absolute(home));
  fs::path p(path);
  fs::path full = p.is_absolute() ? p : base / p;
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(full, ec);
  if (ec) return std::nullopt;
  auto rel = resolved.lexically_relative(base);
  // An empty result means no relative path exists, as between two Windows drives; a leading ".."
  // means the path lies outside home.
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  return resolved;
}

// Returns the lower-case form, so "Rule" becomes "rule" and later code can compare exactly.
std::optional<std::string> normaliseMode(const std::string& mode) {
  const std::string m = lowerAscii(mode);
  if (m == "rule" || m == "global" || m == "direct") return m;
  return std::nullopt;
}

// Takes these five spellings in any case; a short form such as "warn" gives none.
std::optional<std::string> normaliseLogLevel(const std::string& level) {
  const std::string l = lowerAscii(level);
  if (l == "debug" || l == "info" || l == "warning" || l == "error" || l == "silent") return l;
  return std::nullopt;
}

const std::vector<std::string>& builtinProxyNames() {
  static const std::vector<std::string> kNames = {"DIRECT", "REJECT", "REJECT-DROP", "PASS",
                                                  "COMPATIBLE"};
  return kNames;
}

// Compares exactly, so "direct" is not a built-in name and may be used for a proxy.
bool isBuiltinProxyName(const std::string& name) {
  const auto& n = builtinProxyNames();
  return std::find(n.begin(), n.end(), name) != n.end();
}

// Lets no std::exception out: on failure the config stays unset and error holds the message, so
// callers test the result instead of catching.
ConfigResult parseConfigText(const std::string& text, const fs::path& home) {
  ConfigResult result;
  try {
    result.config = buildConfig(parseJsonOrYaml(text), home);
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

// Fails with a message of its own for a missing, oversized or unreadable file; anything wrong in
// the content comes from parseConfigText.
ConfigResult loadConfigFile(const fs::path& file, const fs::path& home) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec))
    return {std::nullopt, "config file not found: " + file.string()};
  // The limit is 64 MiB. As with provider files, a failed size query returns the largest value and
  // is refused here.
  if (fs::file_size(file, ec) > 64u * 1024u * 1024u)
    return {std::nullopt, "config file too large: " + file.string()};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {std::nullopt, "cannot read config file: " + file.string()};
  std::stringstream buf;
  buf << in.rdbuf();
  return parseConfigText(buf.str(), home);
}

}  // namespace vusk::testbed
