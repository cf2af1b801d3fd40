// Delay results arriving in batches do not re-sort a node list nor touch what the tray reads:
// the list reads delays without watching them and re-sorts only when the order epoch moves.

#include <gtest/gtest.h>

#include "core/delay_tests.h"
#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "models/screen_state.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "state/group_views.h"
#include "state/views.h"

namespace vusk {
namespace {

TEST(TrayNodeLine, DelayBatchesEvery200msTriggerNoReSort) {
  globalAppState().appState = AppState{};
  globalAppState().config = defaultConfig();
  VirtualClock clock;
  state::Container container;
  updateAppConfig(container, [](const Config& c) {
    Config n = c;
    n.appSetting.nodeSortByDelay = true;
    n.appSetting.nodeHideTimeout = true;
    n.patchClashConfig.mode = Mode::global;
    return n;
  });
  Group global;
  global.name = "GLOBAL";
  global.all = {Proxy{"Proxy", "Selector", {}}};
  global.now = "Proxy";
  Group proxy;
  proxy.name = "Proxy";
  for (int i = 0; i < 50; ++i) proxy.all.push_back(Proxy{"n" + std::to_string(i), "ss", {}});
  proxy.now = "n0";
  setAppStateField(container, &AppState::groups, std::vector<Group>{global, proxy});
  const std::string url = container.read(holders::appSettingProvider).testUrl;

  int listChanges = 0, trayChanges = 0;
  auto& list = container.holder(holders::proxyGroupSelectorStateProvider, std::string("Proxy"));
  state::Subscription a = list.listen(
      [&](const ProxyGroupSelectorState&, const ProxyGroupSelectorState&) { ++listChanges; });
  state::Subscription b =
      container.holder(holders::trayStateProvider).listen([&](const TrayState&, const TrayState&) {
        ++trayChanges;
      });
  const std::vector<Proxy> before = list.get().proxies;
  ASSERT_EQ(before.size(), 50u);

  // Ten publications 200 ms apart, each making another node the fastest.
  for (int batch = 0; batch < 10; ++batch) {
    clock.schedule(Millis(200 * (batch + 1)), [&, batch] {
      std::vector<Delay> delays;
      for (int i = 0; i < 50; ++i)
        delays.push_back(Delay{"n" + std::to_string(i), url, 100 + (i + 50 - batch * 5) % 50});
      setDelayBatchInMap(container, delays);
    });
  }
  clock.advance(Millis(2000));
  EXPECT_EQ(listChanges, 0);
  EXPECT_EQ(trayChanges, 0);
  EXPECT_EQ(list.get().proxies, before);
  ASSERT_TRUE(container.read(holders::delayDataSourceProvider).contains(url));

  // The end of the batch moves the epoch: one re-sort, by the delays now known.
  container.holder(holders::nodeOrderEpochProvider).set(1);
  EXPECT_EQ(listChanges, 1);
  EXPECT_EQ(trayChanges, 0);
  EXPECT_EQ(list.get().proxies.front().name, "n45");  // the last batch's fastest node
}

}  // namespace
}  // namespace vusk
