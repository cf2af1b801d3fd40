/*
 * Changes the core overrides inside the settings document. The transform builders only return
 * functions; nothing happens until updatePatchClashConfig runs one on the current overrides and
 * passes the resulting document to updateAppConfig. The group name takes another path, through the
 * caller's updateProfile.
 */
#include "state/clash_patch.h"

#include "foundation/user_messages.h"
#include "models/record.h"
#include "state/app_holders.h"

namespace vusk {

void updatePatchClashConfig(state::Container& container, const ClashConfigTransform& transform) {
  updateAppConfig(container, [&](const Config& current) {
    std::optional<ClashConfig> next = transform(current.patchClashConfig);
    // Handing back the unchanged document makes updateAppConfig find it equal and stop, so nobody
    // is notified.
    if (!next) return current;
    Config changed = current;
    changed.patchClashConfig = std::move(*next);
    return changed;
  });
}

ClashConfigTransform tunEnabledTransform(bool enable) {
  return [enable](const ClashConfig& current) -> std::optional<ClashConfig> {
    return copyWith(current, edit(&ClashConfig::tun, set(&Tun::enable, enable)));
  };
}

ClashConfigTransform modeCopyWith(Mode mode) {
  return [mode](const ClashConfig& current) -> std::optional<ClashConfig> {
    return copyWith(current, set(&ClashConfig::mode, mode));
  };
}

bool isDirectModeOf(const ClashConfig& patch) { return patch.mode == Mode::direct; }

QString modeLabel(Mode mode) {
  switch (mode) {
    case Mode::global:
      return userMessage("global", "Global");
    case Mode::direct:
      return userMessage("direct", "Direct");
    case Mode::rule:
      // Rule shares the final return, which also covers a value outside the listed cases.
      break;
  }
  return userMessage("rule", "Rule");
}

void setCurrentGroupName(state::Container& container, const std::string& groupName,
                         const std::function<void(const Profile&)>& updateProfile) {
  const std::optional<Profile> profile = container.read(holders::currentProfileProvider);
  if (!profile || profile->currentGroupName == groupName) return;
  // The edit is made on a copy; the stored profile changes only if updateProfile writes it back.
  Profile next = *profile;
  next.currentGroupName = groupName;
  next.isUpdating = false;
  updateProfile(next);
}

}  // namespace vusk
