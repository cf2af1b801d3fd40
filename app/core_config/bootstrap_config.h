#pragma once

// The configuration a core is started with before sign-in: nothing but the built-in API proxy
// nodes and their local inbound, so the app's own panel traffic can use them.

#include <functional>
#include <optional>
#include <set>
#include <string>

#include <qcoro/qcorotask.h>

#include "core_config/api_proxy.h"
#include "core_config/config_value.h"

namespace vusk {

ConfigValue buildBootstrapCoreConfig(const std::string& controllerAddress);
void syncDnsIpv6WithTop(ConfigValue& config);
// IPv4-preferred IP version, REALITY client fingerprint, gvisor stack (counts not logged).
void applyNodeCompatFixes(ConfigValue& config);

struct BootstrapEnv {
  std::string controllerAddress;  // the text of the settings' externalController
  bool ipv6Wanted = false;        // the settings' ClashConfig.ipv6
  std::function<QCoro::Task<bool>()> detectIpv6Route;
  std::function<QCoro::Task<int>(std::set<int>)> ensureUniqueApiInboundPort;
  std::function<QCoro::Task<ApiInboundCredentials>()> apiInboundCredentials;
  LineLog log = appLogSink();
};

// None unless the built-in API proxy value is present, not blank, and gave nodes.
QCoro::Task<std::optional<ConfigValue>> composeBootstrapCoreConfig(
    std::optional<std::string> apiProxyValue, BootstrapEnv env);

}  // namespace vusk
