#pragma once

// The machine's network adapters as the environment's VUSK_NETWORK_ADAPTERS states them,
// instead of the system's list: the user journeys set it to stand for an adapter whose address
// lies in the core's fake-ip range. The text is "name=address,address;name=address".

#include <QString>
#include <optional>
#include <vector>

#include "core/network_change.h"

namespace vusk::runner {

inline constexpr const char* kNetworkAdaptersVariable = "VUSK_NETWORK_ADAPTERS";

// The adapters of such a text, each address under its family; none for an empty text, an entry
// without a name or an address that is not an IP address.
std::optional<std::vector<NetworkInterfaceInfo>> networkAdaptersFrom(const QString& text);
// Those of VUSK_NETWORK_ADAPTERS; none when it is unset or empty, and none with a log line when
// it cannot be read (the system's list stays).
std::optional<std::vector<NetworkInterfaceInfo>> networkAdaptersFromEnvironment();

// Whether the machine's network counts as reachable, as the environment's
// VUSK_NETWORK_REACHABILITY states it ("online" or "offline"), instead of the platform's report:
// the user journeys state "online", so that a machine whose only network is loopback (where the
// stand-in peers answer) runs them as a connected one does.
inline constexpr const char* kNetworkReachabilityVariable = "VUSK_NETWORK_REACHABILITY";
// The state of such a text; none for an empty text or any other word.
std::optional<bool> networkReachabilityFrom(const QString& text);
// That of VUSK_NETWORK_REACHABILITY; none when it is unset or empty, and none with a log line
// when it cannot be read (the platform's report stays).
std::optional<bool> networkReachabilityFromEnvironment();

}  // namespace vusk::runner
