#pragma once

// Rewrites of the configuration's "dns" block: the user's overseas DNS-over-HTTPS choice in
// place of the well-known foreign resolvers, foreign encrypted queries carried through the group
// of the final MATCH rule, a direct resolver for the domains the rules send DIRECT, and the
// operating system's resolver when the user asks for it. Also the check of one DNS server entry.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core_config/config_value.h"
#include "models/enums.h"

namespace vusk {

// The entry to use for a DNS server text (trimmed; tls/quic without a trailing "/"), or none
// when it is not an acceptable entry: plain IPv4/IPv6 addresses (IPv4 with port, bracketed IPv6
// with or without port), https URLs with a path, tls/quic with host and optional port.
std::optional<std::string> normalizeDnsServerUrl(std::string_view text);

bool isPlainDnsAddress(std::string_view text);
bool isValidDnsHost(std::string_view host);
bool isValidPortText(std::string_view text);

// The host of a DNS server entry, lower-cased, or none.
std::optional<std::string> dnsEntryHost(std::string_view entry);
// The entry's host is one of the well-known foreign public resolvers (Cloudflare, Google, Quad9,
// OpenDNS).
bool isForeignPublicResolver(std::string_view entry);
// The two plain resolvers used where a direct resolver is needed and the block offers none.
const std::vector<std::string>& domesticFallbackPair();

// The DoH entries of the user's overseas upstream; none for auto (and for an unusable custom).
std::optional<std::vector<std::string>> overseasDohUrls(DnsUpstreamMode mode,
                                                        std::string_view customText);
// The host of a custom upstream, for routing it like the well-known resolvers.
std::optional<std::string> customDohHost(DnsUpstreamMode mode, std::string_view customText);

// Each returns how many places or entries it changed.
int applyOverseasDns(ConfigValue& dns, const std::vector<std::string>& urls);
int routeForeignDohViaProxy(ConfigValue& config, const std::set<std::string>& extraHosts);
bool ensureDirectNameserver(ConfigValue& dns);
void useLocalDns(ConfigValue& dns);

// The pieces of the rewrites.
ConfigValue replaceForeignResolvers(const ConfigValue& list, const std::vector<std::string>& urls,
                                    int& count);
std::vector<std::string> collectPlainServers(const ConfigValue* value, bool skipForeign);
bool routesThroughProxy(const ConfigValue* value);
// The group of the last MATCH rule when it is a real carrier (not DIRECT, PASS or REJECT...).
std::optional<std::string> finalMatchTarget(const ConfigValue& config);
std::optional<std::string> withProxyTarget(std::string_view entry, std::string_view group,
                                           const std::set<std::string>& extraHosts);
void ensureProxyServerNameserver(ConfigValue& dns);

}  // namespace vusk
