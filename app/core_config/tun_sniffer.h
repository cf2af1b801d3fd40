#pragma once

// The small rewrites of the "tun", "sniffer" and "dns" blocks: TUN settings from the user's Tun
// model, the default sniffer, fake-IP exclusions (built-in and the user's), the carry-over of
// the subscription's fake-IP filter mode, and the DNS listener kept off other hosts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_config/config_value.h"
#include "models/clash_sections.h"
#include "models/enums.h"

namespace vusk {

// A copy with autoRoute on and no route addresses (the route mode does not change it).
Tun tunForRouteMode(const Tun& tun, RouteMode routeMode);
// Writes "stack" when a name is given; a stack the core does not know (given or already in the
// map) is left out.
void setTunStack(ConfigValue& tunMap, const std::optional<std::string>& stackName);
// gvisor, system or mixed, in any case (the core reads the name without case).
bool isCoreTunStack(const ConfigValue& stack);
void setStrictRouteWithAutoRoute(ConfigValue& tunMap);
void setTunDnsModeHijack(ConfigValue& tunMap);
// none for auto, else the member name.
std::optional<std::string> tunDnsModeText(TunDnsMode mode);

// The sniffer map; QUIC is sniffed only when QUIC is not blocked.
ConfigValue defaultSniffer(bool quicBlocked);

// The 22 built-in fake-IP exclusions (local names, time sync, STUN, game consoles, login helpers).
const std::vector<std::string>& builtInFakeIpExclusions();
// Each gives the number of entries appended (only for an enabled fake-ip block in blacklist mode).
int appendUserFakeIpExclusions(ConfigValue& dns, const std::vector<std::string>& list);
int appendFakeIpFilterDefaults(ConfigValue& dns);
// When the app's DNS settings replace the subscription's block: a whitelist or rule filter of
// the subscription is kept with its own list; otherwise blacklist with the app's list.
void carryFakeIpFilterMode(ConfigValue& newDns, const ConfigValue& profileDns);

// The DNS listener: an any-address host ("", 0.0.0.0, ::, [::], *) always binds 127.0.0.1 with
// the same port; with allow-lan off, any other non-loopback host does too, so the resolver never
// answers other hosts of the network unless the user allowed LAN access.
void localizeDnsListen(ConfigValue& dns, bool allowLan);
// The configuration's "allow-lan" read strictly: only the truth value true allows LAN access
// (a text such as "yes" does not, as the core would not read it as true either).
bool configAllowsLan(const ConfigValue& config);

}  // namespace vusk
