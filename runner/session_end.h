#pragma once

// The session's end must not leave the desktop pointing at a proxy that dies with the client.
// The runner resets it itself, synchronously, before the client hears of the end, so the reset
// does not depend on the client still answering. Only a proxy the client set is touched: the
// client leaves a marker with the server text it set, and that text must still be the one in
// force.

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/system_proxy.h"

namespace vusk::runner {

// The file name of the executable without its folders and its last extension ("C:\a.b\Vusk.exe"
// and "/opt/a.b/Vusk" give "Vusk"); the marker's value name.
std::string executableStem(const std::string& executablePath);

// The marker the client left for this executable; empty when there is none (or it is no text).
std::string readOwnProxyMarker(platform::Registry& reg, const std::string& stem);

struct SessionEndReset {
  bool markerFound = false;
  bool lanWasOurs = false;
  std::vector<std::string> madeDirect;  // "" for the LAN, then the dial-up entries set direct
};

// Direct for the LAN and for every dial-up entry still at the marker's text with its proxy on;
// an entry with a proxy of its own keeps it. Then the change is announced and the desktop's
// earlier settings go back. Gives the connections set direct.
std::vector<std::string> setDirectOnOwnConnections(platform::SystemProxy& proxy,
                                                   const std::string& marker);

// The whole reset over the given seams. The marker is deleted whenever it was found, whether or
// not the proxy was still ours. Silent: every failure is ignored.
SessionEndReset resetOwnProxyAtSessionEnd(const std::string& executablePath,
                                          platform::Registry& reg, platform::SystemProxy& proxy);

// The same for this process: its own executable, the process registry and system proxy.
void resetOwnProxyAtSessionEnd();

}  // namespace vusk::runner
