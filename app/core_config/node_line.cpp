/*
 * Points nodes at another entry host by rewriting "server", and first saves the old host name in
 * the fields that TLS, the transport or a plugin would otherwise take from it. applyNodeLine walks
 * the list and decides per node; keepServerName fills only fields that are missing or blank, going
 * from the server-name key to the transport headers and then the plugin settings. Types are
 * compared in lower case, so callers of keepServerName pass the type already lowered.
 */
#include "core_config/node_line.h"

#include "core_config/ip_text.h"

namespace vusk {

using namespace cfg;

namespace {

// Other types give no key, so their nodes get no server-name entry; their transport and plugin
// fields are still handled.
std::optional<std::string_view> serverNameKey(std::string_view t) {
  if (t == "vmess" || t == "vless" || t == "veil") return "servername";
  if (t == "trojan" || t == "hysteria" || t == "hysteria2" || t == "tuic" || t == "anytls" ||
      t == "http")
    return "sni";
  return std::nullopt;
}

bool isBlankAt(const ConfigValue& map, std::string_view key) { return isBlankValue(get(map, key)); }

}  // namespace

ConfigValue& ensureMapAt(ConfigValue& parent, std::string_view key) {
  ConfigValue& slot = parent[std::string(key)];
  if (!slot.is_object()) slot = ConfigValue::object();
  return slot;
}

std::optional<std::string> wsHostHeader(const ConfigValue& node) {
  const ConfigValue* ws = get(node, "ws-opts");
  const ConfigValue* headers = isMap(ws) ? get(*ws, "headers") : nullptr;
  if (!isMap(headers)) return std::nullopt;
  for (auto it = headers->begin(); it != headers->end(); ++it) {
    // Header names match in any case, and a blank value does not end the search, so a later
    // spelling can still supply the name.
    if (lower(it.key()) != "host" || !it.value().is_string()) continue;
    const std::string v = trim(it.value().get_ref<const std::string&>());
    if (!v.empty()) return v;
  }
  return std::nullopt;
}

void keepServerName(ConfigValue& node, std::string_view t, const std::string& s) {
  const ConfigValue* networkValue = get(node, "network");
  const std::string n = isNone(networkValue) ? std::string() : lower(textForm(*networkValue));
  if (const auto key = serverNameKey(t); key && isBlankAt(node, *key)) {
    std::optional<std::string> h;
    // An existing WebSocket Host header wins over the old server name: server A with Host B gives
    // servername B.
    if ((t == "vmess" || t == "vless") && n == "ws") h = wsHostHeader(node);
    if (h)
      node[std::string(*key)] = *h;
    else if (t == "http") {
      // An http node gets an sni only when tls is true, as without TLS there is no handshake to
      // carry it.
      if (isTrue(get(node, "tls"))) node[std::string(*key)] = s;
    } else {
      node[std::string(*key)] = s;
    }
  }
  if (n == "ws") {
    ConfigValue& headers = ensureMapAt(ensureMapAt(node, "ws-opts"), "headers");
    bool found = false;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
      if (lower(it.key()) != "host") continue;
      found = true;
      // The first Host key in any spelling is filled in place; adding another spelling would leave
      // two Host headers.
      if (isBlankValue(&it.value())) it.value() = s;
      break;
    }
    if (!found) headers["Host"] = s;
  } else if (n == "h2") {
    ConfigValue& opts = ensureMapAt(node, "h2-opts");
    const ConfigValue* host = get(opts, "host");
    if (isBlankValue(host) || (isList(host) && host->empty()))
      opts["host"] = ConfigValue::array({s});
  } else if (n == "http") {
    ConfigValue& headers = ensureMapAt(ensureMapAt(node, "http-opts"), "headers");
    bool found = false;
    for (auto it = headers.begin(); it != headers.end(); ++it)
      if (lower(it.key()) == "host") found = true;
    if (!found) headers["Host"] = ConfigValue::array({s});
  }
  if (t == "ss") {
    const auto plugin = textOrNone(get(node, "plugin"));
    const std::string p = plugin ? lower(*plugin) : std::string();
    if (p == "shadow-tls" || p == "v2ray-plugin" || p == "obfs" || p == "gost-plugin") {
      ConfigValue& opts = ensureMapAt(node, "plugin-opts");
      if (isBlankAt(opts, "host")) opts["host"] = s;
    }
  } else if (t == "snell") {
    // These options are never created here: they must already exist with a mode before a host is
    // filled in.
    if (ConfigValue* opts = get(node, "obfs-opts");
        isMap(opts) && isBlankAt(*opts, "host") && !isBlankAt(*opts, "mode"))
      (*opts)["host"] = s;
  } else if (t == "ssr") {
    const auto obfs = textOrNone(get(node, "obfs"));
    if (obfs && lower(*obfs).find("tls") != std::string::npos && isBlankAt(node, "obfs-param"))
      node["obfs-param"] = s;
  }
}

int applyNodeLine(ConfigValue& config, std::string_view lineHost, const NodeSkipTest& skip) {
  ConfigValue* proxies = get(config, "proxies");
  if (!isList(proxies)) return 0;
  int count = 0;
  for (auto& node : *proxies) {
    if (!node.is_object()) continue;
    if (skip && skip(node)) continue;
    const ConfigValue* typeValue = get(node, "type");
    const std::string t = isNone(typeValue) ? std::string() : lower(textForm(*typeValue));
    if (t == "wireguard") continue;
    const ConfigValue* serverValue = get(node, "server");
    const std::string s = isNone(serverValue) ? std::string() : trim(textForm(*serverValue));
    if (s.empty()) continue;
    // lineHost is compared as given, so it must be in lower case for the match to work. An IP
    // address is not kept, since it is no host name for TLS or headers.
    if (!isIpLiteral(s) && lower(s) != lineHost) keepServerName(node, t, s);
    node["server"] = std::string(lineHost);
    ++count;
  }
  return count;
}

}  // namespace vusk
