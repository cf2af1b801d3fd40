#pragma once

// The helpers around the IPv6 availability check that other parts reach by name: the
// process-wide de-duplicated availability line, the clock-bound form of the rebuild gate, and
// the text shown when another VPN holds the TUN route. The replaceable probes are the ones of the
// route detection (`ipv6ProbeHooks()`).

#include <QString>

#include "core/external_core_handler.h"
#include "core/ipv6_route.h"
#include "foundation/clock.h"

namespace vusk {

// The probes the availability check uses; the same object as the route detection's hooks.
using Ipv6ProbeHookSet = Ipv6ProbeHooks;
inline Ipv6ProbeHookSet& ipv6ProbeHookSet() { return ipv6ProbeHooks(); }

// Writes "[ipv6] 本机可用 IPv6=<true|false>,依据 <basis>" to the app log unless the pair equals
// the last one logged in this process.
void logIpv6Availability(bool available, const QString& basis);
// Forgets the last logged pair (a fresh process in tests).
void resetIpv6AvailabilityLog();

// The rebuild gate read against a clock: `allow(value)` is false for the value let through less
// than 60 s ago, else records it and gives true.
class ClockedIpv6RebuildGate {
 public:
  explicit ClockedIpv6RebuildGate(Clock& clock) : clock_(clock) {}
  bool allow(bool value) { return gate_.admit(value, clock_.monotonic()); }

 private:
  Clock& clock_;
  Ipv6RebuildGate gate_;
};

// The reset of the applied-configuration memo after a wake, a helper install or a TUN
// uninstall: the next setup loads the configuration in full.
inline void invalidateCoreConfigCache(ExternalCoreHandler& handler) {
  handler.forgetAppliedConfig();
}

// The catalogue text "tunRouteTakenByOtherVpn".
QString tunRouteTakenText();

}  // namespace vusk
