#pragma once

// What the TUN switches show, and the one write path of the app settings that the node-list and
// language menus use.

#include <functional>

#include "state/app_holders.h"

namespace vusk {

// The shown TUN state: off while the patch has TUN off or a TUN start fell back to the system
// proxy; before connecting the user's wish (on); while connected what the core really runs.
bool tunSwitchOn(bool patchTunEnabled, bool fellBackToSystemProxy, bool connected,
                 bool coreRunsTun);

// The TUN switch between the user's wish and what runs: TUN asked for (and not fallen back to
// the system proxy) while connected, and the core does not run with it yet (the helper's install
// or the core's restart under way). The switch shows it as working.
bool tunSwitchWorking(bool patchTunEnabled, bool fellBackToSystemProxy, bool connected,
                      bool coreRunsTun);

namespace holders {

// The rule above over the patch's TUN flag, the fallback flag, the run time and the core's real
// TUN state; recomputed when any of them changes.
extern const HolderDef<bool> tunSwitchOnProvider;
// The nodes and settings screens' name for the same holder (one instance per container).
inline const HolderDef<bool>& tunSwitchValueProvider = tunSwitchOnProvider;
// tunSwitchWorking over the same holders.
extern const HolderDef<bool> tunSwitchWorkingProvider;

}  // namespace holders

// Applies `patch` to a copy of the app settings and commits the document when it changed (an
// equal copy notifies nobody).
void updateAppSettings(state::Container& c, const std::function<void(AppSettingProps&)>& patch);

}  // namespace vusk
