/*
 * Defines the holders and the functions that write to them. Two root holders start from the
 * process-wide record, field holders select one member of a root, and the computed views watch
 * those fields or each other, as width leads to view mode and then to the mobile flag. Writes go
 * the other way: updateRuntimeState and updateAppConfig build a whole new root record, store it in
 * the process-wide record and then set the root holder, from which the fields and views follow.
 */
#include "state/app_holders.h"

#include <QPointer>
#include <cmath>

#include "state/group_views.h"

namespace vusk {
namespace holders {

using state::Ref;

// The start value is read when the holder is built, so a container created later begins with the
// state the process has by then.
const HolderDef<AppState> appStateHolder{QString(), [](Ref&) { return globalAppState().appState; }};
const HolderDef<Config> configHolder{QString(), [](Ref&) { return globalAppState().config; }};

// A field holder's value is always its root record's field: it watches that field alone.
#define VUSK_FIELD_HOLDER(NAME, ROOT_DEF, ROOT, MEMBER)                          \
  const HolderDef<decltype(ROOT::MEMBER)> NAME {                                 \
    QStringLiteral(#NAME), [](Ref& ref) {                                        \
      return ref.select(ROOT_DEF, [](const ROOT& root) { return root.MEMBER; }); \
    }                                                                            \
  }

// The value type comes from the record's member through decltype, so changing a member's type also
// needs the matching extern declaration in the header changed, or the build fails.
VUSK_FIELD_HOLDER(initProvider, appStateHolder, AppState, isInit);
VUSK_FIELD_HOLDER(backBlockProvider, appStateHolder, AppState, backBlock);
VUSK_FIELD_HOLDER(packagesProvider, appStateHolder, AppState, packages);
VUSK_FIELD_HOLDER(viewSizeProvider, appStateHolder, AppState, viewSize);
VUSK_FIELD_HOLDER(delayDataSourceProvider, appStateHolder, AppState, delayMap);
VUSK_FIELD_HOLDER(groupsProvider, appStateHolder, AppState, groups);
VUSK_FIELD_HOLDER(checkIpNumProvider, appStateHolder, AppState, checkIpNum);
VUSK_FIELD_HOLDER(appBrightnessProvider, appStateHolder, AppState, brightness);
VUSK_FIELD_HOLDER(runTimeProvider, appStateHolder, AppState, runTime);
VUSK_FIELD_HOLDER(requestsProvider, appStateHolder, AppState, requests);
VUSK_FIELD_HOLDER(versionProvider, appStateHolder, AppState, version);
VUSK_FIELD_HOLDER(logsProvider, appStateHolder, AppState, logs);
VUSK_FIELD_HOLDER(trafficsProvider, appStateHolder, AppState, traffics);
VUSK_FIELD_HOLDER(totalTrafficProvider, appStateHolder, AppState, totalTraffic);
VUSK_FIELD_HOLDER(proxiesQueryProvider, appStateHolder, AppState, proxiesQuery);
VUSK_FIELD_HOLDER(realTunEnableProvider, appStateHolder, AppState, realTunEnable);

VUSK_FIELD_HOLDER(appSettingProvider, configHolder, Config, appSetting);
VUSK_FIELD_HOLDER(profilesProvider, configHolder, Config, profiles);
VUSK_FIELD_HOLDER(currentProfileIdProvider, configHolder, Config, currentProfileId);
VUSK_FIELD_HOLDER(overrideDnsProvider, configHolder, Config, overrideDns);
VUSK_FIELD_HOLDER(appDAVSettingProvider, configHolder, Config, dav);
VUSK_FIELD_HOLDER(networkSettingProvider, configHolder, Config, networkProps);
VUSK_FIELD_HOLDER(vpnSettingProvider, configHolder, Config, vpnProps);
VUSK_FIELD_HOLDER(themeSettingProvider, configHolder, Config, themeProps);
VUSK_FIELD_HOLDER(windowSettingProvider, configHolder, Config, windowProps);
VUSK_FIELD_HOLDER(patchClashConfigProvider, configHolder, Config, patchClashConfig);
VUSK_FIELD_HOLDER(scriptStateProvider, configHolder, Config, scriptProps);
const HolderDef<TextMap<std::string>> appRoutingRulesHolder{
    QString(), [](Ref& ref) {
      return ref.select(configHolder, [](const Config& c) { return c.appRoutingRules; });
    }};

#undef VUSK_FIELD_HOLDER

const HolderDef<std::int64_t> nodeOrderEpochProvider{QStringLiteral("nodeOrderEpochProvider"),
                                                     [](Ref&) { return std::int64_t{0}; }};
const HolderDef<ProfileOverrideStateModel> profileOverrideStateProvider{
    QStringLiteral("profileOverrideStateProvider"),
    [](Ref&) { return ProfileOverrideStateModel{}; }};
// Starts from mixedPortOverride(), which gives none when the container that set the port is gone.
const HolderDef<std::optional<std::int64_t>> mixedPortOverrideHolder{
    QString(), [](Ref&) { return mixedPortOverride(); }};
const HolderDef<bool> tunFallbackFlagHolder{QString(), [](Ref&) { return false; }};

const HolderDef<double> viewWidthProvider{
    QStringLiteral("viewWidthProvider"), [](Ref& ref) { return ref.watch(viewSizeProvider).width; },
    /*computed=*/true};
const HolderDef<ViewMode> viewModeProvider{
    QStringLiteral("viewModeProvider"),
    [](Ref& ref) { return layoutModeForWidth(ref.watch(viewWidthProvider)); }, true};
const HolderDef<bool> isMobileViewProvider{
    QStringLiteral("isMobileViewProvider"),
    [](Ref& ref) { return ref.watch(viewModeProvider) == ViewMode::mobile; }, true};
const HolderDef<double> layoutChangeProvider{QStringLiteral("layoutChangeProvider"),
                                             [](Ref& ref) { return ref.watch(viewWidthProvider); },
                                             true};
const HolderDef<std::int64_t> getProxiesColumnsProvider{
    QStringLiteral("getProxiesColumnsProvider"),
    [](Ref& ref) { return proxiesColumnsForWidth(ref.watch(viewWidthProvider)); }, true};

const HolderDef<std::optional<Profile>> currentProfileProvider{
    QStringLiteral("currentProfileProvider"),
    [](Ref& ref) {
      // The id is watched, so choosing another profile rebuilds this view with a selector that
      // holds its own copy of the new id.
      const auto id = ref.watch(currentProfileIdProvider);
      return ref.select(profilesProvider,
                        [id](const std::vector<Profile>& profiles) -> std::optional<Profile> {
                          // No id and an id that matches no profile both give none, and readers
                          // cannot tell them apart. With duplicate ids the first profile in the
                          // list wins.
                          if (!id) return std::nullopt;
                          for (const auto& p : profiles)
                            if (p.id == *id) return p;
                          return std::nullopt;
                        });
    },
    true};

const HolderDef<TextMap<std::string>> selectedMapProvider{
    QStringLiteral("selectedMapProvider"),
    [](Ref& ref) {
      const auto& profile = ref.watch(currentProfileProvider);
      return profile ? profile->selectedMap : TextMap<std::string>{};
    },
    true};

const HolderDef<std::vector<Group>> currentGroupsStateProvider{
    QStringLiteral("currentGroupsStateProvider"),
    [](Ref& ref) {
      // Only the mode is selected from the overrides; the other core settings play no part in
      // which groups are visible.
      const Mode mode =
          ref.select(patchClashConfigProvider, [](const ClashConfig& c) { return c.mode; });
      return visibleGroups(ref.watch(groupsProvider), mode);
    },
    true};

}  // namespace holders

void updateRuntimeState(state::Container& c, const std::function<AppState(const AppState&)>& fn) {
  auto& holder = c.holder(holders::appStateHolder);
  AppState next = fn(holder.get());
  // Cleared after fn has run, so a package list that fn sets is dropped, also when it comes
  // through setAppStateField.
  next.packages.clear();
  // The process-wide copy is written first, so a listener woken by the holder that reads
  // globalAppState() finds the new state. The copy must also precede the move on the next line.
  // Unlike updateAppConfig, there is no equality check here.
  globalAppState().appState = next;
  holder.set(std::move(next));
}

void updateAppConfig(state::Container& c, const std::function<Config(const Config&)>& fn) {
  auto& holder = c.holder(holders::configHolder);
  Config next = fn(holder.get());
  // An equal document returns before either store is touched, which lets a caller hand back the
  // current one to mean no change.
  if (stateValuesEqual(next, holder.get())) return;
  globalAppState().config = next;
  holder.set(std::move(next));
}

namespace {
// The port with the container whose core took it: the port is that core's, and goes when the
// container goes.
struct MixedPortTaken {
  std::optional<std::int64_t> port;
  // Becomes null by itself when the container is destroyed, which is how mixedPortOverride notices
  // that the port no longer applies.
  QPointer<state::Container> owner;
};
MixedPortTaken& mixedPortOverrideVariable() {
  static MixedPortTaken taken;
  return taken;
}
}  // namespace

std::optional<std::int64_t> mixedPortOverride() {
  MixedPortTaken& taken = mixedPortOverrideVariable();
  // The port is dropped on the next read, not at the moment the container goes: with 7000 set on a
  // container since destroyed, this read resets it and returns none.
  if (!taken.owner) taken.port.reset();
  return taken.port;
}

void setMixedPortOverride(state::Container& c, std::optional<std::int64_t> port) {
  MixedPortTaken& taken = mixedPortOverrideVariable();
  // Port and owner are stored before the holder is asked for, because the holder may be built by
  // that very call and its start value comes from mixedPortOverride(). Passing none clears the
  // port but still records this container as owner.
  taken.port = port;
  taken.owner = &c;
  c.holder(holders::mixedPortOverrideHolder).set(port);
}

ViewMode layoutModeForWidth(double width) {
  // NaN fails both comparisons below and would otherwise end up as laptop.
  if (std::isnan(width)) return ViewMode::desktop;
  // Both limits belong to the narrower side: 600 is mobile, 601 and 840 are laptop, 841 is
  // desktop.
  if (width <= 600) return ViewMode::mobile;
  if (width > 840) return ViewMode::desktop;
  return ViewMode::laptop;
}

std::int64_t proxiesColumnsForWidth(double width) {
  // One column for each started 300 of width: 900 gives 3, 901 gives 4, and 500 gives 2.
  const double cols = std::ceil(width / 300.0);
  // Written as a negation so that NaN also takes the minimum of two and never reaches the integer
  // cast.
  if (!(cols >= 2)) return 2;
  return static_cast<std::int64_t>(cols);
}

PowerEventState& powerEventState() {
  // Allocated once and not deleted, so the reference stays valid even while other static objects
  // are destroyed at exit.
  static PowerEventState* state = new PowerEventState;
  return *state;
}

}  // namespace vusk
