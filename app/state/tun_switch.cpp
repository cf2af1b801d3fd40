/*
 * Derives what the TUN switch shows from four facts: TUN asked for, fallen back to the system
 * proxy, connected, and running in the core. fromSwitchFacts gathers them from the holders and
 * passes them to one of two pure rules, so both switch holders judge the same inputs.
 * updateAppSettings stands apart and edits the app settings through updateAppConfig.
 */
#include "state/tun_switch.h"

namespace vusk {

bool tunSwitchOn(bool patchTunEnabled, bool fellBackToSystemProxy, bool connected,
                 bool coreRunsTun) {
  if (!patchTunEnabled) return false;
  if (fellBackToSystemProxy) return false;
  if (!connected) return true;
  return coreRunsTun;
}

bool tunSwitchWorking(bool patchTunEnabled, bool fellBackToSystemProxy, bool connected,
                      bool coreRunsTun) {
  // Whenever this is true tunSwitchOn is false, so the switch reads off while it works.
  return patchTunEnabled && !fellBackToSystemProxy && connected && !coreRunsTun;
}

namespace holders {

namespace {
// Calls `rule` with the four facts both switch holders are made of.
template <typename Rule>
bool fromSwitchFacts(state::Ref& ref, Rule rule) {
  // The facts are read before the rule runs, so its early returns do not change which holders are
  // watched.
  const bool wanted =
      ref.select(patchClashConfigProvider, [](const ClashConfig& c) { return c.tun.enable; });
  const bool fellBack = ref.watch(tunFallbackFlagHolder);
  const bool connected = ref.select(
      runTimeProvider, [](const std::optional<std::int64_t>& t) { return t.has_value(); });
  const bool real = ref.watch(realTunEnableProvider);
  return rule(wanted, fellBack, connected, real);
}
}  // namespace

const HolderDef<bool> tunSwitchOnProvider{
    QStringLiteral("tunSwitchOnProvider"),
    [](state::Ref& ref) { return fromSwitchFacts(ref, tunSwitchOn); },
    /*computed=*/true};

const HolderDef<bool> tunSwitchWorkingProvider{
    QStringLiteral("tunSwitchWorkingProvider"),
    [](state::Ref& ref) { return fromSwitchFacts(ref, tunSwitchWorking); },
    /*computed=*/true};

}  // namespace holders

void updateAppSettings(state::Container& c, const std::function<void(AppSettingProps&)>& patch) {
  updateAppConfig(c, [&](const Config& current) {
    Config next = current;
    patch(next.appSetting);
    return next;
  });
}

}  // namespace vusk
