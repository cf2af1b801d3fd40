#include "core_config/inbound_keys.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core_config/node_fingerprint.h"

namespace vusk {

namespace {
// "ebpf" redirects named interfaces into the core: like TUN, the app's to decide, never a
// subscription's.
constexpr std::array<std::string_view, 14> kStrippedKeys = {"listeners",
                                                            "tunnels",
                                                            "external-controller-tls",
                                                            "external-controller-pipe",
                                                            "external-controller-cors",
                                                            "external-controller-unix",
                                                            "external-doh-server",
                                                            "authentication",
                                                            "skip-auth-prefixes",
                                                            "ss-config",
                                                            "vmess-config",
                                                            "tuic-server",
                                                            "iptables",
                                                            "ebpf"};
constexpr std::string_view kApiInboundName = "__vusk_api_inbound__";
}  // namespace

std::vector<std::string> stripInboundKeys(ConfigValue& config, const LineLog& log) {
  std::vector<std::string> removed;
  if (!config.is_object()) return removed;
  for (auto key : kStrippedKeys) {
    if (cfg::erase(config, key)) removed.emplace_back(key);
  }
  if (ConfigValue* ntp = cfg::get(config, "ntp"); cfg::isMap(ntp)) {
    if (cfg::isTrue(cfg::get(*ntp, "write-to-system"))) {
      (*ntp)["write-to-system"] = false;
      removed.emplace_back("ntp.write-to-system");
    }
  }
  if (!removed.empty() && log) {
    log("[setup] 订阅自带的入站 / 控制项已剔除: " + cfg::join(removed, ", "));
  }
  return removed;
}

std::optional<long long> listenPortOf(const ConfigValue& value) {
  if (value.is_number_integer()) return value.get<long long>();
  if (!value.is_string()) return std::nullopt;
  std::string text = cfg::trim(value.get<std::string>());
  // The digits of the whole text, or those after the last colon.
  std::size_t start = text.rfind(':');
  start = start == std::string::npos ? 0 : start + 1;
  std::string_view digits(text.data() + start, text.size() - start);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  if (digits.size() > 18) return std::nullopt;
  return cfg::parseDecimal(digits);
}

std::set<int> usedListenPorts(const ConfigValue& config) {
  std::set<int> ports;
  auto add = [&](const ConfigValue* v) {
    if (v == nullptr) return;
    auto p = listenPortOf(*v);
    if (p && *p >= 1 && *p <= 65535) ports.insert(static_cast<int>(*p));
  };
  for (auto key : {"mixed-port", "port", "socks-port", "redir-port", "tproxy-port"}) {
    add(cfg::get(config, key));
  }
  if (const ConfigValue* listeners = cfg::get(config, "listeners"); cfg::isList(listeners)) {
    for (const auto& l : *listeners) {
      if (!l.is_object()) continue;
      const ConfigValue* name = cfg::get(l, "name");
      if (cfg::isText(name) && name->get<std::string>() == kApiInboundName) continue;
      add(cfg::get(l, "port"));
    }
  }
  return ports;
}

int dropDuplicateAutoGroupEntries(ConfigValue& config) {
  ConfigValue* proxies = cfg::get(config, "proxies");
  ConfigValue* groups = cfg::get(config, "proxy-groups");
  if (!cfg::isList(proxies) || !cfg::isList(groups)) return 0;
  // The automatic groups with members; the nodes' contents are compared only when there is one.
  auto automaticMembers = [](const ConfigValue& group) -> const ConfigValue* {
    if (!group.is_object()) return nullptr;
    const ConfigValue* type = cfg::get(group, "type");
    if (type == nullptr || type->is_null()) return nullptr;
    const std::string t = cfg::lower(cfg::textForm(*type));
    if (t != "url-test" && t != "fallback" && t != "load-balance" && t != "smart") return nullptr;
    const ConfigValue* members = cfg::get(group, "proxies");
    return cfg::isList(members) && !members->empty() ? members : nullptr;
  };
  if (std::none_of(groups->begin(), groups->end(),
                   [&](const ConfigValue& g) { return automaticMembers(g) != nullptr; }))
    return 0;
  const std::set<std::string> dup = duplicateNodeNamesByContent(*proxies);
  if (dup.empty()) return 0;
  int removed = 0;
  for (auto& group : *groups) {
    const ConfigValue* members = automaticMembers(group);
    if (members == nullptr) continue;
    ConfigValue kept = ConfigValue::array();
    for (const auto& m : *members) {
      if (!m.is_null() && dup.count(cfg::textForm(m)) != 0) continue;
      kept.push_back(m);
    }
    if (kept.size() == members->size() || kept.empty()) continue;
    removed += static_cast<int>(members->size() - kept.size());
    ConfigValue copy = group;
    copy["proxies"] = std::move(kept);
    group = std::move(copy);
  }
  return removed;
}

}  // namespace vusk
