#pragma once

// The read-modify-write steps of the network parts of the settings document: the updater gets
// the current part and gives the new one (none: leave it); the document is committed only when
// it changed. Synchronous; saving follows from the document's own listener.

#include <functional>
#include <optional>

#include "foundation/state/state_container.h"
#include "models/settings_sections.h"

namespace vusk {

void updateNetworkSettings(
    state::Container& c, const std::function<std::optional<NetworkProps>(const NetworkProps&)>& fn);
void updateVpnSettings(state::Container& c,
                       const std::function<std::optional<VpnProps>(const VpnProps&)>& fn);

}  // namespace vusk
