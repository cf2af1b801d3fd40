/*
 * Edits a parsed core configuration in place through independent passes that fill gaps, replace
 * placeholder values such as "none" or "auto" and cap long health-check intervals. Entries of
 * "proxies" are changed directly. Nodes of a provider are not in the map, so the provider's
 * "override" block gets a setting, or an expression that repeats the test made on inline nodes.
 * Each pass can run again on its own result without adding anything twice.
 */
#include "core_config/node_compat.h"

#include "models/config.h"

namespace vusk {

using namespace cfg;

// Provider-side form of the test in forceGvisorIpStack: "select" picks the nodes, the "//"
// operator turns a missing key into empty text, and the assignment touches only the nodes picked.
// A change to the conditions belongs in both places. listHolds compares this text exactly, so an
// edited expression counts as a new one.
const std::string_view kGvisorOverrideExpr =
    "(select((.type == \"wireguard\" or .type == \"masque\" or .type == \"openvpn\") and "
    "(((.ip-stack.mode // \"\") == \"\") or (.ip-stack.mode == \"auto\")) and "
    "((.ip-stack.congestion-controller // \"\") == \"\")) | .ip-stack.mode) = \"gvisor\"";

// Same shape for addRealityFingerprint: a non-empty public key marks the node, and a fingerprint
// that is missing, empty or "none" is replaced.
const std::string_view kRealityOverrideExpr =
    "(select(((.reality-opts.public-key // \"\") != \"\") and (((.client-fingerprint // \"\") == "
    "\"\") or (.client-fingerprint == \"none\"))) | .client-fingerprint) = \"chrome\"";

namespace {

// Types are compared as written, without lower-casing, so "URL-Test" does not count as a
// health-check group.
bool isHealthCheckGroupType(const ConfigValue* type) {
  if (isNone(type)) return false;
  const std::string t = textForm(*type);
  return t == "url-test" || t == "fallback" || t == "load-balance" || t == "smart";
}

bool listHolds(const ConfigValue& list, std::string_view text) {
  for (const auto& e : list)
    if (e.is_string() && e.get_ref<const std::string&>() == text) return true;
  return false;
}

}  // namespace

// Only ever lowers an interval. With lazyFalse the ceiling is 600, otherwise 300: 900 becomes 600
// or 300, while 450 stays with lazyFalse and becomes 300 without it. Zero and negative numbers are
// left alone, as is text that does not parse as a decimal number.
void clampHealthCheckInterval(ConfigValue& entry, const std::string& label, bool lazyFalse,
                              const LineLog& log) {
  const ConfigValue* interval = get(entry, "interval");
  std::optional<long long> v;
  if (isInteger(interval))
    v = integerOf(interval);
  else
    v = parseDecimal(isNone(interval) ? std::string() : trim(textForm(*interval)));
  if (!v) return;
  const long long ceiling = lazyFalse ? 600 : 300;
  if (*v <= 300 || *v <= ceiling) return;
  entry["interval"] = ceiling;
  if (log) {
    std::string line = "[health-check] " + label + " 的 interval=" + std::to_string(*v) +
                       " 过长(健康检查形同虚设),收敛到 " + std::to_string(ceiling);
    if (lazyFalse) line += "(lazy:false,取保守值避免探测风暴)";
    log(line);
  }
}

void applyHealthCheckDefaults(ConfigValue& config, const LineLog& log) {
  if (ConfigValue* groups = get(config, "proxy-groups"); isList(groups)) {
    for (auto& g : *groups) {
      if (!g.is_object() || !isHealthCheckGroupType(get(g, "type"))) continue;
      const auto name = textOrNone(get(g, "name")).value_or("null");
      clampHealthCheckInterval(g, "组 \"" + name + "\"", isFalse(get(g, "lazy")), log);
    }
  }
  ConfigValue* providers = get(config, "proxy-providers");
  if (!isMap(providers)) return;
  for (auto it = providers->begin(); it != providers->end(); ++it) {
    ConfigValue& p = it.value();
    if (!p.is_object()) continue;
    ConfigValue* hc = get(p, "health-check");
    // Any value that is not a map counts as missing and is replaced. The pointer is fetched again
    // because the old one was null or pointed at the replaced value.
    if (!isMap(hc)) {
      p["health-check"] = ConfigValue::object();
      hc = get(p, "health-check");
      if (log)
        log("[health-check] provider \"" + it.key() +
            "\" 没配 health-check,补默认(否则该 provider 的节点永不自动测速)");
    }
    // Only a missing value is filled, so a provider that sets enable to false keeps its checks
    // off.
    if (isNone(get(*hc, "enable"))) (*hc)["enable"] = true;
    if (const ConfigValue* url = get(*hc, "url"); isNone(url) || isBlankText(textForm(*url)))
      (*hc)["url"] = std::string(kDefaultTestUrl);
    const bool lazyFalse = isFalse(get(*hc, "lazy"));
    // A missing interval is set straight to the ceiling, so it needs no clamping afterwards.
    if (isNone(get(*hc, "interval")))
      (*hc)["interval"] = lazyFalse ? 600 : 300;
    else
      clampHealthCheckInterval(*hc, "provider \"" + it.key() + "\" 的 health-check", lazyFalse,
                               log);
  }
}

void forceIpv4Prefer(ConfigValue& config) {
  if (ConfigValue* proxies = get(config, "proxies"); isList(proxies))
    for (auto& node : *proxies) {
      if (!node.is_object()) continue;
      const ConfigValue* v = get(node, "ip-version");
      if (isNone(v) || isBlankText(textForm(*v)))
        node["ip-version"] = std::string(kDefaultIpVersion);
    }
  if (ConfigValue* providers = get(config, "proxy-providers"); isMap(providers))
    for (auto& p : *providers) {
      if (!p.is_object()) continue;
      if (isNone(get(p, "override"))) p["override"] = ConfigValue::object();
      ConfigValue* ov = get(p, "override");
      if (!isMap(ov)) continue;
      const ConfigValue* v = get(*ov, "ip-version");
      if (isNone(v) || isBlankText(textForm(*v)))
        (*ov)["ip-version"] = std::string(kDefaultIpVersion);
    }
}

int addRealityFingerprint(ConfigValue& config) {
  int count = 0;
  if (ConfigValue* proxies = get(config, "proxies"); isList(proxies))
    for (auto& node : *proxies) {
      if (!node.is_object()) continue;
      const ConfigValue* opts = get(node, "reality-opts");
      if (!isMap(opts) || !isNonEmptyText(get(*opts, "public-key"))) continue;
      const ConfigValue* fp = get(node, "client-fingerprint");
      // Missing, empty and "none" all count as no fingerprint; any other value set by the profile
      // stays.
      if (!isNone(fp) && !(fp->is_string() && (fp->get_ref<const std::string&>().empty() ||
                                               fp->get_ref<const std::string&>() == "none")))
        continue;
      node["client-fingerprint"] = std::string(kDefaultClientFingerprint);
      ++count;
    }
  if (ConfigValue* providers = get(config, "proxy-providers"); isMap(providers))
    for (auto& p : *providers) {
      if (!p.is_object()) continue;
      const ConfigValue* old = get(p, "override");
      if (!isNone(old) && !old->is_object()) continue;
      if (isNone(old)) p["override"] = ConfigValue::object();
      ConfigValue& ov = p["override"];
      ConfigValue* exprs = get(ov, "override-expr");
      // The list is created, or extended once: listHolds keeps a second run from adding the
      // expression again.
      if (isNone(exprs))
        ov["override-expr"] = ConfigValue::array({std::string(kRealityOverrideExpr)});
      else if (exprs->is_array() && !listHolds(*exprs, kRealityOverrideExpr))
        exprs->push_back(std::string(kRealityOverrideExpr));
    }
  return count;
}

int forceGvisorIpStack(ConfigValue& config) {
  int count = 0;
  if (ConfigValue* proxies = get(config, "proxies"); isList(proxies))
    for (auto& node : *proxies) {
      if (!node.is_object()) continue;
      const ConfigValue* typeValue = get(node, "type");
      if (!isText(typeValue)) continue;
      const std::string t = lower(typeValue->get_ref<const std::string&>());
      if (t != "wireguard" && t != "masque" && t != "openvpn") continue;
      const ConfigValue* stack = get(node, "ip-stack");
      if (!isNone(stack) && !stack->is_object()) continue;
      if (!isNone(stack)) {
        const ConfigValue* mode = get(*stack, "mode");
        if (!isNone(mode)) {
          if (!mode->is_string()) continue;
          const std::string m = lower(mode->get_ref<const std::string&>());
          if (!m.empty() && m != "auto") continue;
        }
        // A congestion controller set by the profile keeps the node out even when the mode is
        // empty or "auto".
        const ConfigValue* cc = get(*stack, "congestion-controller");
        if (!isNone(cc) && !(cc->is_string() && cc->get_ref<const std::string&>().empty()))
          continue;
      }
      // Works on a copy of the stack so that its other keys survive and only the mode changes.
      ConfigValue newStack = isNone(stack) ? ConfigValue::object() : *stack;
      newStack["mode"] = "gvisor";
      node["ip-stack"] = std::move(newStack);
      ++count;
    }
  if (ConfigValue* providers = get(config, "proxy-providers"); isMap(providers))
    for (auto& p : *providers) {
      if (!p.is_object()) continue;
      const ConfigValue* old = get(p, "override");
      if (!isNone(old) && !old->is_object()) continue;
      // The checks come before p["override"] is used, because operator[] creates a missing key and
      // a skipped provider must not gain an empty override.
      const ConfigValue* exprs = isMap(old) ? get(*old, "override-expr") : nullptr;
      if (!isNone(exprs) && !exprs->is_array()) continue;
      if (isList(exprs) && listHolds(*exprs, kGvisorOverrideExpr)) continue;
      ConfigValue& ov = p["override"];
      if (!ov.is_object()) ov = ConfigValue::object();
      ConfigValue& list = ov["override-expr"];
      if (!list.is_array()) list = ConfigValue::array();
      list.push_back(std::string(kGvisorOverrideExpr));
    }
  return count;
}

}  // namespace vusk
