// The home cards as QML: every file loads offscreen without a warning in both themes and both
// looks, the node card's accent and delay read under the skins drawn in the stock look, the
// fastest panel's buttons follow its state and press through its model, the Update
// Nodes button turns into a ring and stops taking presses during an import, and the node card's
// looks (per connection, the retry of a failed load, the tile) reach their model.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <map>

#include "panel/account_holders.h"
#include "screens/home/cards/fastest_panel.h"
#include "screens/home/cards/home_card_actions.h"
#include "screens/home/cards/node_selection.h"
#include "screens/home/cards/quick_actions.h"
#include "screens/home/page/home_qml_types.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/page/nodes_actions.h"
#include "screens/nodes/page/nodes_empty_view.h"
#include "screens/nodes/page/nodes_qml_types.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/screen_teardown.h"
#include "support/test_language.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/styling.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

using test::visualChild;

// Runs the home cards' QML on real models over a state container that belongs to the test. A test
// writes groups, delays or config to the container, makes a model with up(), puts a QML file in
// the shared window with show() and presses its items with click(). What comes out is read from
// the items or from the counters of CountingActions, while MovingLoad plays the progress of an
// import. Items bind to models and models use the container and the fakes, so teardown goes in
// that order.
QUrl homeUrl(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/%1.qml").arg(QLatin1String(file)));
}

// Initial properties travel in a QVariantMap, and storing the model as a plain QObject pointer
// lets one helper serve every model type.
QVariant obj(QObject* o) { return QVariant::fromValue<QObject*>(o); }

// The type defaults to Selector, and the tests for Smart groups pass theirs. Name and members are
// taken by value and moved into the group.
Group group(std::string name, std::vector<std::string> members,
            GroupType type = GroupType::Selector) {
  Group g;
  g.name = std::move(name);
  g.type = type;
  for (auto& m : members) g.all.push_back(Proxy{std::move(m), "Shadowsocks", std::nullopt});
  return g;
}

// Stands in for the real actions and only counts the calls. The coroutines never wait for
// anything, so a counter has already gone up when the press that caused it returns.
struct CountingActions final : HomeCardActions {
  int batches = 0, switches = 0, imports = 0, retries = 0, pages = 0, chains = 0;
  QCoro::Task<bool> ensureDataDirPrivate() override { co_return true; }
  QCoro::Task<bool> runBatchDelayTest(std::optional<std::string>, bool) override {
    ++batches;
    co_return true;
  }
  void selectNodeInGroup(const std::string&, const std::string&, GroupType) override { ++switches; }
  QCoro::Task<void> retryImportOrRefresh() override {
    ++retries;
    co_return;
  }
  QCoro::Task<bool> importSubscription(QString, bool) override {
    ++imports;
    co_return true;
  }
  AutoLatencyService* latency() override { return nullptr; }
  void activateAutoDelayService(state::Container&) override {}
  void openNodeSelectionPage() override { ++pages; }
  void openProxyChainPage() override { ++chains; }
};

// An import whose progress the test sets by hand. A model registers through watch() and hears of
// each set(); the plan stays empty and the time stays fixed, so neither can change a result
// between runs.
struct MovingLoad final : nodes::NodesLoadSources {
  ImportProgress import;
  std::map<int, std::function<void()>> watchers;
  int next = 0;
  ImportProgress importState() override { return import; }
  PlanSnapshot plan() override { return {}; }
  QDateTime serverNow() override { return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }
  state::Subscription watch(std::function<void()> changed) override {
    const int id = next++;
    watchers[id] = std::move(changed);
    // The handle removes its own watcher by id, and it captures this object, so the models holding
    // such handles have to be gone before it.
    return state::Subscription([this, id] { watchers.erase(id); });
  }
  void set(ImportProgress p) {
    import = std::move(p);
    // A watcher may end its own subscription or start one while it is called, which would change
    // the map during the loop, so the loop walks a copy. The new progress is stored before this,
    // so a watcher that asks importState() gets the new value.
    auto copy = watchers;
    for (auto& [id, fn] : copy) fn();
  }
};

