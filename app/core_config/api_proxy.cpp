#include "core_config/api_proxy.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core_config/inbound_keys.h"
#include "core_config/node_validation.h"
#include "core_config/yaml_reader.h"

namespace vusk {

BuiltInApiProxyState& builtInApiProxyState() {
  static BuiltInApiProxyState state;
  return state;
}

std::string builtInApiNodeName(int n) {
  if (n <= 1) return std::string(kApiFallbackName);
  return "__vusk_api_fallback_" + std::to_string(n) + "__";
}

namespace {

ConfigValue listenerEntry(const std::string& target, const ApiInboundCredentials& c, int port) {
  ConfigValue l = ConfigValue::object();
  l["name"] = kApiInboundName;
  l["type"] = "socks";
  l["port"] = port;
  l["listen"] = "127.0.0.1";
  l["proxy"] = target;
  l["users"] = ConfigValue::array(
      {ConfigValue::object({{"username", c.username}, {"password", c.password}})});
  return l;
}

ConfigValue& listAt(ConfigValue& config, const char* key) {
  ConfigValue* v = cfg::get(config, key);
  if (!cfg::isList(v)) {
    config[key] = ConfigValue::array();
    v = cfg::get(config, key);
  }
  return *v;
}

// In place: the kept entries move up, none is copied (a large subscription's node list is
// walked once and left where it is).
void removeHidden(ConfigValue& config, const char* key, bool listenerOnly) {
  ConfigValue* list = cfg::get(config, key);
  if (!cfg::isList(list)) return;
  auto& entries = list->get_ref<ConfigValue::array_t&>();
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [listenerOnly](const ConfigValue& e) {
                                 if (!e.is_object()) return false;
                                 const auto name = cfg::entryName(e);
                                 return name && (listenerOnly ? *name == kApiInboundName
                                                              : isHiddenApiName(*name));
                               }),
                entries.end());
}

}  // namespace

bool hasApiInboundListener(const ConfigValue& config) {
  const ConfigValue* listeners = cfg::get(config, "listeners");
  if (!cfg::isList(listeners)) return false;
  for (const auto& l : *listeners) {
    const ConfigValue* name = l.is_object() ? cfg::get(l, "name") : nullptr;
    if (cfg::isText(name) && name->get<std::string>() == kApiInboundName) return true;
  }
  return false;
}

std::optional<std::string> firstVisibleUserGroup(const ConfigValue& config) {
  const ConfigValue* groups = cfg::get(config, "proxy-groups");
  if (!cfg::isList(groups)) return std::nullopt;
  for (const auto& g : *groups) {
    if (!g.is_object()) continue;
    auto name = cfg::entryName(g);
    if (!name || name->empty()) continue;
    if (cfg::isTrue(cfg::get(g, "hidden"))) continue;
    if (isHiddenApiName(*name)) continue;
    return name;
  }
  return std::nullopt;
}

void stripBuiltInApiEntries(ConfigValue& config) {
  removeHidden(config, "proxies", false);
  removeHidden(config, "proxy-groups", false);
  removeHidden(config, "listeners", true);
}

std::vector<std::string> splitNodeObjects(std::string_view text) {
  std::vector<std::string> objects;
  int depth = 0;
  std::size_t start = 0;
  char quote = 0;
  char lastNonBlank = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (quote == '"' && c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (depth == 0 && c == '#') {
      std::size_t nl = text.find('\n', i);
      if (nl == std::string_view::npos) break;
      i = nl;
      continue;
    }
    if ((c == '"' || c == '\'') && depth >= 1 &&
        (lastNonBlank == '{' || lastNonBlank == '[' || lastNonBlank == ',' ||
         lastNonBlank == ':')) {
      quote = c;
    } else if (c == '{') {
      if (depth == 0) start = i;
      ++depth;
    } else if (c == '}' && depth > 0) {
      --depth;
      if (depth == 0) objects.emplace_back(text.substr(start, i - start + 1));
    }
    if (!blank) lastNonBlank = c;
  }
  const std::string trimmed = cfg::trim(text);
  if (objects.size() == 1 && objects.front() != trimmed && !cfg::startsWith(trimmed, "[") &&
      !cfg::startsWith(trimmed, "{")) {
    return {};
  }
  return objects;
}

ConfigValue toPlainValue(const ConfigValue& value) {
  if (value.is_object()) {
    ConfigValue out = ConfigValue::object();
    for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = toPlainValue(it.value());
    return out;
  }
  if (value.is_array()) {
    ConfigValue out = ConfigValue::array();
    for (const auto& e : value) out.push_back(toPlainValue(e));
    return out;
  }
  return value;
}

std::string builtInApiNodeProblem(const ConfigValue& node) {
  if (!cfg::hasNodeKey(node, "server")) return "missing-server";
  const ConfigValue* typeValue = cfg::get(node, "type");
  const std::string type = typeValue ? cfg::textForm(*typeValue) : std::string();
  if (!isCommonNodeType(type)) return "unsupported-type";
  if (auto field = missingRequiredField(node, type)) return "missing-" + *field;
  if (auto code = validateProxyNode(node)) return *code;
  return "bad-port";
}

