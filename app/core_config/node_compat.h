#pragma once

// Last rewrites of nodes, groups and proxy providers for this client's core: health-check
// defaults and interval ceilings, IPv4-preferred dialing, a client fingerprint for REALITY
// nodes and the gvisor network stack for the node types that need it. Nodes that come from a
// proxy provider are reached through the provider's "override" block.

#include <string>
#include <string_view>

#include "core_config/config_value.h"

namespace vusk {

// The override expressions the core evaluates on every node of a provider.
extern const std::string_view kGvisorOverrideExpr;
extern const std::string_view kRealityOverrideExpr;
inline constexpr std::string_view kDefaultClientFingerprint = "chrome";
inline constexpr std::string_view kDefaultIpVersion = "ipv4-prefer";

void applyHealthCheckDefaults(ConfigValue& config, const LineLog& log = appLogSink());
void clampHealthCheckInterval(ConfigValue& entry, const std::string& label, bool lazyFalse,
                              const LineLog& log = appLogSink());
void forceIpv4Prefer(ConfigValue& config);
// Each gives the number of "proxies" entries changed (providers are not counted).
int addRealityFingerprint(ConfigValue& config);
int forceGvisorIpStack(ConfigValue& config);

}  // namespace vusk