struct NoPageActions final : nodes::NodesPageActions {
  void setCurrentGroupName(const std::string&) override {}
  QCoro::Task<bool> runBatchDelayTest(const std::string&) override { co_return true; }
  void changeOutboundMode(Mode) override {}
  QCoro::Task<void> retryImportOrRefresh() override { co_return; }
};

class HomeCardsQml : public ::testing::Test {
 protected:
  void SetUp() override {
    // The global app state outlives a test, so each one starts from an empty state and the default
    // config.
    globalAppState().appState = AppState{};
    globalAppState().config = defaultConfig();
    test::useTestLanguage("en");
    useHomeQmlTypes();
    nodes::useNodesQmlTypes();
  }
  void TearDown() override {
    // The items go first because their bindings read the models in `states`; the other way round,
    // a binding could be evaluated on a model already torn down.
    held.clear();
    test::settle(20);
    // Only a model still in the set-up phase is torn down.
    for (auto& s : states)
      if (s->phase() == ui::ScreenState::Phase::setUp) s->tearDown();
    states.clear();
    // Deletions that were put off run here, while the engine and the container are still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::resetTestLanguage();
    // Skin and theme are process-wide and some tests change them, so both are put back and the QML
    // theme objects told to read them again.
    ui::setBuildTimeSkinId(ui::kBuildTimeSkinId);
    ui::setDarkActive(true);
    ui::ThemeSingleton::refreshAll();
  }
  // A model set up on the test's container, torn down before the test's parts go.
  template <class T, class... Args>
  T& up(Args&&... args) {
    // `states` owns the model through a unique_ptr, so the returned reference stays good when the
    // vector grows.
    auto made = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *made;
    ref.setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
    states.push_back(std::move(made));
    return ref;
  }
  // Sets the width only and leaves the height to the item, so a test that needs a certain height
  // sets it afterwards. Earlier items stay in `held` and in the window, so a second show() puts
  // its item at the same origin. A file whose root is not an item gives null.
  QQuickItem* show(const QUrl& url, const QVariantMap& initial, QSize size = {360, 200}) {
    auto loaded = test::loadQml(engine, url, initial);
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) return nullptr;
    // Moving the owner into the list does not move the object, so `item` stays valid after it.
    held.push_back(std::move(loaded.object));
    item->setParentItem(window.contentItem());
    item->setWidth(size.width());
    window.resize(size);
    window.show();
    test::settle(50);
    return item;
  }
  // The press goes to the window at the item's centre, not to the item itself, so a disabled or
  // covered item behaves as it would for a user. A null item ends only this helper with a failure;
  // the test goes on after it.
  void click(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, c.toPoint());
    test::settle(20);
  }
  // Delays are stored per node and test URL, so the URL is read from the settings the models use.
  // In these tests a value of 0 stands for a node whose test is still running.
  void setRawDelays(const std::vector<std::pair<std::string, std::optional<std::int64_t>>>& v) {
    const std::string url = container.read(vusk::holders::appSettingProvider).testUrl;
    std::vector<Delay> batch;
    for (const auto& [name, value] : v) batch.push_back({name, url, value});
    setDelayBatchInMap(container, batch);
  }

  // Members are destroyed in reverse order, so the container declared first outlives the fakes,
  // the engine, the window and the models.
  state::Container container;
  VirtualClock clock;
  test::ManualAfterFrame frames;
  CountingActions actions;
  MovingLoad load;
  NoPageActions listActions;
  nodes::FixedFavoriteNames favorites;
  QQmlEngine engine;
  QQuickWindow window;
  std::vector<std::unique_ptr<QObject>> held;
  std::vector<std::unique_ptr<ui::ScreenState>> states;
};

