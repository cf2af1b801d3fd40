/*
 * Edits one section of the settings by handing updateAppConfig a function that copies the current
 * document, passes the section to the caller's updater and returns the copy.
 */
#include "state/network_updates.h"

#include "state/app_holders.h"

namespace vusk {

void updateNetworkSettings(
    state::Container& c,
    const std::function<std::optional<NetworkProps>(const NetworkProps&)>& fn) {
  updateAppConfig(c, [&](const Config& current) {
    Config next = current;
    // None leaves the copy equal to the current document.
    if (std::optional<NetworkProps> props = fn(current.networkProps))
      next.networkProps = std::move(*props);
    return next;
  });
}

void updateVpnSettings(state::Container& c,
                       const std::function<std::optional<VpnProps>(const VpnProps&)>& fn) {
  updateAppConfig(c, [&](const Config& current) {
    Config next = current;
    if (std::optional<VpnProps> props = fn(current.vpnProps)) next.vpnProps = std::move(*props);
    return next;
  });
}

}  // namespace vusk
