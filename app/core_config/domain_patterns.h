#pragma once

// Domain patterns ("*.example.com", "+.example.com", ".example.com") in the DNS and sniffer
// lists of the configuration: the core refuses the whole file for one malformed pattern, so
// malformed ones are removed and logged, the rest keep their order.

#include <optional>
#include <string>
#include <string_view>

#include "core_config/config_value.h"

namespace vusk {

// An error text, or none when the core accepts the pattern.
std::optional<std::string> checkDomainPattern(std::string_view text);
// "geosite:..." and "rule-set:..." (any case) name rule data, not domains.
bool isRuleReference(std::string_view text);

// The list form (parent[key] a list) and the map-key form (parent[key] a map whose keys hold
// ","-separated patterns). Each gives the number of patterns removed.
int dropBadDomainEntries(ConfigValue& parent, std::string_view key, std::string_view label,
                         const LineLog& log = appLogSink());
int dropBadPolicyDomains(ConfigValue& parent, std::string_view key, std::string_view label,
                         const LineLog& log = appLogSink());

// The six places: dns.fake-ip-filter (unless its mode is "rule"), dns.fallback-filter.domain,
// dns.nameserver-policy and dns.proxy-server-nameserver-policy keys, sniffer.force-domain and
// sniffer.skip-domain. Gives the total removed.
int checkDomainPatterns(ConfigValue& config, const LineLog& log = appLogSink());

}  // namespace vusk