TEST_F(HomeCardsQml, EveryFileLoadsCleanInBothThemesAndLooks) {
  setAppStateField(
      container, &AppState::groups,
      std::vector<Group>{group("Proxy", {"a", "b"}), group("Smart", {"s"}, GroupType::Smart)});
  auto& panel = up<FastestNodePanelModel>(actions);
  auto& quick = up<HomeQuickActionsModel>(actions, load);
  auto& card = up<NodeSelectionCardModel>(actions, load);
  auto& page = up<NodeSelectionPageModel>(NodeSelectionPageModel::Parts{
      .actions = actions, .listActions = listActions, .favorites = favorites, .load = load});
  // The models are made once and serve both themes; each theme loads nine variants, so 18 loads in
  // all.
  for (bool dark : {true, false}) {
    ui::setDarkActive(dark);
    for (bool tall : {false, true})
      test::expectQmlLoadsClean(homeUrl("FastestNodePanel"),
                                {{"model", obj(&panel)}, {"tall", tall}});
    test::expectQmlLoadsClean(homeUrl("FastestNodeDelayPill"), {{"text", "40ms"}});
    test::expectQmlLoadsClean(homeUrl("FastestNodeButton"),
                              {{"text", "Retest"}, {"iconName", "bolt"}});
    test::expectQmlLoadsClean(homeUrl("HomeQuickActions"), {{"model", obj(&quick)}});
    test::expectQmlLoadsClean(homeUrl("NodeDelayBadge"), {{"kind", "testing"}, {"text", "150ms"}});
    for (bool tile : {false, true})
      test::expectQmlLoadsClean(homeUrl("NodeSelectionCard"),
                                {{"model", obj(&card)}, {"tileLook", tile}, {"inset", true}});
    test::expectQmlLoadsClean(homeUrl("NodeSelectionPage"), {{"model", obj(&page)}});
  }
}

// Under the skins drawn in the stock look (its pale cyan accent, its translucent tiles) the
// card's icon and node label read on the light card, and the row tile's delay reads on its
// badge over both ends of the tile's gradient where it lies on a glow of the dark backdrop.
TEST_F(HomeCardsQml, TheNodeCardsAccentAndDelayReadUnderTheStockLookSkins) {
  setAppStateField(container, &AppState::groups, std::vector<Group>{group("Proxy", {"a"})});
  setRawDelays({{"a", 54}});
  auto& model = up<NodeSelectionCardModel>(actions, load);
  const auto colourOf = [](QQuickItem* item, const char* name) {
    return item ? item->property(name).value<QColor>().rgba() : QRgb(0);
  };
  for (const char* skin : {"brand", "orb", "classic"}) {
    for (const bool dark : {false, true}) {
      ui::setBuildTimeSkinId(skin);
      ui::setDarkActive(dark);
      // The refresh has to follow both settings and come before show(), so that the card is built
      // with the colours of this round.
      ui::ThemeSingleton::refreshAll();
      const std::string where = std::string(skin) + (dark ? " dark" : " light");
      QQuickItem* card = show(homeUrl("NodeSelectionCard"), {{"model", obj(&model)}});
      ASSERT_NE(card, nullptr) << where;
      const QRgb cardFill = ui::skinCardColor();
      QQuickItem* label = visualChild(card, "nodeSelectionLabel");
      ASSERT_NE(label, nullptr) << where;
      // 4.5 is the contrast WCAG asks of normal text at level AA; the icon below needs the 3.0 set
      // for graphics.
      EXPECT_GE(ui::contrastRatio(colourOf(label, "color"), cardFill), 4.5) << where;
      // The icon does not stand on the bare card but on a 12 percent tint of the accent, so that
      // mixed colour is what it has to read against.
      const QRgb iconFill = ui::tintOver(ui::skinAccentColor(), cardFill, 0.12);
      EXPECT_GE(
          ui::contrastRatio(colourOf(visualChild(card, "nodeSelectionIcon"), "color"), iconFill),
          3.0)
          << where;

      QQuickItem* tile =
          show(homeUrl("NodeSelectionCard"), {{"model", obj(&model)}, {"tileLook", true}});
      ASSERT_NE(tile, nullptr) << where;
      QQuickItem* badge = visualChild(tile, "nodeDelayBadge");
      QQuickItem* delay = visualChild(tile, "nodeDelayBadgeText");
      ASSERT_NE(badge, nullptr) << where;
      ASSERT_NE(delay, nullptr) << where;
      ASSERT_TRUE(delay->isVisible()) << where;
      EXPECT_TRUE(delay->property("text").toString().endsWith("ms")) << where;
      const ui::CardGradient g = ui::cardGradient(dark, ui::kStockAccent);
      // The surface colour may be translucent, so it is first laid over black or white to get an
      // opaque colour that a contrast can be worked out from.
      const QRgb raised =
          ui::opaqueOver(ui::skinSurfaceVariantColor(), dark ? 0xFF000000u : 0xFFFFFFFFu);
      // The glow is taken as a tenth of white over the raised surface. It lightens what lies under
      // the tile, which is the harder case for light text on a dark theme.
      const QRgb under = dark ? ui::tintOver(0xFFFFFFFF, raised, 0.10) : raised;
      for (const QRgb end : {g.from, g.to}) {
        // The layers are flattened from the bottom up: the backdrop, then one end of the gradient,
        // then the badge. The delay is measured against the result, once for each end.
        const QRgb fill = ui::opaqueOver(colourOf(badge, "color"), ui::opaqueOver(end, under));
        EXPECT_GE(ui::contrastRatio(colourOf(delay, "color"), fill), 4.5) << where;
      }
    }
  }
}

