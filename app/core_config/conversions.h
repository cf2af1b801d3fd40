#pragma once

// Conversions between the app's configuration models and the plain maps the builder works on,
// and the helpers that classify and name downloaded texts and carry a re-imported profile's
// state over. (The Tun, ClashConfig and GeoXUrl core forms are the models' own JSON forms.)

#include <optional>
#include <string>
#include <string_view>

#include "core_config/config_value.h"
#include "models/clash_config.h"
#include "models/profile.h"

namespace vusk {

// The core's "dns" map: 16 keys in the core's order.
ConfigValue dnsToJson(const Dns& dns);
// dnsToJson as plain values, without "fallback" and "fallback-filter": what the generator writes
// into the subscription's DNS block when the app's DNS settings apply.
ConfigValue dnsOverrideMap(const Dns& dns);
ConfigValue overrideRuleToJson(const OverrideRule& rule);
ConfigValue overrideDataToJson(const OverrideData& data);

// The file name of a proxy or rule provider's cache: the lower-case hexadecimal SHA-256 of the
// URL's UTF-8 bytes.
std::string providerCacheFileName(std::string_view url);

VUSK_ENUM(DownloadedTextClass, empty, html, json, base64, text);
DownloadedTextClass classifyDownloadedText(std::string_view text);

// A profile imported again from the same URL keeps what the user set on the old one.
Profile carryOverProfileState(const Profile& newProfile, const std::optional<Profile>& oldProfile);

}  // namespace vusk
