/*
 * Builds the configuration handed to the core from the user's profile, the app's settings and the
 * remote configuration. One long coroutine carries a single map through ordered steps: inbound and
 * general keys, TUN, sniffer, providers, DNS, rules, nodes, then a summary of the applied rules.
 * Later steps read what earlier ones wrote, so their order matters. The environment supplies
 * callbacks for everything external, and the steps check for an absent one before calling it. A
 * wrapper at the end runs the coroutine and adds the selections, test URL and IPv6 intent.
 */
#include "core_config/generator.h"

#include <QString>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "core_config/conversions.h"
#include "core_config/dns_rewrites.h"
#include "core_config/domain_patterns.h"
#include "core_config/inbound_keys.h"
#include "core_config/node_compat.h"
#include "core_config/node_line.h"
#include "core_config/node_pruning.h"
#include "core_config/rule_rewrites.h"
#include "core_config/tun_sniffer.h"
#include "core_config/veltra_nodes.h"
#include "core_config/yaml_reader.h"
#include "foundation/preferences_store.h"

namespace vusk {

namespace fs = std::filesystem;

namespace {

// Pieces of `value` between any of the `separators`, empty pieces dropped.
std::vector<std::string> splitOnAny(const std::string& value, std::string_view separators) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : value) {
    if (separators.find(c) != std::string_view::npos) {
      if (!cur.empty()) out.push_back(std::move(cur));
      // A moved-from string has unspecified content, so it is cleared before the next piece is
      // collected.
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// Pieces of a value split on "[, ;]+", empty pieces dropped.
std::vector<std::string> splitPieces(const std::string& value) { return splitOnAny(value, ", ;"); }

// Gives the map under the key, first replacing a missing value or one of another kind with an
// empty map. Whatever non-map value stood there is lost.
ConfigValue& mapAt(ConfigValue& m, const char* key) {
  ConfigValue* v = cfg::get(m, key);
  if (!cfg::isMap(v)) {
    m[key] = ConfigValue::object();
    v = cfg::get(m, key);
  }
  return *v;
}

ConfigValue textList(const std::vector<std::string>& v) {
  ConfigValue out = ConfigValue::array();
  for (const auto& s : v) out.push_back(s);
  return out;
}

// Path components of a provider path as the core would read them (either separator).
std::vector<std::string> pathComponents(const std::string& path) { return splitOnAny(path, "/\\"); }

bool isAbsoluteProviderPath(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  // A drive letter ("C:\...", also "C:foo", which Windows reads against that drive).
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Removes a refused provider and what names it, so the core does not refuse the whole file.
void refuseProvider(ConfigValue& m, const char* section, const std::string& name) {
  // Group "use" lists name proxy providers, while RULE-SET rules name rule providers, so the
  // section decides which references go. Refusing the rule provider "ads" also drops
  // "RULE-SET,ads,REJECT". The rule keyword is compared without case, the provider name exactly.
  if (ConfigValue* providers = cfg::get(m, section); cfg::isMap(providers)) providers->erase(name);
  if (std::string_view(section) == "proxy-providers") {
    if (ConfigValue* groups = cfg::get(m, "proxy-groups"); cfg::isList(groups)) {
      for (auto& g : *groups) {
        ConfigValue* use = g.is_object() ? cfg::get(g, "use") : nullptr;
        if (!cfg::isList(use)) continue;
        ConfigValue kept = ConfigValue::array();
        for (const auto& u : *use) {
          if (!(u.is_string() && u.get<std::string>() == name)) kept.push_back(u);
        }
        *use = std::move(kept);
      }
    }
  } else if (ConfigValue* rules = cfg::get(m, "rules"); cfg::isList(rules)) {
    ConfigValue kept = ConfigValue::array();
    for (const auto& r : *rules) {
      if (r.is_string()) {
        auto parts = cfg::split(r.get<std::string>(), ',');
        if (parts.size() >= 2 && cfg::iequals(cfg::trim(parts[0]), "RULE-SET") &&
            cfg::trim(parts[1]) == name)
          continue;
      }
      kept.push_back(r);
    }
    *rules = std::move(kept);
  }
}

void rewriteProviderPaths(ConfigValue& m, const char* section, bool proxies,
                          const GeneratorEnv& env) {
  ConfigValue* providers = cfg::get(m, section);
  // An empty "proxy-providers:" line reads as null: the same as none.
  if (cfg::isNone(providers)) return;
  if (!providers->is_object()) throw std::runtime_error(std::string(section) + " is not a map");
  // Names are collected and removed after the loop, because erasing from the map during the walk
  // would invalidate its iterator.
  std::vector<std::string> refused;
  for (auto it = providers->begin(); it != providers->end(); ++it) {
    ConfigValue& p = it.value();
    if (!p.is_object()) continue;
    const ConfigValue* type = cfg::get(p, "type");
    const ConfigValue* url = cfg::get(p, "url");
    // A provider of type http with a URL gets a cache path chosen by the app, whatever path the
    // profile gave, so the confinement check below concerns only the others.
    if (cfg::isText(type) && type->get<std::string>() == "http" && !cfg::isNone(url)) {
      const std::string u = cfg::textForm(*url);
      const fs::path cache = proxies ? proxyProviderCachePath(env.profilesDirectory, u)
                                     : ruleProviderCachePath(env.profilesDirectory, u);
      p["path"] = cache.string();
      continue;
    }
    // The provider keeps its own path: outside input naming a file the core will read or write.
    const ConfigValue* path = cfg::get(p, "path");
    if (cfg::isNone(path)) continue;
    const std::string text = cfg::textForm(*path);
    if (!isConfinedProviderPath(text, env.coreHome)) {
      refused.push_back(it.key());
      if (env.log)
        env.log(std::string("[setup] ") + section + "「" + it.key() +
                "」的 path 指向核心目录之外,已拒绝: " + text);
    }
  }
  for (const auto& name : refused) refuseProvider(m, section, name);
}

// An entry starting with "=" must equal the whole node name; any other entry matches anywhere
// inside it. "=hk 01" takes only the node "HK 01", while "hk" takes "HK 02" as well. Only the node
// name is trimmed and lower-cased here, so the entries have to arrive in lower case.
bool keepListMatches(const std::string& nodeName, const std::vector<std::string>& keep) {
  const std::string n = cfg::lower(cfg::trim(nodeName));
  for (const auto& entry : keep) {
    if (cfg::startsWith(entry, "=")) {
      if (n == entry.substr(1)) return true;
    } else if (n.find(entry) != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

// --- small interfaces ---

TextMap<std::string> dropSmartGroupSelections(const TextMap<std::string>& selectedMap,
                                              const ConfigValue& config) {
  // Collects the names of groups whose type is exactly "smart", then copies the selections without
  // them. Without such a group the map is returned as it came.
  std::set<std::string> smart;
  if (const ConfigValue* groups = cfg::get(config, "proxy-groups"); cfg::isList(groups)) {
    for (const auto& g : *groups) {
      if (!g.is_object()) continue;
      const ConfigValue* type = cfg::get(g, "type");
      if (type == nullptr || cfg::textForm(*type) != "smart") continue;
      if (auto n = cfg::entryName(g)) smart.insert(*n);
    }
  }
  if (smart.empty()) return selectedMap;
  TextMap<std::string> out;
  for (const auto& [k, v] : selectedMap) {
    if (smart.count(k) == 0) out.insert_or_assign(k, v);
  }
  return out;
}

QCoro::Task<std::optional<NodeLine>> readStoredNodeLine(
    PreferencesStore& prefs, std::function<std::optional<NodeLine>(const Json&)> parse) {
  // No stored text, empty text, no parser and text that fails to parse all end as none, so callers
  // need no error handling of their own for a damaged preference.
  try {
    const std::optional<QString> text =
        co_await prefs.prefsGetString(QString::fromLatin1(prefkey::kNodeLine));
    if (!text || text->isEmpty()) co_return std::nullopt;
    const Json json = Json::parse(text->toStdString());
    if (!parse) co_return std::nullopt;
    co_return parse(json);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

// The file name comes from the URL alone, so providers with the same URL share one cached file,
// even across profiles. Proxies and rules use separate directories, so one URL used for both does
// not collide.
fs::path proxyProviderCachePath(const fs::path& profilesDirectory, const std::string& url) {
  return profilesDirectory / "providers" / "_shared" / "proxies" / providerCacheFileName(url);
}

fs::path ruleProviderCachePath(const fs::path& profilesDirectory, const std::string& url) {
  return profilesDirectory / "providers" / "_shared" / "rules" / providerCacheFileName(url);
}

// Decides from the text alone, component by component, without touching the disk. With the home
// "/opt/core", "/opt/core/p.yaml" passes, while "/opt/core2/p.yaml" fails because "core2" differs
// from "core"; a plain prefix comparison would have let it through.
bool isConfinedProviderPath(const std::string& path, const fs::path& coreHome) {
  const std::vector<std::string> parts = pathComponents(path);
  for (const auto& c : parts) {
    // Refused wherever it stands, even in "a/../b", which would stay inside; so the comparison
    // below needs no resolving of parent steps.
    if (c == "..") return false;
  }
  if (!isAbsoluteProviderPath(path)) return true;
  // Without a known home there is nothing to compare an absolute path with, so it is refused.
  if (coreHome.empty()) return false;
  const std::vector<std::string> home = pathComponents(coreHome.lexically_normal().string());
  std::vector<std::string> inside = parts;
  // "." components mean nothing; compare what is left.
  inside.erase(std::remove(inside.begin(), inside.end(), "."), inside.end());
  // The path needs at least one component more than the home: the home directory itself is no
  // provider file. This also keeps the index below within range.
  if (inside.size() <= home.size()) return false;
  // Drive letters compare without case, as Windows does.
  for (std::size_t i = 0; i < home.size(); ++i) {
    const bool drive = i == 0 && home[i].size() == 2 && home[i][1] == ':';
    if (drive ? !cfg::iequals(home[i], inside[i]) : home[i] != inside[i]) return false;
  }
  return true;
}

// Gives the last component, cut at either separator, or none when the path is empty or only
// separators.
std::optional<std::string> ownExecutableName(const std::string& executablePath) {
  const auto parts = pathComponents(executablePath);
  if (parts.empty()) return std::nullopt;
  return parts.back();
}

ConfigValue splitHostsValue(const std::string& value) {
  auto pieces = splitPieces(value);
  if (pieces.size() >= 2) return textList(pieces);
  return value;
}

void prependPanelDirectRules(ConfigValue& config, const GeneratorRemoteView& remote,
                             const std::optional<std::string>& executableName, const LineLog& log) {
  // A failure here is logged and swallowed, so that these optional rules cannot stop the build.
  try {
    if (!remote.loaded()) return;
    // The rules are added only when an API proxy exists, either a configured URL or nodes in the
    // remote text.
    if (remote.configuredApiProxyUrl.empty() && builtInApiProxyJson(remote.apiProxyText).empty())
      return;
    const int n = prependProcessDirectRules(config, remote.panelDomains, executableName);
    if (n > 0 && log) log("[rules] 本 App 访问面板直连: 前置 " + std::to_string(n) + " 条");
  } catch (const std::exception& e) {
    if (log) log(std::string("[rules] 本 App 访问面板直连: 跳过(") + e.what() + ")");
  }
}

// --- the generator ---

QCoro::Task<ConfigValue> generateCoreConfig(Config config, std::shared_ptr<Ipv6IntentHolder> holder,
                                            ClashConfig clashConfig, GeneratorEnv env) {
  // The parameters are taken by value because a coroutine can suspend and outlive its caller's
  // arguments. This reference and the one to the TUN settings below point into the coroutine's own
  // frame.
  const LineLog& log = env.log;
  // 1. The current profile.
  const Profile* current = config.currentProfile();
  // Without a current profile the result is an empty map and the holder is left unset; the wrapper
  // below then falls back to the IPv6 setting it was given.
  if (current == nullptr) co_return ConfigValue::object();
  const Profile profile = *current;

  // 2. Its configuration.
  ConfigValue m = ConfigValue::object();
  if (env.getProfileConfig) {
    ConfigValue loaded = co_await env.getProfileConfig(profile.id);
    // Anything but a map is ignored, and the build goes on from an empty configuration with the
    // app's settings.
    if (loaded.is_object()) m = std::move(loaded);
  }
  // The steps below add a few dozen top-level keys: the map grows once, before them.
  cfg::makeRoom(m, m.size() + 64);

  // 3. The working settings.
  ClashConfig c = clashConfig;
  c.tun = tunForRouteMode(clashConfig.tun, config.networkProps.routeMode);
  const Tun& t = c.tun;

  // 4-5. Inbound keys and the controller settings.
  stripInboundKeys(m, log);
  // Written after the inbound keys are stripped, so the app's values are the ones that remain.
  m["external-controller"] = std::string(enumJsonText(c.externalController));
  m["external-ui"] = "";
  m["interface-name"] = "";
  m["external-ui-url"] = "";
  m["auto-detect-interface"] = true;
  m["tcp-concurrent"] = c.tcpConcurrent;
  m["unified-delay"] = c.unifiedDelay;

  // 6. IPv6 intent and effective flag.
  const bool switched = co_await autoEnableIpv6ForNodes(m, c.ipv6, env.ipv6);
  if (switched) c.ipv6 = true;
  const bool intent = c.ipv6;
  // The holder gets the wish, not the outcome. With IPv6 on and no usable route, the holder has
  // true while the configuration says false.
  if (holder) holder->value = intent;
  // Stays false when there is no route detector, so IPv6 is switched on only after a positive
  // answer. The DNS and node line steps below rely on this flag too.
  bool effective = false;
  if (intent && env.detectIpv6Route) effective = co_await env.detectIpv6Route();
  if (intent && !effective && log) log("[ipv6] 底层网络无可用 IPv6 → 本次配置按 ipv6=false 下发");
  m["ipv6"] = effective;

  // 7-9. Log level, ports, modes.
  const LogLevel level =
      (c.logLevel == LogLevel::debug || c.logLevel == LogLevel::app) ? LogLevel::info : c.logLevel;
  // The app's debug and app levels reach the core as info; the others keep their names.
  m["log-level"] = std::string(enumName(level));
  m["keep-alive-interval"] = c.keepAliveInterval;
  m["mixed-port"] = c.mixedPort;
  m["port"] = c.port;
  m["socks-port"] = c.socksPort;
  m["redir-port"] = c.redirPort;
  m["tproxy-port"] = c.tproxyPort;
  m["find-process-mode"] = std::string(enumName(c.findProcessMode));
  m["allow-lan"] = c.allowLan;
  m["mode"] = std::string(enumName(c.mode));

  // 10. TUN.
  {
    // The profile's block is kept and only the keys written here are replaced, so other TUN keys
    // of the profile survive.
    ConfigValue& tun = mapAt(m, "tun");
    tun["enable"] = t.enable;
    tun["device"] = t.device;
    tun["dns-hijack"] = textList(t.dnsHijack);
    setTunStack(tun, coreTunStackName(t.stack));
    tun["route-address"] = textList(t.routeAddress);
    tun["auto-route"] = t.autoRoute;
    setStrictRouteWithAutoRoute(tun);
    // The profile's value goes first, so the call after it starts without one.
    tun.erase("dns-mode");
    setTunDnsModeHijack(tun);
    tun["mtu"] = t.mtu;
  }

  // 11. Geo data.
  m["geodata-loader"] = std::string(enumName(c.geodataLoader));
  m["geodata-mode"] = false;

  // 12-13. Sniffer.
  const QuicBlockMode quicAtSniffer = env.quicMode ? env.quicMode() : QuicBlockMode::block;
  // Three cases: switched off, the whole block shrinks to a disabled one; switched on, the
  // profile's block is kept with enable forced to true; without a usable block, the default is
  // built according to the QUIC mode.
  if (!c.snifferEnable) {
    m["sniffer"] = ConfigValue::object({{"enable", false}});
  } else if (ConfigValue* s = cfg::get(m, "sniffer"); cfg::isMap(s)) {
    (*s)["enable"] = true;
  } else {
    m["sniffer"] = defaultSniffer(quicAtSniffer == QuicBlockMode::block);
  }
  if (ConfigValue* sniff = cfg::get(m["sniffer"], "sniff"); cfg::isMap(sniff)) {
    for (auto it = sniff->begin(); it != sniff->end(); ++it) {
      ConfigValue* ports = it.value().is_object() ? cfg::get(it.value(), "ports") : nullptr;
      if (!cfg::isList(ports)) continue;
      // Ports may be numbers or texts in the profile; all are written as text, so 443 becomes
      // "443" and "8080-8880" stays as it is.
      ConfigValue texts = ConfigValue::array();
      for (const auto& p : *ports) texts.push_back(cfg::textForm(p));
      *ports = std::move(texts);
    }
  }

  // 14-16. Profile block and providers.
  if (cfg::isNone(cfg::get(m, "profile"))) m["profile"] = ConfigValue::object();
  // This error is not caught in this function, so it fails the whole build; the same holds for
  // providers that are not a map and rules that are not a list.
  if (!m["profile"].is_object()) throw std::runtime_error("profile is not a map");
  rewriteProviderPaths(m, "proxy-providers", true, env);
  rewriteProviderPaths(m, "rule-providers", false, env);
  m["profile"]["store-selected"] = false;

  // 17. Geo URLs: the app settings, then the remote configuration, then the profile.
  {
    ConfigValue geo = geoXUrlToJson(c.geoXUrl);
    if (env.remote) {
      for (const auto& [k, v] : env.remote().geoDataUrls) {
        // A blank value does not count as a choice and leaves the earlier layer's URL in place.
        if (!cfg::isBlankText(v)) geo[k] = v;
      }
    }
    if (const ConfigValue* own = cfg::get(m, "geox-url"); cfg::isMap(own)) {
      for (auto it = own->begin(); it != own->end(); ++it) {
        if (it.value().is_string() && !cfg::isBlankText(it.value().get<std::string>()))
          geo[it.key()] = it.value();
      }
    }
    m["geox-url"] = std::move(geo);
  }

  // 18-19. User agent and hosts.
  if (c.globalUa) m["global-ua"] = *c.globalUa;
  if (cfg::get(m, "hosts") == nullptr) m["hosts"] = ConfigValue::object();
  if (!c.hosts.empty()) {
    ConfigValue& hosts = mapAt(m, "hosts");
    for (const auto& [name, value] : c.hosts) hosts[name] = splitHostsValue(value);
  }

  // 20. DNS.
  {
    const ConfigValue* old = cfg::get(m, "dns");
    // A copy, because the old pointer leads into the block that is replaced below.
    ConfigValue profileDns = cfg::isMap(old) ? *old : ConfigValue::object();
    const bool profileEnabled = cfg::isTrue(cfg::get(profileDns, "enable"));
    // The app's DNS settings apply when the user asked for it, or when the profile's own DNS is
    // missing or not enabled. Otherwise the profile's block stays, and only the later steps touch
    // it.
    if (config.overrideDns || !profileEnabled) {
      Dns d = c.dns;
      // Only the local copy of the settings gains the system resolver, and only where the profile
      // brings no enabled DNS of its own.
      if (!profileEnabled) d.nameserver.push_back("system://");
      // Starts from the profile's keys and lays the app's over them, so keys the app does not set
      // survive from the profile.
      ConfigValue n = profileDns;
      const ConfigValue over = dnsOverrideMap(d);
      for (auto it = over.begin(); it != over.end(); ++it) n[it.key()] = it.value();
      // Erased after the merge, so neither the profile's nor the app's fallback remains in the
      // block.
      n.erase("fallback");
      n.erase("fallback-filter");
      carryFakeIpFilterMode(n, profileDns);
      // The policy is rebuilt from the app's settings alone; entries of the profile's policy are
      // not carried over.
      ConfigValue policy = ConfigValue::object();
      for (const auto& [domain, servers] : d.nameserverPolicy)
        policy[domain] = splitHostsValue(servers);
      n["nameserver-policy"] = std::move(policy);
      m["dns"] = std::move(n);
    } else if (!cfg::isMap(old)) {
      m["dns"] = ConfigValue::object();
    }
  }
  // 21-23.
  if (effective && cfg::isMap(cfg::get(m, "dns"))) m["dns"]["ipv6"] = true;
  if (ConfigValue* dns = cfg::get(m, "dns"); cfg::isMap(dns)) {
    const int n = appendFakeIpFilterDefaults(*dns);
    if (n > 0 && log)
      log("[dns] fake-ip-filter 追加 " + std::to_string(n) +
          " 条预置排除域名(局域网 / 校时 / STUN / 主机联机)");
    const std::vector<std::string> excl =
        env.fakeIpExclusions ? env.fakeIpExclusions() : std::vector<std::string>{};
    if (!excl.empty()) {
      const int k = appendUserFakeIpExclusions(*dns, excl);
      if (log)
        log("[dns] fake-ip-filter 用户排除域名 " + std::to_string(excl.size()) + " 条,追加 " +
            std::to_string(k) + " 条" +
            (k == 0 ? "(订阅不是 fake-ip 黑名单模式,或已在名单里)" : ""));
    }
    localizeDnsListen(*dns, c.allowLan);
  }

  // 24. Rules go after everything set so far.
  ConfigValue rules = ConfigValue::array();
  if (const ConfigValue* r = cfg::get(m, "rules"); r != nullptr && !r->is_null()) {
    if (!r->is_array()) throw std::runtime_error("rules is not a list");
    rules = *r;
  }
  // Assigning to an existing key would leave it at its old position, so the key is erased and
  // added again.
  m.erase("rules");
  // An active script takes precedence: with one, the profile's override rules are neither merged
  // nor allowed to empty the list.
  const bool overrideActive =
      profile.overrideData.enable && activeScript(config.scriptProps) == nullptr;
  // In override mode the profile's rules are emptied here, and the user's rules come in at step
  // 32. In the other mode they join the existing ones.
  if (overrideActive && profile.overrideData.rule.type == OverrideRuleType::override)
    rules = ConfigValue::array();
  m["rules"] = std::move(rules);

  // 25-26. Node repair and domain patterns.
  dropRejectedNodes(m, log);
  checkDomainPatterns(m, log);

  // 27. Node line.
  try {
    std::optional<NodeLine> line;
    if (env.readStoredNodeLine) line = co_await env.readStoredNodeLine();
    if (line) {
      // A colon in the host marks an IPv6 address such as "2001:db8::1". Without effective IPv6
      // every node moved to it would be unreachable, so the line is not applied.
      if (line->host.find(':') != std::string::npos && !effective) {
        if (log)
          log("[node_line] 线路「" + line->name + "」入口是 IPv6 地址但 IPv6 未生效,本次不套用");
      } else {
        std::vector<std::string> keep;
        if (env.remote) {
          for (const auto& k : env.remote().nodeLineKeep) keep.push_back(k);
        }
        int exceptions = 0;
        // The callback returns true for a node that keeps its own entry address. Hidden API nodes
        // are kept silently; only matches of the remote keep list count as exceptions in the log.
        const int applied = applyNodeLine(m, line->host, [&](const ConfigValue& node) {
          const std::string name = cfg::entryName(node).value_or("");
          if (isHiddenApiName(name)) return true;
          if (!keep.empty() && keepListMatches(name, keep)) {
            ++exceptions;
            return true;
          }
          return false;
        });
        if (log)
          log("[node_line] 线路「" + line->name + "」已套用到 " + std::to_string(applied) +
              " 个节点" +
              (exceptions >= 1 ? ",例外 " + std::to_string(exceptions) + " 个保持原入口" : ""));
      }
    }
  } catch (const std::exception&) {
    // A node line that cannot be read is not applied.
  }

  // 28. Built-in API proxy.
  {
    int port = 28910;
    if (env.ensureUniqueApiInboundPort)
      port = co_await env.ensureUniqueApiInboundPort(usedListenPorts(m));
    ApiInboundCredentials creds;
    if (env.apiInboundCredentials) creds = co_await env.apiInboundCredentials();
    // Stays none without a remote configuration; the reset below runs in either case.
    std::optional<std::string> text;
    if (env.remote) {
      const GeneratorRemoteView r = env.remote();
      text = builtInApiProxyNodesOrNull(r.exists, r.state, r.apiProxyText);
    }
    resetBuiltInApiProxy(m, text, creds, port);
    logBadBuiltInApiNodes(log);
  }

  // 29. Proxy chains.
  try {
    // The default chains serve when there is no loader. An error in loading or injecting is logged
    // and the build continues.
    ProxyChainConfig chains = defaultProxyChainConfig();
    if (env.loadProxyChainForBuild) chains = co_await env.loadProxyChainForBuild();
    injectProxyChains(m, chainTriples(chains), chains.nodes);
  } catch (const std::exception& e) {
    if (log) log(std::string("[proxy_chain] 注入跳过: ") + e.what());
  }

  // 30. Device-bound keys never reach the core from a profile.
  try {
    stripVeltraProfileKeys(m);
  } catch (const std::exception& e) {
    // If the regular removal throws, the keys are erased here one by one, so a failure does not
    // let them through. The log gets only the exception's type, not its message.
    for (auto key : kVeltraProfileKeys) m.erase(std::string(key));
    if (log) log(std::string("[veltra] 注入跳过: ") + typeid(e).name());
  }

  // 31-32. QUIC and override rules.
  const QuicBlockMode quic = env.quicMode ? env.quicMode() : QuicBlockMode::block;
  const QuicEffective q = applyQuicBlock(m, quic, log);
  writeQuicBlockFlag(m, quic);
  auto rulesLength = [&m] {
    const ConfigValue* r = cfg::get(m, "rules");
    return cfg::isList(r) ? static_cast<long long>(r->size()) : 0LL;
  };
  // The rule count is taken around each step that adds rules: a and b around the override merge, g
  // and h around the panel rules, h and k around the app's routing rules. The summary in step 37
  // turns the differences into positions, so a new step that adds rules needs a place outside
  // these pairs.
  const long long a = rulesLength();
  if (overrideActive) mergeOverrideRules(m, overrideRuleTexts(profile.overrideData), log);
  const long long b = rulesLength();

  // 33. Panel information entries out of the automatic groups.
  if (const int n = dropDuplicateAutoGroupEntries(m); n > 0 && log)
    log("[nodes] 自动类分组里摘掉 " + std::to_string(n) + " 个重复条目(面板插入的套餐信息节点)");

  // 34. DNS upstream and local DNS.
  {
    // The upstream is replaced before the proxy routing below, so that the entries written here
    // are also considered for the proxy group.
    const DnsUpstreamChoice up = env.dnsUpstream ? env.dnsUpstream() : DnsUpstreamChoice{};
    const auto urls = overseasDohUrls(up.mode, up.custom);
    if (urls && cfg::isMap(cfg::get(m, "dns"))) {
      const int changed = applyOverseasDns(m["dns"], *urls);
      if (log)
        log("[dns] 海外 DNS 改用 " + std::string(enumName(up.mode)) + "(动了 " +
            std::to_string(changed) + " 处,国内解析不动)");
    }
    std::set<std::string> extra;
    if (auto host = customDohHost(up.mode, up.custom)) extra.insert(*host);
    if (const int n = routeForeignDohViaProxy(m, extra); n > 0 && log)
      log("[dns] " + std::to_string(n) + " 条国外加密 DNS 改为经代理组查询(直连在国内会被重置)");
    // The log is tested last in the condition, so the block is completed even when no log is set.
    if (ConfigValue* dns = cfg::get(m, "dns");
        cfg::isMap(dns) && ensureDirectNameserver(*dns) && log)
      log("[dns] 补 direct-nameserver:直连域名不经节点解析(节点不通时国内网站照常)");
    // Comes last among the DNS steps and so works on the block they have produced. With TUN
    // enabled the wish is only logged, and the block stays as it is.
    if (env.useLocalDns && env.useLocalDns()) {
      if (ConfigValue* dns = cfg::get(m, "dns"); cfg::isMap(dns)) {
        if (!t.enable) {
          useLocalDns(*dns);
          if (log) log("[dns] 使用本地 DNS:查询和节点域名解析改用当前网络的 DNS");
        } else if (log) {
          log("[dns] 使用本地 DNS 已开,但电脑开着 TUN 时不支持,本次按订阅原样");
        }
      }
    }
  }

  // 35-36. The app's own rules in front.
  const long long g = rulesLength();
  // Both steps put their rules in front, and the core takes the first rule that matches. The app's
  // routing rules run second, so they stand before the panel rules and win.
  if (env.remote) prependPanelDirectRules(m, env.remote(), env.ownExecutableName, log);
  const long long h = rulesLength();
  prependAppRoutingRules(m, config, log);
  const long long k = rulesLength();

  // 37. The applied-rules summary.
  if (env.publishRulesSummary) {
    std::vector<std::string> userRules;
    const ConfigValue& all = m["rules"];
    // Differences below zero count as none, in case a step shortened the list.
    const long long appCount = std::max(k - h, 0LL);
    const long long panelCount = std::max(h - g, 0LL);
    const long long overrideCount = std::max(b - a, 0LL);
    for (long long i = 0; i < appCount && i < static_cast<long long>(all.size()); ++i)
      userRules.push_back(cfg::textForm(all[static_cast<std::size_t>(i)]));
    // With a=100, b=103, g=103, h=105 and k=109, the app's rules are at 0 to 3, the panel's at 4
    // and 5, the override's at 6 to 8. The panel rules are passed over. This holds only while each
    // step puts its rules at the head of the list.
    for (long long i = appCount + panelCount;
         i < appCount + panelCount + overrideCount && i < static_cast<long long>(all.size()); ++i)
      userRules.push_back(cfg::textForm(all[static_cast<std::size_t>(i)]));
    env.publishRulesSummary(effectiveQuicState(q, userRules));
  }

  // 38. Node compatibility.
  applyHealthCheckDefaults(m, log);
  // The node fixes run after the API proxy and the chains have been added, so those nodes are
  // covered too.
  forceIpv4Prefer(m);
  if (const int n = addRealityFingerprint(m); n > 0 && log)
    log("[nodes] " + std::to_string(n) + " 个 REALITY 节点缺 client-fingerprint,已补 " +
        std::string(kDefaultClientFingerprint));
  if (const int n = forceGvisorIpStack(m); n > 0 && log)
    log("[nodes] " + std::to_string(n) + " 个节点沿用 gvisor 网络栈");

  co_return m;
}

QCoro::Task<SetupParams> buildSetupParams(Config config, ClashConfig clashConfig,
                                          GeneratorEnv env) {
  // Shared with the coroutine, which writes the IPv6 intent into it; it is read only after the
  // await below has finished.
  auto holder = std::make_shared<Ipv6IntentHolder>();
  // Saved now, because the settings are moved into the generator below.
  const bool handedIpv6 = clashConfig.ipv6;
  const std::string testUrl = config.appSetting.testUrl;
  const Profile* current = config.currentProfile();
  const TextMap<std::string> selected = current ? current->selectedMap : TextMap<std::string>{};
  ConfigValue generated =
      co_await generateCoreConfig(config, holder, std::move(clashConfig), std::move(env));
  SetupParams params;
  // The selections are filtered against the generated configuration, not the profile's raw one, so
  // the groups are judged as the core will see them.
  params.selectedMap =
      current ? dropSmartGroupSelections(selected, generated) : TextMap<std::string>{};
  params.config = std::move(generated);
  params.testUrl = testUrl;
  // The holder is empty when the generator returned early for lack of a profile; the setting saved
  // above then serves.
  params.ipv6Intent = holder->value.value_or(handedIpv6);
  co_return params;
}

}  // namespace vusk
