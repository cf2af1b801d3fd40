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

}  // namespace vusk::runner
