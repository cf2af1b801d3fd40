// The home route in the application view: with the home page's model it shows the home page
// (the other routes keep their placeholders), the page outlives a switch of branch and is
// rebuilt over the same model on a language change; and the sources the composition gives the
// page follow the remote configuration's node lines and the chosen node line.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/user_messages.h"
#include "l10n/catalogue_message_source.h"
#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_store.h"
#include "screens/home/page/home_qml_types.h"
#include "settings_actions/settings_holders.h"
#include "shell/app/application_state.h"
#include "shell/composition/home_page_binding.h"
#include "shell/router/app_router.h"
#include "shell/view/app_view.h"
#include "startup_fixture.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/screen_teardown.h"
#include "ui_kit/skins/skin_components.h"

namespace vusk::shell {
namespace {

using vusk::test::shown;

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool runUntil(const std::function<bool()>& done) {
  vusk::test::waitUntil(done, 2000);
  return done();
}

struct NoNotices final : panel_api::NoticesSource {
  panel_api::NoticesSnapshot noticesState() override { return {}; }
  QCoro::Task<void> refreshNotices(bool) override { co_return; }
};

// The home page's model over the composition's sources, without the pieces that need a
// running controller (the full start-up places those).
struct PageOverSources {
  PageOverSources(vusk::test::ManualAfterFrame& frames, VirtualClock& clock,
                  state::Container& container, board::BoardConfig* config = nullptr,
                  std::shared_ptr<NodeLineNotifier> line = nullptr)
      : sources(container, config, std::move(line)),
        page(screens::home::HomePageModel::Parts{
            .notices = notices, .navigator = navigator, .sources = sources}) {
    page.setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
  }
  ~PageOverSources() {
    if (page.phase() == ui::ScreenState::Phase::setUp) page.tearDown();
  }
  NoNotices notices;
  GlobalNavigator navigator;
  ServiceHomeSources sources;
  screens::home::HomePageModel page;
};

class HomeRouteTest : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    // A session that ran earlier in the process (its run time, its settings) is not this one's.
    globalAppState() = GlobalAppState{};
    // The page's texts come from the catalogue, whichever test ran before in the process.
    installCatalogueMessageSource();
    // A full start-up earlier in the process registered the skins' home shells: this page lays
    // its slots out in its own column.
    ui::clearSkinComponents();
    screens::home::useHomeQmlTypes();
    container.overrideValue(panel_api::hasStoredTokenHolder, true);
    container.overrideValue(
        panel_api::storageProvider,
        std::shared_ptr<panel_api::AccountStorage>(std::make_shared<panel_api::SharedPrefsStorage>(
            SharedPreferences::load(tempPath("prefs.json")))));
    container.overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
    router = makeAppRouter(signIn, QStringLiteral("/"));
  }
  void TearDown() override { globalAppState() = GlobalAppState{}; }

  VirtualClock clock;
  vusk::test::ManualAfterFrame frames;
  state::Container container;
  AccountSignInState signIn{container};
  std::unique_ptr<AppRouter> router;
};