TEST_F(HomeCardsQml, FastestPanelButtonsFollowTheStateAndPressThroughTheModel) {
  setAppStateField(container, &AppState::groups, std::vector<Group>{group("Proxy", {"a", "b"})});
  auto& model = up<FastestNodePanelModel>(actions);
  QQuickItem* panel = show(homeUrl("FastestNodePanel"), {{"model", obj(&model)}});
  ASSERT_NE(panel, nullptr);
  // The panel takes up room here; the check for direct mode at the end expects the same property
  // to be 0.
  EXPECT_GT(panel->implicitHeight(), 60);
  QQuickItem* primary = visualChild(panel, "homeFastestPrimary");
  QQuickItem* retest = visualChild(panel, "homeFastestRetest");
  ASSERT_NE(primary, nullptr);
  ASSERT_NE(retest, nullptr);
  // The filled button draws the panel's ink on the accent.
  const QColor ink = panel->property("inkOnAccent").value<QColor>();
  EXPECT_TRUE(ink.isValid());
  EXPECT_EQ(primary->property("foreground").value<QColor>(), ink);
  // Nothing tested: one "Test all" button.
  EXPECT_FALSE(retest->isVisible());
  EXPECT_EQ(primary->property("text").toString(), "Test all");
  click(primary);
  EXPECT_EQ(actions.batches, 1);
  // Results in: Retest beside "Use fastest", which switches.
  setRawDelays({{"a", 400}, {"b", 200}});
  test::settle(20);
  EXPECT_TRUE(retest->isVisible());
  // "b" at 200 beats "a" at 400 and is not selected, so there is something to switch to.
  EXPECT_EQ(primary->property("text").toString(), "Use fastest");
  EXPECT_TRUE(primary->isEnabled());
  click(primary);
  EXPECT_EQ(actions.switches, 1);
  click(retest);
  // The second batch comes from Retest; "Use fastest" switched without starting a test of its own.
  EXPECT_EQ(actions.batches, 2);
  // While a test runs the buttons rest and the bar shows.
  setRawDelays({{"a", 0}});
  test::settle(20);
  // One running node is enough to hold both buttons, even though "b" still has its result.
  EXPECT_FALSE(retest->isEnabled());
  EXPECT_FALSE(primary->isEnabled());
  QQuickItem* bar = visualChild(panel, "fastestProgress");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  // Direct mode: no room.
  ClashConfig next = container.read(vusk::holders::patchClashConfigProvider);
  next.mode = Mode::direct;
  setConfigField(container, &Config::patchClashConfig, next);
  test::settle(20);
  // Hiding alone could leave a gap in a layout that goes by implicit height, so the height has to
  // fall to 0 as well.
  EXPECT_EQ(panel->implicitHeight(), 0);
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(HomeCardsQml, UpdateNodesShowsARingAndIgnoresPressesDuringAnImport) {
  // Set before the model is made, so the model has an address to import from as soon as it is up.
  DomainSubscription sub;
  sub.subscribeUrl = "https://panel.test/sub";
  container.holder(board::domainSubscriptionProvider).set(sub);
  auto& model = up<HomeQuickActionsModel>(actions, load);
  QQuickItem* row = show(homeUrl("HomeQuickActions"), {{"model", obj(&model)}}, {200, 40});
  ASSERT_NE(row, nullptr);
  QQuickItem* update = visualChild(row, "quickUpdateNodes");
  QQuickItem* ring = visualChild(row, "quickUpdateRing");
  ASSERT_NE(update, nullptr);
  ASSERT_NE(ring, nullptr);
  EXPECT_FALSE(ring->isVisible());
  click(update);
  EXPECT_EQ(actions.imports, 1);
  ImportProgress running;
  running.isImporting = true;
  load.set(running);
  test::settle(20);
  EXPECT_TRUE(ring->isVisible());
  EXPECT_FALSE(update->isEnabled());
  click(update);
  // Still 1 after a second press: the disabled button let nothing through to the model.
  EXPECT_EQ(actions.imports, 1);
  // A default progress is one that is not importing, so this plays the end of the import and the
  // ring must go.
  load.set(ImportProgress{});
  test::settle(20);
  EXPECT_FALSE(ring->isVisible());
  click(visualChild(row, "quickProxyChain"));
  EXPECT_EQ(actions.chains, 1);
  click(visualChild(row, "quickTestLatency"));
  EXPECT_EQ(actions.batches, 1);
}

TEST_F(HomeCardsQml, NodeCardLooksReachTheirModel) {
  // The group type alone sets this case apart: a Smart group shows "Per connection" next to the
  // node.
  setAppStateField(container, &AppState::groups,
                   std::vector<Group>{group("Smart", {"s1"}, GroupType::Smart)});
  auto& model = up<NodeSelectionCardModel>(actions, load);
  QQuickItem* card = show(homeUrl("NodeSelectionCard"), {{"model", obj(&model)}, {"inset", true}});
  ASSERT_NE(card, nullptr);
  QQuickItem* perConnection = visualChild(card, "smartPerConnection");
  ASSERT_NE(perConnection, nullptr);
  EXPECT_TRUE(perConnection->isVisible());
  EXPECT_EQ(perConnection->property("text").toString(), "Per connection");
  click(visualChild(card, "nodeSelectionNode"));
  EXPECT_EQ(actions.pages, 1);
  // A failed load: Retry asks for the retry.
  setAppStateField(container, &AppState::groups, std::vector<Group>{});
  // The failed look is built from three parts: no groups, a current profile whose nodes should be
  // there, and below it an import that ended in failure. The card shown above must change to it
  // without being loaded again.
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    Profile p;
    p.id = "p1";
    next.profiles = {p};
    next.currentProfileId = "p1";
    return next;
  });
  ImportProgress failed;
  failed.result = importFailure("boom");
  load.set(failed);
  test::settle(20);
  click(visualChild(card, "nodeLoadRetry"));
  EXPECT_EQ(actions.retries, 1);
  // The tile look of the failed load retries too.
  QQuickItem* tile =
      show(homeUrl("NodeSelectionCard"), {{"model", obj(&model)}, {"tileLook", true}});
  ASSERT_NE(tile, nullptr);
  // Both items start at the window's origin, so the tile is moved 10 px below the card; otherwise
  // the two would lie on top of each other and share the same click point.
  tile->setY(card->height() + 10);
  test::settle(20);
  click(visualChild(tile, "actionTileTap"));
  // The counter runs on from the card's own retry, so the tile adds the second.
  EXPECT_EQ(actions.retries, 2);
}

