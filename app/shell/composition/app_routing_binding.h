#pragma once

// The per-app routing flow's dialogs bound for the settings actions: the process-name dialog
// and the target picker of the routing screen, shown on the root navigator.

namespace vusk {
struct SettingsActionHooks;
}

namespace vusk::shell {

class RootOverlays;

// Gives the root navigator the two dialogs' views and fills promptProcessName and
// pickRoutingTarget. The overlays outlive the settings actions.
void bindAppRoutingHooks(SettingsActionHooks& hooks, RootOverlays& overlays);

}  // namespace vusk::shell
