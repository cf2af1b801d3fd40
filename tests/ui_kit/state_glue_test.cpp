// The named holders and their debug names, the override editor's nested scope, the start values
// of the busy-state pair and of the delay-test service.

#include "ui_kit/screen_state/state_glue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/delay_tests.h"
#include "panel_api/commerce/load_state.h"
#include "state/app_holders.h"
#include "support/await.h"

namespace vusk::ui {
namespace {

// The names are plain strings kept beside the holders, so renaming a variable doesn't change them;
// this table ties the two together.
TEST(NamedHolders, CarryTheirDebugNames) {
  using namespace holders;
  // A new named holder needs its own row here, since nothing lists the holders automatically.
  const std::vector<std::pair<QString, QString>> names = {
      {realTunEnableProvider.name, "realTunEnableProvider"},
      {logsProvider.name, "logsProvider"},
      {requestsProvider.name, "requestsProvider"},
      {packagesProvider.name, "packagesProvider"},
      {appBrightnessProvider.name, "appBrightnessProvider"},
      {trafficsProvider.name, "trafficsProvider"},
      {totalTrafficProvider.name, "totalTrafficProvider"},
      {runTimeProvider.name, "runTimeProvider"},
      {viewSizeProvider.name, "viewSizeProvider"},
      {initProvider.name, "initProvider"},
      {checkIpNumProvider.name, "checkIpNumProvider"},
      {backBlockProvider.name, "backBlockProvider"},
      {versionProvider.name, "versionProvider"},
      {groupsProvider.name, "groupsProvider"},
      {nodeOrderEpochProvider.name, "nodeOrderEpochProvider"},
      {delayDataSourceProvider.name, "delayDataSourceProvider"},
      {proxiesQueryProvider.name, "proxiesQueryProvider"},
      {appSettingProvider.name, "appSettingProvider"},
      {windowSettingProvider.name, "windowSettingProvider"},
      {vpnSettingProvider.name, "vpnSettingProvider"},
      {networkSettingProvider.name, "networkSettingProvider"},
      {themeSettingProvider.name, "themeSettingProvider"},
      {profilesProvider.name, "profilesProvider"},
      {currentProfileIdProvider.name, "currentProfileIdProvider"},
      {appDAVSettingProvider.name, "appDAVSettingProvider"},
      {overrideDnsProvider.name, "overrideDnsProvider"},
      {scriptStateProvider.name, "scriptStateProvider"},
      {patchClashConfigProvider.name, "patchClashConfigProvider"},
      {profileOverrideStateProvider.name, "profileOverrideStateProvider"},
  };
  for (const auto& [got, want] : names) EXPECT_EQ(got, want);
}

// Two scopes are opened one after the other on the same outer container, with the first one edited
// in between, so that a value leaking outwards or into the next opening would be seen.
TEST(OverrideEditorScope, EachOpeningStartsFreshAndLeavesTheOuterHolderAlone) {
  state::Container outer;
  // The outer value is made non-empty first; otherwise a scope that merely passed it through would
  // look fresh too.
  ProfileOverrideStateModel edited;
  edited.selectedRules = {"r1"};
  outer.holder(holders::profileOverrideStateProvider).set(edited);
  outer.holder(holders::checkIpNumProvider);  // any other holder is shared with the outer one

  auto first = openProfileOverrideScope(outer);
  // A reference into the first scope, not to be used once that scope is reset below.
  auto& inner = first->holder(holders::profileOverrideStateProvider);
  // Addresses are compared because equal values would not tell a separate holder from a shared
  // one. The object name stays the same, so both show up alike in debugging.
  EXPECT_NE(&inner, &outer.holder(holders::profileOverrideStateProvider));
  EXPECT_EQ(inner.objectName(), outer.holder(holders::profileOverrideStateProvider).objectName());
  EXPECT_TRUE(inner.get().selectedRules.empty()) << "a fresh holder, not the outer value";
  ProfileOverrideStateModel changed;
  changed.selectedRules = {"x", "y"};
  inner.set(changed);
  // After the inner holder took {"x", "y"}, the outer one must still read {"r1"}.
  EXPECT_EQ(outer.read(holders::profileOverrideStateProvider).selectedRules,
            std::set<std::string>{"r1"});
  // The opposite case: a holder that the scope doesn't override is the very same object through
  // either container, so a change made inside the editor reaches the rest of the program.
  EXPECT_EQ(&first->holder(holders::checkIpNumProvider),
            &outer.holder(holders::checkIpNumProvider));
  // Closed before the second opening, so that the rules "x" and "y" would turn up below if the
  // edited state outlived its scope.
  first.reset();

  auto second = openProfileOverrideScope(outer);
  EXPECT_TRUE(second->read(holders::profileOverrideStateProvider).selectedRules.empty());
}

TEST(StateGlue, StartValuesOfTheBusyPairAndTheDelayService) {
  // A container of its own, so no other test can have changed these values before they are read.
  state::Container c;
  // The purchase and payment pages' busy flag and message: not busy, no message.
  EXPECT_EQ(c.read(panel_api::planLoadStateProvider), panel_api::LoadState{});
  EXPECT_FALSE(c.read(panel_api::orderOperationStateProvider).isLoading);
  EXPECT_EQ(c.read(panel_api::orderOperationStateProvider).message, std::nullopt);

  // The clock is declared before the service built on it and so outlives it.
  VirtualClock clock;
  AutoLatencyService latency(clock, ControllerSource{});
  // Nothing has been called on the service yet, so these are its values straight after
  // construction: inactive, with no container or page attached, nothing cached and no group
  // running.
  EXPECT_FALSE(latency.active());
  EXPECT_EQ(latency.container(), nullptr);
  EXPECT_EQ(latency.registeredPage(), nullptr);
  EXPECT_EQ(latency.cachedNodeCount(), 0u);
  EXPECT_EQ(latency.runningGroupCount(), 0u);
}

}  // namespace
}  // namespace vusk::ui
