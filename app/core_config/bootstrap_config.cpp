#include "core_config/bootstrap_config.h"

#include <utility>

#include "core_config/dns_rewrites.h"
#include "core_config/inbound_keys.h"
#include "core_config/node_compat.h"

namespace vusk {

ConfigValue buildBootstrapCoreConfig(const std::string& controllerAddress) {
  ConfigValue m = ConfigValue::object();
  m["mode"] = "direct";
  m["allow-lan"] = false;
  m["ipv6"] = false;
  m["log-level"] = "warning";
  m["find-process-mode"] = "off";
  m["external-controller"] = controllerAddress;
  m["external-ui"] = "";
  m["profile"] = ConfigValue::object({{"store-selected", false}, {"store-fake-ip", false}});
  ConfigValue dns = ConfigValue::object();
  dns["enable"] = true;
  dns["ipv6"] = false;
  dns["enhanced-mode"] = "normal";
  ConfigValue ns = ConfigValue::array();
  for (const auto& s : domesticFallbackPair()) ns.push_back(s);
  dns["nameserver"] = std::move(ns);
  m["dns"] = std::move(dns);
  m["proxies"] = ConfigValue::array();
  return m;
}

void syncDnsIpv6WithTop(ConfigValue& config) {
  ConfigValue* dns = cfg::get(config, "dns");
  if (!cfg::isMap(dns)) return;
  (*dns)["ipv6"] = cfg::isTrue(cfg::get(config, "ipv6"));
}

void applyNodeCompatFixes(ConfigValue& config) {
  forceIpv4Prefer(config);
  addRealityFingerprint(config);
  forceGvisorIpStack(config);
}

QCoro::Task<std::optional<ConfigValue>> composeBootstrapCoreConfig(
    std::optional<std::string> apiProxyValue, BootstrapEnv env) {
  if (!apiProxyValue || cfg::isBlankText(*apiProxyValue)) co_return std::nullopt;
  ConfigValue m = buildBootstrapCoreConfig(env.controllerAddress);
  bool ipv6 = false;
  if (env.ipv6Wanted && env.detectIpv6Route) ipv6 = co_await env.detectIpv6Route();
  m["ipv6"] = ipv6;
  syncDnsIpv6WithTop(m);
  int port = 28910;
  if (env.ensureUniqueApiInboundPort)
    port = co_await env.ensureUniqueApiInboundPort(usedListenPorts(m));
  ApiInboundCredentials creds;
  if (env.apiInboundCredentials) creds = co_await env.apiInboundCredentials();
  const bool added = resetBuiltInApiProxy(m, apiProxyValue, creds, port);
  logBadBuiltInApiNodes(env.log);
  if (!added) co_return std::nullopt;
  applyNodeCompatFixes(m);
  co_return m;
}

}  // namespace vusk
