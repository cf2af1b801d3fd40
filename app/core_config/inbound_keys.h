#pragma once

// The app owns the core's inbound side and its control channel: the keys a subscription may not
// set are taken out, the ports the configuration listens on are collected (so the app's own API
// listener can avoid them), and the panel's information entries (equal nodes under different
// names) are taken out of the automatic groups so that latency tests never pick them.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core_config/config_value.h"

namespace vusk {

// Removes the inbound and control keys and stops the core from setting the system clock. Gives
// the names removed or changed, in a fixed order; logs them in one line when there are any.
std::vector<std::string> stripInboundKeys(ConfigValue& config, const LineLog& log = appLogSink());

// The local ports (1-65535) of the top-level port keys and of the listeners other than the
// app's API listener.
std::set<int> usedListenPorts(const ConfigValue& config);
// An integer as it is; a text of digits, or of digits after the last colon ("127.0.0.1:7890").
std::optional<long long> listenPortOf(const ConfigValue& value);

// Takes duplicate-content entries out of url-test, fallback, load-balance and smart groups
// (never leaving a group empty). Gives the number of group entries removed.
int dropDuplicateAutoGroupEntries(ConfigValue& config);

}  // namespace vusk