std::string escapeRegex(std::string_view text) {
  static constexpr std::string_view kSpecial = ".*+?^${}()|[]\\/";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

void excludeFromIncludeAllGroup(ConfigValue& group, const std::string& nodeName) {
  if (!group.is_object()) return;
  if (!cfg::isTrue(cfg::get(group, "include-all")) &&
      !cfg::isTrue(cfg::get(group, "include-all-proxies")))
    return;
  const std::string pattern = "^" + escapeRegex(nodeName) + "$";
  const ConfigValue* f = cfg::get(group, "exclude-filter");
  const std::string filter = cfg::isNone(f) ? std::string() : cfg::textForm(*f);
  for (const auto& piece : cfg::split(filter, '`')) {
    if (piece == pattern) return;
  }
  group["exclude-filter"] = filter.empty() ? pattern : filter + "`" + pattern;
}

bool addApiInboundListener(ConfigValue& config, const ApiInboundCredentials& credentials,
                           int port) {
  try {
    auto target = firstVisibleUserGroup(config);
    if (!target) return false;
    if (usedListenPorts(config).count(port) != 0) return false;
    listAt(config, "listeners").push_back(listenerEntry(*target, credentials, port));
    builtInApiProxyState().apiInboundPortInConfig = port;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool injectBuiltInApiProxy(ConfigValue& config, const std::optional<std::string>& text,
                           const ApiInboundCredentials& credentials, int port) {
  try {
    if (!text) {
      if (!hasApiInboundListener(config)) {
        stripBuiltInApiEntries(config);
        addApiInboundListener(config, credentials, port);
      }
      return false;
    }
    stripBuiltInApiEntries(config);
    if (text->empty()) return addApiInboundListener(config, credentials, port);

    std::vector<std::string> pieces = splitNodeObjects(*text);
    if (pieces.empty()) pieces.push_back(*text);
    std::vector<std::string> bad;
    ConfigValue accepted = ConfigValue::array();
    int j = 0;
    for (const auto& piece : pieces) {
      ++j;
      if (static_cast<int>(accepted.size()) >= kMaxBuiltInApiNodes) break;
      const std::string prefix = "第" + std::to_string(j) + "个: ";
      ConfigValue doc;
      try {
        doc = parseYamlText(piece);
      } catch (const std::exception&) {
        bad.push_back(prefix + "bad-yaml");
        continue;
      }
      if (!doc.is_object()) {
        bad.push_back(prefix + "not-a-node");
        continue;
      }
      try {
        ConfigValue node = toPlainValue(doc);
        node["name"] = builtInApiNodeName(static_cast<int>(accepted.size()) + 1);
        if (!isUsableProxyNode(node, true)) {
          bad.push_back(prefix + builtInApiNodeProblem(node));
          continue;
        }
        accepted.push_back(std::move(node));
      } catch (const std::exception&) {
        bad.push_back(prefix + "bad-yaml");
      }
    }
    builtInApiProxyState().badEntries = bad;
    if (accepted.empty()) return addApiInboundListener(config, credentials, port);
    if (usedListenPorts(config).count(port) != 0) return false;

    std::vector<std::string> names;
    ConfigValue& proxies = listAt(config, "proxies");
    for (auto& node : accepted) {
      names.push_back(node["name"].get<std::string>());
      proxies.push_back(std::move(node));
    }
    std::string target = names.front();
    if (names.size() >= 2) {
      ConfigValue group = ConfigValue::object();
      group["name"] = kApiGroupName;
      group["type"] = "url-test";
      group["proxies"] = names;
      group["url"] = kApiCheckUrl;
      group["interval"] = 300;
      group["tolerance"] = 100;
      group["lazy"] = false;
      group["hidden"] = true;
      listAt(config, "proxy-groups").push_back(std::move(group));
      target = std::string(kApiGroupName);
    }
    listAt(config, "listeners").push_back(listenerEntry(target, credentials, port));
    builtInApiProxyState().apiInboundPortInConfig = port;
    if (ConfigValue* groups = cfg::get(config, "proxy-groups"); cfg::isList(groups)) {
      for (auto& g : *groups) {
        if (!g.is_object()) continue;
        auto gname = cfg::entryName(g);
        if (gname && *gname == kApiGroupName) continue;
        for (const auto& n : names) excludeFromIncludeAllGroup(g, n);
      }
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool resetBuiltInApiProxy(ConfigValue& config, const std::optional<std::string>& text,
                          const ApiInboundCredentials& credentials, int port) {
  auto& state = builtInApiProxyState();
  state.lastApiProxyText = text;
  state.badEntries.clear();
  const bool result = injectBuiltInApiProxy(config, text, credentials, port);
  state.lastConfigHasApiInbound = hasApiInboundListener(config);
  return result;
}

void logBadBuiltInApiNodes(const LineLog& log) {
  const auto& bad = builtInApiProxyState().badEntries;
  if (bad.empty() || !log) return;
  log("[内置代理] " + std::to_string(bad.size()) + " 个节点填错没用上(" + cfg::join(bad, "; ") +
      ")");
}

std::string builtInApiProxyJson(const std::optional<std::string>& remoteText) {
  if (!remoteText) return {};
  std::string t = cfg::trim(*remoteText);
  if (cfg::startsWith(t, "{") && cfg::endsWith(t, "}")) return t;
  return {};
}

std::optional<std::string> builtInApiProxyNodesOrNull(
    bool remoteExists, ConfigAccessorState state, const std::optional<std::string>& remoteText) {
  if (!remoteExists || state != ConfigAccessorState::ready) return std::nullopt;
  return builtInApiProxyJson(remoteText);
}

}  // namespace vusk