TEST_F(HomeRouteTest, TheHomeRouteShowsTheHomePageOverItsModelAndTheOthersTheirPlaceholders) {
  AppViewModel viewModel(container, *router);
  PageOverSources home(frames, clock, container);
  QQmlEngine engine;
  auto r = vusk::test::loadQml(engine, QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/AppView.qml")),
                               {{"router", QVariant::fromValue<QObject*>(router.get())},
                                {"viewModel", QVariant::fromValue<QObject*>(&viewModel)},
                                {"homePageModel", QVariant::fromValue<QObject*>(&home.page)},
                                {"width", 900},
                                {"height", 680}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  QObject* view = r.object.get();

  QQuickItem* page = shown(view, QStringLiteral("homePage"));
  ASSERT_TRUE(page) << "the home route shows the home page";
  EXPECT_EQ(page->property("model").value<QObject*>(), &home.page);
  EXPECT_FALSE(shown(view, QStringLiteral("placeholder_home")));
  QQuickItem* statusTitle = shown(view, QStringLiteral("homeStatusTitle"));
  ASSERT_TRUE(statusTitle) << "the page's own column shows the status line";
  EXPECT_EQ(statusTitle->property("text").toString(), userMessage("disconnected", "Disconnected"));

  // Another branch keeps its placeholder; the home page stays alive behind it.
  router->go(QStringLiteral("/plans"));
  settle();
  EXPECT_TRUE(shown(view, QStringLiteral("placeholder_plans")));
  EXPECT_FALSE(shown(view, QStringLiteral("homePage")));
  EXPECT_FALSE(home.page.shown()) << "the hidden page tells its model";
  router->go(QStringLiteral("/"));
  settle();
  EXPECT_EQ(shown(view, QStringLiteral("homePage")), page) << "the same page, kept";
  EXPECT_TRUE(home.page.shown());

  // The page follows the app's state through its model.
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(61'000));
  settle();
  QQuickItem* statusSubtitle = shown(view, QStringLiteral("homeStatusSubtitle"));
  ASSERT_TRUE(statusSubtitle);
  EXPECT_EQ(statusSubtitle->property("text").toString(), QStringLiteral("00:01:01"));

  // A language change builds a new page over the same model.
  AppSettingProps settings = container.read(holders::appSettingProvider);
  const auto localeBefore = settings.locale;
  settings.locale = "ru";
  container.holder(holders::appSettingProvider).set(settings);
  settle();
  QQuickItem* rebuilt = shown(view, QStringLiteral("homePage"));
  ASSERT_TRUE(rebuilt);
  EXPECT_NE(rebuilt, page);
  EXPECT_EQ(home.page.statusTitle(), userMessage("connected", "Connected"))
      << "the rebuilt page reads the status in the new language";
  EXPECT_EQ(home.page.noticeLabel(), QStringLiteral("Объявление"));
  // The catalogue is the process's: the tests after this one get the language back.
  settings.locale = localeBefore.value_or("en");
  container.holder(holders::appSettingProvider).set(settings);
  settle();
  EXPECT_EQ(rebuilt->property("model").value<QObject*>(), &home.page);
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
}

TEST_F(HomeRouteTest, WithoutAModelTheHomeRouteKeepsItsPlaceholder) {
  AppViewModel viewModel(container, *router);
  QQmlEngine engine;
  auto r = vusk::test::loadQml(engine, QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/AppView.qml")),
                               {{"router", QVariant::fromValue<QObject*>(router.get())},
                                {"viewModel", QVariant::fromValue<QObject*>(&viewModel)},
                                {"width", 900},
                                {"height", 680}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(shown(r.object.get(), QStringLiteral("placeholder_home")));
  EXPECT_FALSE(shown(r.object.get(), QStringLiteral("homePage")));
}

TEST_F(HomeRouteTest, TheSourcesFollowTheNodeLinesOnOfferAndTheChosenLine) {
  board::BoardConfig config(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  auto prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("p.json")));
  std::shared_ptr<NodeLineNotifier> line = NodeLineNotifier::create(*prefs);
  PageOverSources home(frames, clock, container, &config, line);
  QSignalSpy header(&home.page, &screens::home::HomePageModel::headerChanged);
  EXPECT_FALSE(home.page.nodeLineTileShown());
  EXPECT_FALSE(home.page.bellFilled()) << "no session: no notices";

  config.applyRemoteConfigJson(
      board::Json{
          {"panelType", "xboard"},
          {"panels", {{"xboard", board::Json::array()}}},
          {"node_lines", board::Json::array({{{"name", "Line B"}, {"host", "b.example"}}})}},
      QStringLiteral("test"));
  ASSERT_TRUE(runUntil([&] { return home.page.nodeLineTileShown(); }))
      << "the remote configuration's change reaches the header";
  EXPECT_GE(header.count(), 1);

  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(5'000));
  line->take(NodeLine{.name = "Line B", .host = "b.example"});
  const QString connected = userMessage("connected", "Connected");
  EXPECT_EQ(home.page.statusTitle(), connected + QStringLiteral(" · Line B"));
  line->take(std::nullopt);
  EXPECT_EQ(home.page.statusTitle(), connected);

  // Retired, the model follows nothing any more.
  const std::size_t runTimeListeners = container.holder(holders::runTimeProvider).listenerCount();
  home.page.tearDown();
  EXPECT_LT(container.holder(holders::runTimeProvider).listenerCount(), runTimeListeners);
  line->take(NodeLine{.name = "Line C", .host = "c.example"});
  EXPECT_EQ(home.page.statusTitle(), connected);
}

TEST(RoutedPlanPurchase, OpensThePlansPageOnThePlanUntilTheHomePageLetsGo) {
  QStringList routes;
  RoutedPlanPurchase purchase([&routes](const QString& location) { routes << location; });
  EXPECT_TRUE(purchase.mounted());
  DomainPlan plan;
  plan.id = 3;
  purchase.pushPlanPurchasePage(plan, QStringLiteral("reset_price"));
  purchase.routeTo(QStringLiteral("/plans"));
  EXPECT_EQ(routes, (QStringList{QStringLiteral("/plans?planId=3"), QStringLiteral("/plans")}));

  purchase.retire();
  EXPECT_FALSE(purchase.mounted()) << "a purchase that waited stops quietly";
  purchase.pushPlanPurchasePage(plan, std::nullopt);
  EXPECT_EQ(routes.size(), 2);
  EXPECT_FALSE(RoutedPlanPurchase({}).mounted()) << "no road: nothing to open on";
}

}  // namespace
}  // namespace vusk::shell
