#pragma once

// Checks of one proxy node (an entry of "proxies") against the rules the core applies when it
// loads a configuration: one malformed node makes it refuse the whole file. Pure functions of
// the node: no state, no I/O, no logging, never throwing for any node content.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_config/config_value.h"

namespace vusk {

// The first problem of the node as a short stable code ("missing-server", "ss-unknown-cipher",
// "port-out-of-range", ...), or none when the core would accept it.
std::optional<std::string> validateProxyNode(const ConfigValue& node);

// The common node types: those the client's own nodes (injected, or from the built-in API) may
// have.
bool isCommonNodeType(std::string_view type);
// The first field a node of `type` must carry that is missing or an empty text ("cipher" and
// "password" for "ss", "uuid" for "vmess", ...), or none.
std::optional<std::string> missingRequiredField(const ConfigValue& node, std::string_view type);

// The stricter test for nodes the client injects itself (exact keys, a port in 1-65535,
// required values not empty, with strictType only the common types); then validateProxyNode.
bool isUsableProxyNode(const ConfigValue& node, bool strictType = false);

// A port written as text.
struct PortText {
  enum class Kind { value, noValue, bad };
  Kind kind = Kind::bad;
  long long value = 0;
  bool operator==(const PortText&) const = default;
};
PortText parsePortText(std::string_view text);

// Hysteria "up"/"down" in bytes per second; 0 means invalid, 1 valid but too large to compute.
std::int64_t parseBandwidth(const ConfigValue& value);

// Standard (not URL-alphabet) Base64 with a length that is a multiple of 4; none on any fault.
std::optional<std::vector<std::uint8_t>> decodeStandardBase64Key(std::string_view text);

// "address/prefix": IPv4 with prefix 0-32 or IPv6 (no zone) with prefix 0-128, no leading zeros.
bool isValidCidr(std::string_view text);

}  // namespace vusk
