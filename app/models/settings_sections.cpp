/*
 * Computes the default bypass patterns and colours, and the options handed to a native tunnel. The
 * route list starts from the whole IPv4 space, which split() halves until every reserved range is
 * cut out; the tunnel's own network and the IPv6 ranges follow as fixed text. vpnOptionsFor()
 * fills the options and vpnOptionsJson() turns them into text.
 */
#include "models/settings_sections.h"

#include "models/bypass_build_defaults.h"

#include <array>
#include <cctype>
#include <cstdint>

namespace vusk {

std::vector<std::string> bypassDomainsWith(std::string_view domesticPatterns) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The <= admits a last pass with start at the end of the text, which gives an empty part that is
  // dropped; then start passes the size and the loop ends. "a, ,b" gives "a" and "b".
  while (start <= domesticPatterns.size()) {
    std::size_t end = domesticPatterns.find(',', start);
    if (end == std::string_view::npos) end = domesticPatterns.size();
    std::string_view part = domesticPatterns.substr(start, end - start);
    // The cast is needed because std::isspace is undefined for negative char values.
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front())))
      part.remove_prefix(1);
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back())))
      part.remove_suffix(1);
    if (!part.empty()) out.emplace_back(part);
    start = end + 1;
  }
  for (const char* local : {"localhost", "*.local", "127.*", "10.*", "172.16.*", "172.17.*",
                            "172.18.*", "172.19.*", "172.2*", "172.30.*", "172.31.*", "192.168.*"})
    out.emplace_back(local);
  return out;
}

std::vector<std::string> defaultBypassDomains() {
  return bypassDomainsWith(VUSK_DEFAULT_DOMESTIC_BYPASS);
}

std::vector<std::int64_t> defaultPrimaryColors() {
  return {0xFF795548, 0xFF03A9F4, 0xFFFFFF00, 0xFFBBC9CC, 0xFFABD397, 0xFFD8C0C3, 0xFF665390};
}

namespace {

struct Block {
  std::uint32_t network;
  int prefix;
};

// Needs outer.network to have no bits set beyond its prefix. A shift by 32 would be undefined,
// hence the separate mask for prefix 0.
bool inside(const Block& inner, const Block& outer) {
  if (inner.prefix < outer.prefix) return false;
  const std::uint32_t mask = outer.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - outer.prefix);
  return (inner.network & mask) == outer.network;
}

void split(const Block& b, const std::array<Block, 8>& reserved, std::vector<Block>& out) {
  for (const auto& r : reserved)
    if (inside(b, r)) return;  // dropped
  // Must come after the drop test: a block equal to a reserved one counts as inside in both
  // directions and would otherwise be split further.
  bool containsReserved = false;
  for (const auto& r : reserved)
    if (inside(r, b)) containsReserved = true;
  if (!containsReserved) {
    out.push_back(b);
    return;
  }
  const int p = b.prefix + 1;
  split({b.network, p}, reserved, out);
  // Sets the first bit after the old prefix: halving /0 gives p = 1 and 1 << 31, which is
  // 128.0.0.0.
  split({b.network | (std::uint32_t{1} << (32 - p)), p}, reserved, out);
}

constexpr std::uint32_t ip(int a, int b, int c, int d) {
  return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(b) << 16) |
         (static_cast<std::uint32_t>(c) << 8) | static_cast<std::uint32_t>(d);
}

}  // namespace

std::vector<std::string> buildVpnRouteList() {
  const std::array<Block, 8> reserved = {{{ip(10, 0, 0, 0), 8},
                                          {ip(100, 64, 0, 0), 10},
                                          {ip(127, 0, 0, 0), 8},
                                          {ip(169, 254, 0, 0), 16},
                                          {ip(172, 16, 0, 0), 12},
                                          {ip(192, 168, 0, 0), 16},
                                          {ip(224, 0, 0, 0), 4},
                                          {ip(240, 0, 0, 0), 4}}};
  std::vector<Block> blocks;
  split({0, 0}, reserved, blocks);
  std::vector<std::string> out;
  out.reserve(blocks.size() + 4);
  for (const auto& b : blocks) {
    out.push_back(std::to_string(b.network >> 24) + "." + std::to_string((b.network >> 16) & 255) +
                  "." + std::to_string((b.network >> 8) & 255) + "." +
                  std::to_string(b.network & 255) + "/" + std::to_string(b.prefix));
  }
  out.push_back("172.19.0.0/30");
  out.push_back("2000::/3");
  out.push_back("64:ff9b::/96");
  out.push_back("fdfe:dcba:9876::/126");
  return out;
}

AndroidVpnOptions vpnOptionsFor(const AccessControl& accessControl, bool ipv6, std::int64_t mtu,
                                bool lanBypassEnabled) {
  AndroidVpnOptions o;
  o.accessControl = accessControl;
  o.ipv6Address = ipv6 ? "fdfe:dcba:9876::1/126" : "";
  if (lanBypassEnabled) o.routeAddress = buildVpnRouteList();
  o.mtu = mtu;
  return o;
}

std::string vpnOptionsJson(const AndroidVpnOptions& options, TunStack stack) {
  Json j = toJson(options);
  // Replaces whatever the options hold with an empty array.
  j["bypassDomain"] = Json::array();
  j["stack"] = std::string(enumName(stack));
  return dumpJson(j);
}

}  // namespace vusk
