#pragma once

// Address texts as the configuration checks read them.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vusk::cfg {

// A dotted IPv4 address: four decimal parts 0-255, no leading zeros, nothing else.
bool isIpv4Text(std::string_view s);
// An IPv6 address in RFC 4291 text form (hexadecimal groups, one "::", an optional dotted IPv4
// tail), without a zone and without brackets.
bool isIpv6Text(std::string_view s);
// The eight groups of such an address.
std::optional<std::array<std::uint16_t, 8>> parseIpv6(std::string_view s);
// Either of the two.
inline bool isIpText(std::string_view s) { return isIpv4Text(s) || isIpv6Text(s); }
// An IP literal as node-line entries take it: a strict IPv4 address, or a text with ":" and no
// "%" that reads as an IPv6 address (its dotted tail again strict IPv4).
bool isIpLiteral(std::string_view s);
// A loopback host: "localhost", 127.0.0.0/8 or ::1 (brackets allowed).
bool isLoopbackHost(std::string_view host);

}  // namespace vusk::cfg
