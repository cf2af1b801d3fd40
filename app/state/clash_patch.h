#pragma once

// The one way every part of the app changes the user's core-configuration overrides
// (patchClashConfig of the settings document), and the transforms the mode, TUN and group
// actions hand it. Saving the document and re-applying it to the core stay with the callers.

#include <functional>
#include <optional>
#include <string>

#include "foundation/state/state_container.h"
#include "models/clash_config.h"
#include "models/profile.h"

namespace vusk {

// Takes the current overrides and gives the new ones, or none to leave them as they are.
using ClashConfigTransform = std::function<std::optional<ClashConfig>(const ClashConfig&)>;

// Runs `transform` on the document's overrides and commits a copy of the document with only
// them replaced. A transform that gives none, or overrides equal to the current ones, commits
// nothing (nobody is notified). Synchronous; it neither saves nor touches the core.
void updatePatchClashConfig(state::Container& container, const ClashConfigTransform& transform);

// The TUN switch: the overrides with tun.enable = `enable`, every other TUN field kept.
ClashConfigTransform tunEnabledTransform(bool enable);
// The mode change: the overrides with `mode` replaced, everything else kept.
ClashConfigTransform modeCopyWith(Mode mode);
// The overrides route nothing through a proxy.
bool isDirectModeOf(const ClashConfig& patch);
// The mode's name as the user reads it (the mode controls, the tray's mode menu).
QString modeLabel(Mode mode);

// Stores the group the user is looking at in the current profile: nothing without a current
// profile or when it already names that group; otherwise a copy of the profile with the name
// set (not updating) goes to `updateProfile`.
void setCurrentGroupName(state::Container& container, const std::string& groupName,
                         const std::function<void(const Profile&)>& updateProfile);

}  // namespace vusk
