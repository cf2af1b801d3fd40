#pragma once

// Pointing the subscription's nodes at a node line (an alternative entry host). A node whose
// server was a host name keeps that name where its TLS handshake and transport headers need it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core_config/config_value.h"

namespace vusk {

using NodeSkipTest = std::function<bool(const ConfigValue& node)>;

// Sets "server" of every map entry of "proxies" to lineHost, except skipped nodes, WireGuard
// nodes and nodes without a server; the former host name is kept first (keepServerName) when it
// was a name and differs from lineHost. Gives the number of nodes pointed at the line.
int applyNodeLine(ConfigValue& config, std::string_view lineHost, const NodeSkipTest& skip = {});

// Writes the former server name into the node's server-name key and Host headers (ws, h2,
// http), and into plugin / obfs hosts, wherever the node does not set them itself.
void keepServerName(ConfigValue& node, std::string_view lowerType, const std::string& serverName);

// The map under key as a modifiable map (a new empty map when the value is not one), stored
// under the key.
ConfigValue& ensureMapAt(ConfigValue& parent, std::string_view key);
// The first non-blank Host header of "ws-opts", trimmed.
std::optional<std::string> wsHostHeader(const ConfigValue& node);

}  // namespace vusk
