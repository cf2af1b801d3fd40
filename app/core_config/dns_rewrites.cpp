/*
 * Rewrites the DNS part of a configuration: it swaps well-known overseas resolvers for chosen
 * ones, sends overseas encrypted resolvers through a proxy group, and fills the resolver lists
 * that such changes call for. A fixed host table decides what counts as foreign. Routing takes its
 * group from the last MATCH rule and appends it to an entry after "#"; ensureDirectNameserver
 * reads that mark, so its result depends on whether routing has already run. The functions that
 * take a DNS map or configuration by non-const reference change it in place.
 */
#include "core_config/dns_rewrites.h"

#include <algorithm>
#include <array>

#include "core_config/ip_text.h"
#include "core_config/rule_checks.h"
#include "core_config/uri_text.h"

namespace vusk {

using namespace cfg;

namespace {

// Compared as whole lower-case strings: a host in capitals does not match, and a subdomain counts
// only when it is listed itself.
constexpr std::array<std::string_view, 18> kForeignResolvers = {
    // Cloudflare
    "cloudflare-dns.com", "one.one.one.one", "1dot1dot1dot1.cloudflare-dns.com", "1.1.1.1",
    "1.0.0.1",
    // Google Public DNS
    "dns.google", "dns.google.com", "8.8.8.8", "8.8.4.4",
    // Quad9
    "dns.quad9.net", "dns9.quad9.net", "dns11.quad9.net", "9.9.9.9", "149.112.112.112",
    // OpenDNS
    "doh.opendns.com", "dns.opendns.com", "208.67.222.222", "208.67.220.220"};

bool isForeignHost(std::string_view host) {
  return std::find(kForeignResolvers.begin(), kForeignResolvers.end(), host) !=
         kForeignResolvers.end();
}

// ASCII only, whatever the locale.
bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isNonEmptyListOrText(const ConfigValue* v) {
  if (isList(v)) return !v->empty();
  return isText(v) && !isBlankText(v->get_ref<const std::string&>());
}

// Taken as a list: a list as it is, a non-blank text as a list of one, else none.
std::optional<ConfigValue> asList(const ConfigValue* v) {
  if (isList(v)) return *v;
  if (isText(v) && !isBlankText(v->get_ref<const std::string&>())) return ConfigValue::array({*v});
  return std::nullopt;
}

// Compares whole values and keeps the first occurrence, so the order of the list is stable.
void appendUnique(ConfigValue& list, const ConfigValue& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// Recurses into lists; maps, numbers and other kinds come back unchanged. n grows by one for each
// text that was really rewritten, which tells the caller whether anything happened.
ConfigValue rewriteDnsValue(const ConfigValue& value, std::string_view group,
                            const std::set<std::string>& extraHosts, int& n) {
  if (value.is_string()) {
    if (auto r = withProxyTarget(value.get_ref<const std::string&>(), group, extraHosts)) {
      ++n;
      return ConfigValue(*r);
    }
    return value;
  }
  if (value.is_array()) {
    ConfigValue out = ConfigValue::array();
    for (const auto& e : value) out.push_back(rewriteDnsValue(e, group, extraHosts, n));
    return out;
  }
  return value;
}

}  // namespace

bool isValidPortText(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  const auto v = parseDecimal(text);
  // The sign test is needed because parseDecimal accepts signs: "+443" would otherwise pass as
  // 443.
  return v && text[0] != '+' && text[0] != '-' && *v >= 1 && *v <= 65535;
}

bool isPlainDnsAddress(std::string_view t) {
  if (t.starts_with('[')) {
    const auto close = t.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view inner = t.substr(1, close - 1);
    // This character set also keeps out zone suffixes such as "%eth0".
    if (inner.empty() ||
        inner.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
      return false;
    if (!isIpv6Text(inner)) return false;
    const std::string_view after = t.substr(close + 1);
    if (after.empty()) return true;
    // The colon is still counted here, so 6 characters means five digits of port.
    if (after[0] != ':' || after.size() < 2 || after.size() > 6) return false;
    const std::string_view port = after.substr(1);
    if (port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    return isValidPortText(port);
  }
  // Tested before colons are counted, since a bare IPv6 address has several. Past this point
  // exactly one colon is allowed, the one before an IPv4 port.
  if (isIpText(t)) return true;
  const auto colon = t.find(':');
  if (colon == std::string_view::npos || t.find(':', colon + 1) != std::string_view::npos)
    return false;
  const std::string_view address = t.substr(0, colon);
  const std::string_view port = t.substr(colon + 1);
  // ^(\d{1,3}(?:\.\d{1,3}){3}):(\d{1,5})$ with a real IPv4 address.
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  return isIpv4Text(address) && isValidPortText(port);
}

bool isValidDnsHost(std::string_view host) {
  std::string_view h = host;
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (isIpText(h)) return true;
  if (h.empty() || h.size() > 253) return false;
  const auto labels = split(h, '.');
  if (labels.size() < 2) return false;
  for (std::size_t i = 0; i + 1 < labels.size(); ++i) {
    const auto& l = labels[i];
    if (l.empty() || l.size() > 63 || !isAlnum(l.front()) || !isAlnum(l.back())) return false;
    for (char c : l)
      if (!isAlnum(c) && c != '-') return false;
  }
  const auto& top = labels.back();
  if (top.size() < 2 || top.size() > 63) return false;
  return std::all_of(top.begin(), top.end(), isLetter);
}

std::optional<std::string> normalizeDnsServerUrl(std::string_view text) {
  const std::string t = trim(text);
  if (t.empty() || t.size() > 200 || hasWhitespace(t) ||
      t.find_first_of("#,;") != std::string::npos)
    return std::nullopt;
  const auto sep = t.find("://");
  if (sep == std::string::npos) {
    if (isPlainDnsAddress(t)) return t;
    return std::nullopt;
  }
  const std::string scheme = lower(std::string_view(t).substr(0, sep));
  if (scheme != "https" && scheme != "tls" && scheme != "quic") return std::nullopt;
  const auto uri = parseUri(t);
  if (!uri || uri->host.empty() || uri->hasUserInfo || uri->hasQuery || uri->hasFragment)
    return std::nullopt;
  if (!isValidDnsHost(uri->host)) return std::nullopt;
  if (scheme == "https") {
    if (uri->path.empty() || uri->path == "/") return std::nullopt;
    return t;
  }
  if (!uri->path.empty() && uri->path != "/") return std::nullopt;
  // An IPv6 host gets its brackets back; without them the colon before the port would run into the
  // address.
  std::string out = scheme + "://" + (uri->ipv6Host ? "[" + uri->host + "]" : uri->host);
  if (uri->port) out += ":" + std::to_string(*uri->port);
  return out;
}

std::optional<std::string> dnsEntryHost(std::string_view entry) {
  std::string t = trim(entry);
  if (const auto hash = t.find('#'); hash != std::string::npos) t.resize(hash);
  if (t.empty()) return std::nullopt;
  if (t.find("://") == std::string::npos) {
    if (t.starts_with('[')) {
      const auto close = t.find(']');
      // A closing bracket at index 1 means "[]", which holds no host.
      if (close == std::string::npos || close < 2) return std::nullopt;
      return lower(std::string_view(t).substr(1, close - 1));
    }
    const auto colons = std::count(t.begin(), t.end(), ':');
    // One colon separates a port; two or more mean a bare IPv6 address, which is kept whole.
    if (colons == 1) return lower(std::string_view(t).substr(0, t.find(':')));
    return lower(t);
  }
  const auto uri = parseUri(t);
  if (!uri || uri->host.empty()) return std::nullopt;
  return uri->host;
}

// An entry whose host cannot be read counts as not foreign, so the rewrites leave it in place.
bool isForeignPublicResolver(std::string_view entry) {
  const auto host = dnsEntryHost(entry);
  return host && isForeignHost(*host);
}

const std::vector<std::string>& domesticFallbackPair() {
  // AliDNS, then DNSPod.
  static const std::vector<std::string> pair = {"223.5.5.5", "119.29.29.29"};
  return pair;
}

// None means there is nothing to replace with: automatic mode, or a custom text that
// normalizeDnsServerUrl refuses. The fixed choices use addresses as hosts, so reaching them needs
// no lookup first.
std::optional<std::vector<std::string>> overseasDohUrls(DnsUpstreamMode mode,
                                                        std::string_view customText) {
  switch (mode) {
    case DnsUpstreamMode::auto_:
      return std::nullopt;
    case DnsUpstreamMode::cloudflare:
      return std::vector<std::string>{"https://1.1.1.1/dns-query", "https://1.0.0.1/dns-query"};
    case DnsUpstreamMode::google:
      return std::vector<std::string>{"https://8.8.8.8/dns-query", "https://8.8.4.4/dns-query"};
    case DnsUpstreamMode::quad9:
      return std::vector<std::string>{"https://9.9.9.9/dns-query",
                                      "https://149.112.112.112/dns-query"};
    case DnsUpstreamMode::custom:
      if (auto e = normalizeDnsServerUrl(customText)) return std::vector<std::string>{*e};
      return std::nullopt;
  }
  return std::nullopt;
}

// Normalizes first, so a refused text yields no host. The host comes from parseUri, as do the
// hosts that withProxyTarget compares with extraHosts. A plain address has no accepted scheme and
// gives none.
std::optional<std::string> customDohHost(DnsUpstreamMode mode, std::string_view customText) {
  if (mode != DnsUpstreamMode::custom) return std::nullopt;
  const auto e = normalizeDnsServerUrl(customText);
  if (!e) return std::nullopt;
  const auto uri = parseUri(*e);
  if (!uri) return std::nullopt;
  const std::string scheme = lower(uri->scheme);
  if (scheme != "https" && scheme != "tls" && scheme != "quic") return std::nullopt;
  return uri->host;
}

ConfigValue replaceForeignResolvers(const ConfigValue& list, const std::vector<std::string>& urls,
                                    int& count) {
  ConfigValue out = ConfigValue::array();
  bool inserted = false;
  for (const auto& e : list) {
    if (!e.is_string()) continue;
    if (isForeignPublicResolver(e.get_ref<const std::string&>())) {
      ++count;
      if (!inserted) {
        inserted = true;
        for (const auto& u : urls) appendUnique(out, ConfigValue(u));
      }
      continue;
    }
    appendUnique(out, e);
  }
  return out;
}

int applyOverseasDns(ConfigValue& dns, const std::vector<std::string>& urls) {
  // The check for empty urls matters: replaceForeignResolvers would otherwise remove foreign
  // entries and put nothing in their place.
  if (urls.empty() || !isTrue(get(dns, "enable"))) return 0;
  int c = 0;
  for (std::string_view key : {"nameserver", "fallback"}) {
    const auto list = asList(get(dns, key));
    if (!list) continue;
    if (key == "nameserver") {
      const bool anyDomestic = std::any_of(list->begin(), list->end(), [](const ConfigValue& e) {
        return e.is_string() && !isForeignPublicResolver(e.get_ref<const std::string&>());
      });
      // A nameserver list without a single domestic text entry is left as it is; fallback has no
      // such condition.
      if (!anyDomestic) continue;
    }
    // A single text turns into a list here. The source is a copy made by asList, so overwriting
    // the key does not disturb it.
    dns[std::string(key)] = replaceForeignResolvers(*list, urls, c);
  }
  if (ConfigValue* policy = get(dns, "nameserver-policy"); isMap(policy)) {
    // Rebuilt in the same key order. A text value becomes a list, since one resolver may be
    // replaced by several; other kinds are carried over.
    ConfigValue rebuilt = ConfigValue::object();
    for (auto it = policy->begin(); it != policy->end(); ++it) {
      const ConfigValue& v = it.value();
      if (v.is_array())
        rebuilt[it.key()] = replaceForeignResolvers(v, urls, c);
      else if (v.is_string())
        rebuilt[it.key()] = replaceForeignResolvers(ConfigValue::array({v}), urls, c);
      else
        rebuilt[it.key()] = v;
    }
    *policy = std::move(rebuilt);
  }
  // Looked up again after the rewriting above. If there is still no filled list, the urls
  // themselves become the fallback, which counts as one change however many there are.
  if (const ConfigValue* fallback = get(dns, "fallback"); isList(fallback) && !fallback->empty())
    return c;
  ConfigValue copy = ConfigValue::array();
  for (const auto& u : urls) copy.push_back(u);
  dns["fallback"] = std::move(copy);
  return c + 1;
}

// Walks the rules from the end, and the last MATCH rule settles the answer: when it leads to a
// direct, pass or reject target the result is none, even if an earlier MATCH names a group. Rules
// of other types behind it are skipped.
std::optional<std::string> finalMatchTarget(const ConfigValue& config) {
  const ConfigValue* rules = get(config, "rules");
  if (!isList(rules)) return std::nullopt;
  for (auto it = rules->rbegin(); it != rules->rend(); ++it) {
    if (!it->is_string()) continue;
    const std::string& text = it->get_ref<const std::string&>();
    std::string_view s = text;
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
      s.remove_prefix(1);
    if (!upper(s).starts_with("MATCH,")) continue;
    const auto target = ruleTarget(text);
    if (!target || target->empty()) return std::nullopt;
    const std::string u = upper(*target);
    // The prefix test covers REJECT-DROP as well as REJECT.
    if (u == "DIRECT" || u == "PASS" || u.starts_with("REJECT")) return std::nullopt;
    return target;
  }
  return std::nullopt;
}

std::optional<std::string> withProxyTarget(std::string_view entry, std::string_view group,
                                           const std::set<std::string>& extraHosts) {
  const std::string t = trim(entry);
  const auto sep = t.find("://");
  if (sep == std::string::npos || sep == 0) return std::nullopt;
  const std::string scheme = lower(std::string_view(t).substr(0, sep));
  if (scheme != "https" && scheme != "tls" && scheme != "quic" && scheme != "h3")
    return std::nullopt;
  const auto hash = t.find('#');
  const std::string a = t.substr(0, hash);
  const std::string p = hash == std::string::npos ? std::string() : t.substr(hash + 1);
  const auto uri = parseUri(a);
  if (!uri || uri->host.empty()) return std::nullopt;
  if (!isForeignHost(uri->host) && !extraHosts.count(uri->host)) return std::nullopt;
  // A part without "=" is a target that was already chosen, so it is respected. This also makes a
  // second run change nothing.
  if (!p.empty())
    for (const auto& part : split(p, '&'))
      if (!part.empty() && part.find('=') == std::string::npos) return std::nullopt;
  // A group name with one of the separators of the "#" part is not used at all, not even encoded.
  if (group.find_first_of("&=#") != std::string_view::npos) return std::nullopt;
  const std::string e = encodeUriComponent(group);
  return p.empty() ? a + "#" + e : a + "#" + p + "&" + e;
}

// Keeps a list or text already given. Otherwise it takes the plain entries of default-nameserver,
// then the domestic pair if none is left. Entries with "#" are left out because a node's own
// server name has to be resolved before any proxy can carry the query.
void ensureProxyServerNameserver(ConfigValue& dns) {
  if (isNonEmptyListOrText(get(dns, "proxy-server-nameserver"))) return;
  ConfigValue out = ConfigValue::array();
  if (const ConfigValue* def = get(dns, "default-nameserver"); isList(def))
    for (const auto& e : *def)
      if (e.is_string()) {
        const std::string s = trim(e.get_ref<const std::string&>());
        if (!s.empty() && s.find('#') == std::string::npos) out.push_back(s);
      }
  if (out.empty())
    for (const auto& s : domesticFallbackPair()) out.push_back(s);
  dns["proxy-server-nameserver"] = std::move(out);
}

int routeForeignDohViaProxy(ConfigValue& config, const std::set<std::string>& extraHosts) {
  ConfigValue* dns = get(config, "dns");
  // With respect-rules on, DNS connections already follow the routing rules, so no entry needs a
  // target of its own.
  if (!isMap(dns) || !isTrue(get(*dns, "enable")) || isTrue(get(*dns, "respect-rules"))) return 0;
  const auto group = finalMatchTarget(config);
  if (!group) return 0;
  int n = 0;
  // Only lists are rewritten under these two keys, while the policy below also takes single texts.
  for (std::string_view key : {"nameserver", "fallback"})
    if (ConfigValue* v = get(*dns, key); isList(v)) *v = rewriteDnsValue(*v, *group, extraHosts, n);
  if (ConfigValue* policy = get(*dns, "nameserver-policy"); isMap(policy)) {
    ConfigValue rebuilt = ConfigValue::object();
    for (auto it = policy->begin(); it != policy->end(); ++it)
      rebuilt[it.key()] = rewriteDnsValue(it.value(), *group, extraHosts, n);
    *policy = std::move(rebuilt);
  }
  // Once resolvers go through a node, that node's server name needs a resolver outside the proxy,
  // or each would wait for the other.
  if (n > 0) ensureProxyServerNameserver(*dns);
  return n;
}

// Searches nested lists and map values for a "#"; the keys of a map are not looked at.
bool routesThroughProxy(const ConfigValue* value) {
  if (value == nullptr) return false;
  if (value->is_string())
    return value->get_ref<const std::string&>().find('#') != std::string::npos;
  if (value->is_array() || value->is_object()) {
    for (const auto& e : *value)
      if (routesThroughProxy(&e)) return true;
  }
  return false;
}

// Gives the trimmed texts of a list or a single text that carry no "#" part; any other value gives
// an empty result. Duplicates are kept.
std::vector<std::string> collectPlainServers(const ConfigValue* value, bool skipForeign) {
  std::vector<std::string> out;
  auto take = [&](const ConfigValue& e) {
    if (!e.is_string()) return;
    const std::string s = trim(e.get_ref<const std::string&>());
    if (s.empty() || s.find('#') != std::string::npos) return;
    if (skipForeign && isForeignPublicResolver(s)) return;
    out.push_back(s);
  };
  if (isList(value))
    for (const auto& e : *value) take(e);
  else if (isText(value))
    take(*value);
  return out;
}

bool ensureDirectNameserver(ConfigValue& dns) {
  if (!isTrue(get(dns, "enable"))) return false;
  if (isNonEmptyListOrText(get(dns, "direct-nameserver"))) return false;
  const bool respectRules = isTrue(get(dns, "respect-rules"));
  // A filled fallback, respect-rules or a "#" mark is enough; with none of them the map stays
  // unchanged.
  if (!isNonEmptyListOrText(get(dns, "fallback")) && !respectRules &&
      !routesThroughProxy(get(dns, "nameserver")) &&
      !routesThroughProxy(get(dns, "nameserver-policy")))
    return false;
  std::vector<std::string> servers = collectPlainServers(get(dns, "nameserver"), true);
  // Under respect-rules the nameserver entries may themselves be sent through a proxy by the
  // rules, so they are discarded in favour of default-nameserver.
  if (servers.empty() || respectRules)
    servers = collectPlainServers(get(dns, "default-nameserver"), true);
  if (servers.empty()) servers = domesticFallbackPair();
  ConfigValue out = ConfigValue::array();
  for (const auto& s : servers) out.push_back(s);
  dns["direct-nameserver"] = std::move(out);
  return true;
}

// Hands resolution to the system resolver, for node names too. The erased keys could still send
// some queries to other servers or filter the answers; default-nameserver is not touched. A value
// that is not a map is left alone.
void useLocalDns(ConfigValue& dns) {
  if (!dns.is_object()) return;
  dns["enable"] = true;
  dns["nameserver"] = ConfigValue::array({"system"});
  dns["proxy-server-nameserver"] = ConfigValue::array({"system"});
  dns["respect-rules"] = false;
  for (std::string_view key : {"fallback", "fallback-filter", "nameserver-policy",
                               "direct-nameserver", "direct-nameserver-follow-policy"})
    erase(dns, key);
}

}  // namespace vusk
