#pragma once

// Where the egress lookups ask (the home page's exit line and the plan guard's egress probe):
// the geo-IP service the environment's VUSK_GEOIP_URL names, when it names one, instead of the
// built-in public services. ./run.sh and the user journeys point it at the stand-in on loopback.

#include <QString>
#include <optional>
#include <vector>

#include "core/request_service.h"

namespace vusk::runner {

inline constexpr const char* kGeoIpAddressVariable = "VUSK_GEOIP_URL";

// The one source at `address` (an answer of {"ip", "country_code"}); none for an empty address
// or one that is not an http(s) URL with a host.
std::optional<std::vector<ExitIpService>> exitIpSourcesAt(const QString& address);
// Those at VUSK_GEOIP_URL; none when it is unset or empty, and none with a log line when it is
// not an http(s) URL (the built-in services stay).
std::optional<std::vector<ExitIpService>> exitIpSourcesFromEnvironment();

}  // namespace vusk::runner
