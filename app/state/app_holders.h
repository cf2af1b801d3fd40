#pragma once

// The named holders of the app-wide state container: the two root holders over the runtime
// state and the settings document, a field holder per field, the stand-alone holders, the
// window-size views and the combined views the tray, the system-proxy applier, the connect
// button, the theme and the settings save read.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/state/state_container.h"
#include "models/app_state.h"
#include "models/config.h"
#include "models/generic.h"
#include "models/screen_state.h"
#include "state/global_app_state.h"

namespace vusk {

// Holders compare records by the models' deep value rule (order-free maps and sets, reals).
template <class V>
bool stateValuesEqual(const V& a, const V& b) {
  return deepEqual(a, b);
}

namespace holders {

using state::HolderDef;
using state::KeyedDef;

// ---- Root holders ----
extern const HolderDef<AppState> appStateHolder;
extern const HolderDef<Config> configHolder;

// ---- Field holders over AppState ----
extern const HolderDef<bool> initProvider;
extern const HolderDef<bool> backBlockProvider;
extern const HolderDef<std::vector<Json>> packagesProvider;
extern const HolderDef<ViewSize> viewSizeProvider;
extern const HolderDef<TextMap<TextMap<std::optional<std::int64_t>>>> delayDataSourceProvider;
extern const HolderDef<std::vector<Group>> groupsProvider;
extern const HolderDef<std::int64_t> checkIpNumProvider;
extern const HolderDef<std::optional<Brightness>> appBrightnessProvider;
extern const HolderDef<std::optional<std::int64_t>> runTimeProvider;
extern const HolderDef<BoundedList<Connection, kMaxRequests>> requestsProvider;
extern const HolderDef<std::int64_t> versionProvider;
extern const HolderDef<BoundedList<Log, kMaxLogs>> logsProvider;
extern const HolderDef<BoundedList<TrafficSample, kMaxTraffics>> trafficsProvider;
extern const HolderDef<TrafficSample> totalTrafficProvider;
extern const HolderDef<std::string> proxiesQueryProvider;
extern const HolderDef<bool> realTunEnableProvider;

// ---- Field holders over Config ----
extern const HolderDef<AppSettingProps> appSettingProvider;
extern const HolderDef<std::vector<Profile>> profilesProvider;
extern const HolderDef<std::optional<std::string>> currentProfileIdProvider;
extern const HolderDef<bool> overrideDnsProvider;
extern const HolderDef<std::optional<DAV>> appDAVSettingProvider;
extern const HolderDef<NetworkProps> networkSettingProvider;
extern const HolderDef<VpnProps> vpnSettingProvider;
extern const HolderDef<ThemeProps> themeSettingProvider;
extern const HolderDef<WindowProps> windowSettingProvider;
extern const HolderDef<ClashConfig> patchClashConfigProvider;
extern const HolderDef<ScriptProps> scriptStateProvider;
extern const HolderDef<TextMap<std::string>> appRoutingRulesHolder;

// ---- Stand-alone stored holders ----
extern const HolderDef<std::int64_t> nodeOrderEpochProvider;
extern const HolderDef<ProfileOverrideStateModel> profileOverrideStateProvider;
extern const HolderDef<std::optional<std::int64_t>> mixedPortOverrideHolder;
extern const HolderDef<bool> tunFallbackFlagHolder;

// ---- Window-size views ----
extern const HolderDef<double> viewWidthProvider;
extern const HolderDef<ViewMode> viewModeProvider;
extern const HolderDef<bool> isMobileViewProvider;
extern const HolderDef<double> layoutChangeProvider;
extern const HolderDef<std::int64_t> getProxiesColumnsProvider;

// ---- Profile and group views ----
extern const HolderDef<std::optional<Profile>> currentProfileProvider;
extern const HolderDef<TextMap<std::string>> selectedMapProvider;
extern const HolderDef<std::vector<Group>> currentGroupsStateProvider;

}  // namespace holders

// ---- Write paths ----

// Maps the current runtime state to a changed copy, stores it in the root holder and mirrors
// it into GlobalAppState. The package list is always empty on this platform.
void updateRuntimeState(state::Container& c, const std::function<AppState(const AppState&)>& fn);
// Maps the settings document to a changed copy; an equal copy is dropped (nobody notified),
// a different one is mirrored into GlobalAppState and published.
void updateAppConfig(state::Container& c, const std::function<Config(const Config&)>& fn);

// Setting a field holder writes a copy of its root record in which only that field differs.
template <class F>
void setConfigField(state::Container& c, F Config::*member, F value) {
  updateAppConfig(c, [&](const Config& current) {
    Config next = current;
    next.*member = value;
    return next;
  });
}
template <class F>
void setAppStateField(state::Container& c, F AppState::*member, F value) {
  updateRuntimeState(c, [&](const AppState& current) {
    AppState next = current;
    next.*member = value;
    return next;
  });
}

// The process-wide copy of the mixed port the core took instead of the configured one. Setting
// it updates the holder too, so a holder built later starts from the port in use. It belongs to
// the container it was set on: once that container is destroyed, there is none.
std::optional<std::int64_t> mixedPortOverride();
void setMixedPortOverride(state::Container& c, std::optional<std::int64_t> port);

// ---- Window size ----
ViewMode layoutModeForWidth(double width);
std::int64_t proxiesColumnsForWidth(double width);

// ---- Power events ----

// One process-wide record of the power channel's state.
struct PowerEventState {
  std::function<void()> onWake;
  std::function<void()> onSleep;
  std::optional<qint64> lastPowerOffMs;  // epoch ms of the last "onSystemPowerOff"
  bool channelHandlerInstalled = false;
  // A power-off notice less than 60 s ago (60 s itself no longer counts).
  bool poweredOffRecently(qint64 nowMs) const {
    return lastPowerOffMs && nowMs - *lastPowerOffMs < 60'000;
  }
};
PowerEventState& powerEventState();

}  // namespace vusk
