#pragma once

// The exit's verdict on the system proxy, over the helper client's marker rules.

#include <QString>
#include <optional>

#include "helper_client/system_proxy_applier.h"
#include "models/enums.h"

namespace vusk {

// No marker: the client never set the proxy. Replaced by another program: leave it. Else the
// client clears its own setting (also when the OS proxy was disabled meanwhile).
inline SysProxyRelease decideSystemProxyCleanup(const std::optional<QString>& marker,
                                                const std::optional<SystemProxySetting>& setting) {
  if (!marker) return SysProxyRelease::noMarker;
  if (proxyChangedByOthers(setting, *marker)) return SysProxyRelease::takenOver;
  return SysProxyRelease::stop;
}

}  // namespace vusk