TEST_F(HomeCardsQml, NodeSelectionPageListsTheNodesUnderItsActionsAndClosesOnceAfterAPick) {
  setAppStateField(container, &AppState::groups,
                   std::vector<Group>{group("Proxy", {"HK 01", "JP 01", "US 01"})});
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    Profile p;
    p.id = "p1";
    next.profiles = {p};
    next.currentProfileId = "p1";
    return next;
  });
  auto& model = up<NodeSelectionPageModel>(NodeSelectionPageModel::Parts{
      .actions = actions, .listActions = listActions, .favorites = favorites, .load = load});
  for (QSize size : test::kWindowSizes) {
    QQuickItem* page = show(homeUrl("NodeSelectionPage"), {{"model", obj(&model)}}, size);
    ASSERT_NE(page, nullptr);
    // show() sets the width alone, and the page has to fill the window for its list and the saved
    // picture.
    page->setHeight(size.height());
    test::settle(400);
    EXPECT_NE(visualChild(page, "homeQuickActions"), nullptr) << "the quick actions in the bar";
    EXPECT_NE(visualChild(page, "groupNodeList"), nullptr);
    test::saveViewShot(test::grabAtSize(window, size), QStringLiteral("node-selection-page"));
    QSignalSpy closes(page, SIGNAL(backRequested()));
    // Picks are made at the first size only. They stay in the config, so at the next sizes the
    // same writes would start from a node already picked.
    if (size == test::kWindowSizes[0]) {
      // The pick is written to the config instead of clicked, so the page has to close on the
      // change of the selected node itself, wherever it comes from.
      updateAppConfig(container, [](const Config& c) {
        Config next = c;
        next.profiles[0].selectedMap["Proxy"] = "JP 01";
        return next;
      });
      updateAppConfig(container, [](const Config& c) {
        Config next = c;
        next.profiles[0].selectedMap["Proxy"] = "US 01";
        return next;
      });
      // Two picks in a row, "JP 01" and then "US 01", must ask to go back a single time.
      EXPECT_EQ(closes.count(), 1);
    }
    // This page goes before the next size is shown, so that pages do not pile up in the one
    // window.
    held.clear();
    test::settle(20);
  }
}

