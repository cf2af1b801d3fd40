// The node cards' binding in the app: it needs the data folder's privacy check, shows the
// favourite sheet in its own view, hands taps to the controller's node switch (a Smart group's
// tap toasts there and is not switched) and starts a delay test only once the data folder is
// private, on the latency service of the controller.

#include <gtest/gtest.h>

#include <stdexcept>

#include "real_core_rig.h"
#include "screens/nodes/cards/node_card_services.h"
#include "shell/composition/node_cards_binding.h"
#include "subscription/node_favorites_store.h"
#include "support/await.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {
namespace {

class NodeCardsBindingTest : public test::RealCoreRig {
 protected:
  void SetUp() override {
    RealCoreRig::SetUp();
    startRig();
    prefs = std::make_unique<PreferencesStore>(
        SharedPreferences::load(tempPath("prefs.json").string()));
    favorites = std::make_unique<NodeFavoritesStore>(*prefs);
  }
  void TearDown() override {
    favorites.reset();
    stopRig();
    RealCoreRig::TearDown();
  }
  NodeCardsBindingParts parts(std::function<QCoro::Task<bool>()> check) {
    return NodeCardsBindingParts{systemClock(), container, *controller,
                                 *favorites,    navigator, std::move(check)};
  }
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<NodeFavoritesStore> favorites;
  ui::RootNavigatorState navigator;
};

TEST_F(NodeCardsBindingTest, NeedsThePrivacyCheckAndShowsTheSheetInItsView) {
  EXPECT_THROW(NodeCardsBinding(parts({})), std::invalid_argument);
  NodeCardsBinding binding(parts([]() -> QCoro::Task<bool> { co_return true; }));
  EXPECT_EQ(navigator.dialogViewFor(QString::fromLatin1(screens::nodes::kNodeFavoriteSheetKind)),
            nodeFavoriteSheetUrl());
  // The root navigator's view makes the sheet with what it needs: no QML warning.
  GlobalNavigator::instance().mount(&navigator);
  QCoro::Task<void> sheet = binding.services().openNodeFavoriteSheet("a");
  ASSERT_TRUE(navigator.dialogTakesContent());
  test::expectQmlLoadsClean(test::kitControlUrl(QStringLiteral("RootNavigator")),
                            {{"navigator", QVariant::fromValue<QObject*>(&navigator)}});
  navigator.finish(false);
  test::awaitTask(std::move(sheet));
  GlobalNavigator::instance().unmount(&navigator);
}

TEST_F(NodeCardsBindingTest, TapsReachTheControllersSwitchAndTestsWaitForThePrivacyCheck) {
  bool isPrivate = false;
  int checks = 0;
  NodeCardsBinding binding(parts([&]() -> QCoro::Task<bool> {
    ++checks;
    co_return isPrivate;
  }));
  Group smart;
  smart.name = "S";
  smart.type = GroupType::Smart;
  smart.all = {Proxy{"a", "Shadowsocks", std::nullopt}};
  setAppStateField(container, &AppState::groups, std::vector<Group>{smart});

  binding.services().selectNode("S", "a", GroupType::Smart);
  ASSERT_EQ(toasts.shown.size(), 1u);
  EXPECT_TRUE(toasts.shown[0].text.startsWith(QStringLiteral("Smart picks a node per site")));
  EXPECT_TRUE(controller->nodeSwitcher().switchPending().empty());

  // Refused: nothing is written to the delay map.
  const std::string url = container.read(holders::appSettingProvider).testUrl;
  test::awaitTask(binding.services().testNodeDelay(Proxy{"a", "Shadowsocks", std::nullopt}, url));
  EXPECT_EQ(checks, 1);
  EXPECT_TRUE(container.read(holders::delayDataSourceProvider).empty());
  // Allowed: the controller's latency service runs its single test (no core runs: no value,
  // after the running mark).
  isPrivate = true;
  test::awaitTask(binding.services().testNodeDelay(Proxy{"a", "Shadowsocks", std::nullopt}, url),
                  std::chrono::seconds(5));
  EXPECT_EQ(checks, 2);
  const auto& map = container.read(holders::delayDataSourceProvider);
  const auto entry = map.find(url);
  ASSERT_NE(entry, map.end());
  EXPECT_NE(entry->second.find("a"), entry->second.end());
}

}  // namespace
}  // namespace vusk::shell