TEST_F(HomeCardsQml, TheTallPanelHasOneButtonAndTheRetestIconInItsHeader) {
  setAppStateField(container, &AppState::groups, std::vector<Group>{group("Proxy", {"a", "b"})});
  auto& model = up<FastestNodePanelModel>(actions);
  QQuickItem* panel =
      show(homeUrl("FastestNodePanel"), {{"model", obj(&model)}, {"tall", true}}, {360, 260});
  ASSERT_NE(panel, nullptr);
  // The panel fills a given height when tall, which show() does not set. With 240, the button's
  // lower edge is expected near 240 - 7 = 233, give or take 4.
  panel->setHeight(240);
  test::settle(20);
  QQuickItem* icon = visualChild(panel, "homeFastestRetestIcon");
  QQuickItem* primary = visualChild(panel, "homeFastestPrimary");
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(primary, nullptr);
  EXPECT_FALSE(icon->isVisible()) << "nothing tested yet";
  // The tall form never shows the Retest button of the usual form; the icon in the header takes
  // over its job once there are results.
  EXPECT_FALSE(visualChild(panel, "homeFastestRetest")->isVisible());
  EXPECT_EQ(primary->property("text").toString(), "Test all");
  EXPECT_EQ(primary->height(), 30);
  // The buttons stand at the bottom of the card that fills the column.
  EXPECT_NEAR(primary->mapToItem(panel, QPointF(0, primary->height())).y(), 240 - 7, 4);
  setRawDelays({{"a", 400}, {"b", 200}});
  test::settle(20);
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ(primary->property("text").toString(), "Use fastest");
  EXPECT_FALSE(visualChild(panel, "fastestStatus")->isVisible()) << "no status line when tall";
  click(icon);
  EXPECT_EQ(actions.batches, 1);
  click(primary);
  EXPECT_EQ(actions.switches, 1);
  // Already on the fastest: the one button tests again.
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    Profile p;
    p.id = "p1";
    // "b" is the fastest at 200, so with it selected there is nothing left to switch to and the
    // button falls back to testing.
    p.selectedMap["Proxy"] = "b";
    next.profiles = {p};
    next.currentProfileId = "p1";
    return next;
  });
  test::settle(20);
  EXPECT_EQ(primary->property("text").toString(), "Test all");
  click(primary);
  // One batch came from the icon and one from this press; the switch in between added none.
  EXPECT_EQ(actions.batches, 2);
}

}  // namespace
}  // namespace vusk::screens::home
