// The node lists without a scene: the sections of a group's nodes and their titles, favourites
// first in the grid, the rows refreshed one by one when a batch of delays lands (never a reset),
// the app-wide search and its clearing when a list goes, the group tabs with their delay test,
// and the favourites prune that needs two misses in a row.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "nodes_scene_support.h"
#include "core/delay_tests.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/lists/group_node_list.h"
#include "screens/nodes/lists/node_card_grid.h"
#include "screens/nodes/lists/node_sections.h"
#include "screens/nodes/page/nodes_actions.h"
#include "screens/nodes/page/nodes_empty_view.h"
#include "screens/nodes/page/proxies_page_state.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/screen_teardown.h"
#include "support/test_language.h"

namespace vusk::screens::nodes {
namespace {

// The last value, left empty here, is the only part of a Proxy these tests do not use. The default
// type is an ordinary node; the tests pass another type to get a group.
Proxy node(std::string name, std::string type = "Shadowsocks") {
  return Proxy{std::move(name), std::move(type), std::nullopt};
}

// Keeps the order, so comparing the result checks the sorting as well as the content.
std::vector<std::string> namesOf(const std::vector<Proxy>& nodes) {
  std::vector<std::string> out;
  for (const Proxy& p : nodes) out.push_back(p.name);
  return out;
}

// Each node is recognised in a different way: by a flag, by a country code, by its type ("Auto"
// and "DIRECT"), by a Chinese country name, or not at all ("Misc"). The two Hong Kong nodes are
// kept apart on purpose, to show that they are brought together.
const std::vector<Proxy> kSixNodes = {node("🇯🇵 Tokyo 1"),      node("HK 02"),
                                      node("Auto", "URLTest"), node("DIRECT", "Direct"),
                                      node("香港 03"),         node("Misc")};

// Section titles are translated text, so the language is fixed for each test.
class NodeSectionsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }
};

TEST_F(NodeSectionsTest, TheSixNodeExampleGivesGroupsThenCountriesInOrderThenOther) {
  // Countries come in the order in which they first appear: Japan is met at index 0 and Hong Kong
  // at index 1. The group section leads although its nodes stand later in the list.
  const auto sections = groupNodesIntoSections(kSixNodes, {});
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[0].kind, NodeSectionKind::groups);
  EXPECT_EQ(namesOf(sections[0].nodes), (std::vector<std::string>{"Auto", "DIRECT"}));
  EXPECT_EQ(sections[1].kind, NodeSectionKind::country);
  EXPECT_EQ(sections[1].countryCode, QStringLiteral("JP"));
  EXPECT_EQ(namesOf(sections[1].nodes), (std::vector<std::string>{"🇯🇵 Tokyo 1"}));
  EXPECT_EQ(sections[2].countryCode, QStringLiteral("HK"));
  // "HK 02" and "香港 03" spell the place differently and are not neighbours, yet they share one
  // section and keep their order in it.
  EXPECT_EQ(namesOf(sections[2].nodes), (std::vector<std::string>{"HK 02", "香港 03"}));
  EXPECT_EQ(sections[3].kind, NodeSectionKind::other);
  EXPECT_EQ(namesOf(sections[3].nodes), (std::vector<std::string>{"Misc"}));

  // With headers every section opens with its title row.
  const auto rows = flattenNodeSections(kSixNodes, {}, true);
  // Four headers and six nodes make 10 rows. The headers are at 0, 3, 5 and 8: after the first
  // come "Auto" and "DIRECT", after the second "Tokyo", after the third the two Hong Kong nodes,
  // and after the last "Misc".
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_TRUE(rows[0].header);
  // The count is part of the title and has its own singular: "2 nodes" here, "1 node" for Japan.
  EXPECT_EQ(sectionHeaderText(rows[0].section), QStringLiteral("Proxy group  ·  2 nodes"));
  EXPECT_EQ(sectionHeaderText(rows[3].section), QStringLiteral("🇯🇵 Japan  ·  1 node"));
  EXPECT_EQ(sectionTitleOf(rows[8].section), QStringLiteral("Other"));
  EXPECT_EQ(flattenNodeSections(kSixNodes, {}, false).size(), 6u);
}

TEST_F(NodeSectionsTest, AFavouriteMovesIntoAFirstSectionWhateverElseItIs) {
  // A favourite leaves its usual section, so no node is listed twice. The set has no order of its
  // own to offer; "HK 02" comes before "Misc" because it does so in the node list.
  const auto sections = groupNodesIntoSections(kSixNodes, {"Misc", "HK 02"});
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[0].kind, NodeSectionKind::favorites);
  EXPECT_EQ(namesOf(sections[0].nodes), (std::vector<std::string>{"HK 02", "Misc"}));
  EXPECT_EQ(sectionHeaderText(sections[0]), QStringLiteral("★ Add to favorites  ·  2 nodes"));
  // No "other" section is left once its only node is a favourite.
  EXPECT_EQ(sections.back().kind, NodeSectionKind::country);
  EXPECT_EQ(namesOf(sections.back().nodes), (std::vector<std::string>{"香港 03"}));
}

TEST_F(NodeSectionsTest, FavouritesFirstKeepsBothOrdersAndTheSetIsTheProfiles) {
  const std::vector<Proxy> nodes = {node("a"), node("b"), node("c"), node("d")};
  // The favourites move to the front without being sorted anew: "b" stays before "d", then "a"
  // before "c", whatever order the set was written in.
  EXPECT_EQ(namesOf(favoritesFirst(nodes, {"d", "b"})),
            (std::vector<std::string>{"b", "d", "a", "c"}));
  EXPECT_EQ(namesOf(favoritesFirst(nodes, {})), namesOf(nodes));
  const FavoritesMap map{{"p1", {"x"}}};
  // Favourites belong to a profile. An unknown profile and no profile both give an empty set and
  // not an error.
  EXPECT_EQ(favoriteSetOf(map, std::string("p1")), (std::set<std::string>{"x"}));
  EXPECT_TRUE(favoriteSetOf(map, std::string("p2")).empty());
  EXPECT_TRUE(favoriteSetOf(map, std::nullopt).empty());
}

TEST(NodeCardExtent, AddsTheMeasuredLinesTheGapsAndTheFrame) {
  // The arguments are measured text line heights, with the first line counted twice. The sum is 34
  // + 16 + 14 + 8 + 4 + 13 + 6 = 95, of which 34 is fixed spacing. At 1.4 times the text size only
  // the text part grows, from 61 to 85.4, which gives 119.4.
  EXPECT_DOUBLE_EQ(nodeCardExtent(17, 14, 13), 2 * 17 + 16 + 14 + 8 + 4 + 13 + 6);
  // A larger text scale gives a taller cell.
  EXPECT_GT(nodeCardExtent(17 * 1.4, 14 * 1.4, 13 * 1.4), nodeCardExtent(17, 14, 13));
}


// The models work on a real state container with a clock and an after-frame hook that the tests
// drive by hand, so nothing depends on real time or on drawing.
class NodeListsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  // A list that was torn down leaves a queued task that clears the search. It is delivered here,
  // while the container still exists.
  void TearDown() override {
    QCoreApplication::sendPostedEvents();
    test::resetTestLanguage();
  }
  // Writes the groups into the app state, the place the models watch, so calling it again during a
  // test acts like an update from the core.
  void setGroups(std::vector<Group> groups) {
    setAppStateField(container, &AppState::groups, std::move(groups));
  }
  static Group group(std::string name, std::vector<Proxy> all,
                     GroupType type = GroupType::Selector) {
    Group g;
    g.name = std::move(name);
    g.type = type;
    g.all = std::move(all);
    return g;
  }
  // Delay results are kept per test URL, so the tests have to use the one in the settings for a
  // model to count them as its own.
  std::string testUrl() { return container.read(vusk::holders::appSettingProvider).testUrl; }
  static std::vector<Proxy> manyNodes(int n) {
    std::vector<Proxy> out;
    for (int i = 0; i < n; ++i) out.push_back(node("n" + std::to_string(i)));
    return out;
  }

  // Declared first and so destroyed last of the members, after the stubs. Lists and grids are
  // locals of the tests and are gone before any of them.
  state::Container container;
  VirtualClock clock;
  test::ManualAfterFrame frames;
  RecordingActions actions;
  FixedLoadSources load;
};

TEST_F(NodeListsTest, ADelayBatchRefreshesOnlyTheRowsItChangedAndNeverResets) {
  setGroups({group("G", manyNodes(1200))});
  FixedFavoriteNames favorites;
  NodeCardGridModel grid(container, "G", favorites);
  ASSERT_EQ(grid.count(), 1200);
  // Building the grid may already count as a reset, so only the difference from here on says
  // anything. The spies are attached after the construction for the same reason.
  const int resetsBefore = grid.resets();
  QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);

  std::vector<Delay> batch;
  // Covers "n0" to "n998" with delays from 100 to 1098. The last 201 of the 1200 nodes get
  // nothing, so row 1000 must still have no delay below.
  for (int i = 0; i < 999; ++i) batch.push_back({"n" + std::to_string(i), testUrl(), 100 + i});
  setDelayBatchInMap(container, batch);
  // One signal for each changed row and no reset. A reset would make the view rebuild all its
  // tiles and could lose the scroll position.
  EXPECT_EQ(changed.count(), 999);
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(grid.resets(), resetsBefore);
  // Each signal names one row and only the delay role; the shown value is 30 %.
  const QModelIndex first = changed.first().at(0).value<QModelIndex>();
  EXPECT_EQ(first, changed.first().at(1).value<QModelIndex>());
  EXPECT_EQ(changed.first().at(2).value<QList<int>>(), QList<int>{NodeRowsModel::delayRole});
  // The first signal is for the node with a delay of 100, and 30 % of that is the 30 shown.
  EXPECT_EQ(grid.delayAt(first.row()), 30);
  EXPECT_EQ(grid.delayAt(1000), std::nullopt);

  // The same values again publish nothing, so nothing is refreshed.
  changed.clear();
  setDelayBatchInMap(container, batch);
  EXPECT_EQ(changed.count(), 0);
  // A result under another test URL is none of the grid's.
  setDelayBatchInMap(container, {{"n1", "http://elsewhere.example/", 7}});
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(NodeListsTest, TheGridPutsFavouritesFirstAndFollowsTheirChanges) {
  setGroups({group("G", {node("a"), node("b"), node("c")})});
  // A source the test can change by hand. It keeps one callback, and the subscription it returns
  // clears that callback when it ends, so an empty function proves that the watcher has let go.
  struct Changing final : FavoriteNamesSource {
    std::set<std::string> names;
    std::function<void()> changed;
    std::set<std::string> favoriteNames() override { return names; }
    state::Subscription watch(std::function<void()> fn) override {
      changed = std::move(fn);
      return state::Subscription([this] { changed = nullptr; });
    }
  } favorites;
  {
    // The inner block ends the grid before the source, which allows the check after it.
    NodeCardGridModel grid(container, "G", favorites);
    EXPECT_EQ(grid.data(grid.index(0), NodeRowsModel::nameRole).toString(), QStringLiteral("a"));
    // The row key joins group and node name, so the same node in two groups has two different
    // keys.
    EXPECT_EQ(grid.data(grid.index(0), NodeRowsModel::keyRole).toString(), QStringLiteral("G.a"));
    // Changing the set alone tells nobody; the callback has to be called afterwards, and the grid
    // then reads the names again.
    favorites.names = {"c"};
    favorites.changed();
    EXPECT_EQ(grid.data(grid.index(0), NodeRowsModel::nameRole).toString(), QStringLiteral("c"));
    EXPECT_TRUE(grid.data(grid.index(0), NodeRowsModel::favoriteRole).toBool());
    EXPECT_EQ(grid.groupType(), QStringLiteral("Selector"));
  }
  // The grid ended its watch when it went.
  EXPECT_FALSE(favorites.changed);
}

TEST_F(NodeListsTest, TypingHkFiltersAndLeavingTheListClearsTheQuery) {
  setGroups({group("G", {node("HK 01"), node("JP 01"), node("hk-02")})});
  FixedFavoriteNames favorites;
  // Held by pointer so that the test controls its lifetime apart from the grid, which goes on
  // using the same search.
  auto list = std::make_unique<GroupNodeListModel>(GroupNodeListModel::Parts{
      .actions = actions, .favorites = favorites, .load = load, .showSectionHeaders = false});
  // A grid of the same group (another view) sees the same search.
  NodeCardGridModel grid(container, "G", favorites);
  test::ScreenTeardownCheck check(clock);
  // The watch on the query's holder starts before setUp(), so the check knows the holder as it was
  // before the list touched it.
  check.watch(container.holder(vusk::holders::proxiesQueryProvider));
  list->setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
  EXPECT_EQ(list->rowsModel().count(), 3);
  // Ignoring case, "hk" matches "HK 01" and "hk-02" but not "JP 01". The grid has no search of its
  // own and still goes down to 2, because both read the same provider.
  list->setQuery(QStringLiteral("hk"));
  EXPECT_EQ(container.read(vusk::holders::proxiesQueryProvider), "hk");
  EXPECT_EQ(list->query(), QStringLiteral("hk"));
  ASSERT_EQ(list->rowsModel().count(), 2);
  EXPECT_EQ(list->rowsModel().rows()[0].node.name, "HK 01");
  EXPECT_EQ(list->rowsModel().rows()[1].node.name, "hk-02");
  EXPECT_EQ(grid.count(), 2);

  list->setQuery(QStringLiteral("zz"));
  // noMatch() is about a search without results; it turns false again as soon as the query is
  // cleared.
  EXPECT_TRUE(list->noMatch());
  list->clearQuery();
  EXPECT_EQ(list->rowsModel().count(), 3);
  EXPECT_FALSE(list->noMatch());

  // A query is set again so that the teardown has something to clear.
  list->setQuery(QStringLiteral("hk"));
  list->tearDown();
  // After tearDown() the list must hold no watch or timer any more, although the object itself
  // still exists.
  check.expectLeftNothing(*list);
  // Cleared on the next turn of the event loop, not during the teardown.
  EXPECT_EQ(container.read(vusk::holders::proxiesQueryProvider), "hk");
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(container.read(vusk::holders::proxiesQueryProvider), "");
  // Nobody touched the grid: clearing the shared query is enough to bring its third node back.
  EXPECT_EQ(grid.count(), 3);
}

TEST_F(NodeListsTest, OneGroupHasNoTabsTwoDoAndATapShowsAndTestsTheSecond) {
  setGroups({group("A", {node("a1")})});
  FixedFavoriteNames favorites;
  GroupNodeListModel list(GroupNodeListModel::Parts{
      .actions = actions, .favorites = favorites, .load = load, .showSectionHeaders = true});
  list.setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
  EXPECT_FALSE(list.showTabs());
  EXPECT_EQ(list.currentGroupName(), QStringLiteral("A"));

  // A second group arrives while the list is live. The tabs appear, but the shown group stays "A",
  // since the user has not chosen another.
  setGroups({group("A", {node("a1")}), group("B", {node("🇯🇵 b1"), node("b2")})});
  EXPECT_TRUE(list.showTabs());
  EXPECT_EQ(list.currentGroupName(), QStringLiteral("A"));
  list.selectGroup(QStringLiteral("B"));
  EXPECT_EQ(list.currentGroupName(), QStringLiteral("B"));
  // Only the tap starts a delay test. Showing "A" as the first group started none, so "B" is the
  // only entry.
  EXPECT_EQ(actions.batchRuns, (std::vector<std::string>{"B"}));
  // Headers on: Japan, then other.
  ASSERT_EQ(list.rowsModel().count(), 4);
  // Row 0 is the Japan header, row 1 its node, row 2 the header for the rest and row 3 "b2".
  EXPECT_TRUE(list.rowsModel().rows()[0].header);
  EXPECT_EQ(list.rowsModel().rows()[1].node.name, "🇯🇵 b1");

  // The tapped group vanishes: the first group is shown again.
  setGroups({group("A", {node("a1")})});
  EXPECT_EQ(list.currentGroupName(), QStringLiteral("A"));
  // Without any group the list stays set up and just reports that it has none, so it can show an
  // empty state.
  setGroups({});
  EXPECT_FALSE(list.hasGroups());
  list.tearDown();
}

TEST_F(NodeListsTest, AListPrunesFavouritesAfterItsFirstFrameDroppingOnlyTwiceMissedNodes) {
  QTemporaryDir dir;
  PreferencesStore prefs(SharedPreferences::load(dir.filePath("prefs.json").toStdString()));
  NodeFavoritesStore store(prefs);
  test::awaitTask(store.ensureFavoritesLoaded());
  // "gone" is a favourite in both profiles and is missing from the nodes. Only p1 is the current
  // profile, so p2 shows whether the prune stays within it.
  store.favorites = {{"p1", {"a1", "gone"}}, {"p2", {"gone"}}};
  // The update returns a changed copy of the configuration. The current profile id set here
  // decides which favourites the list reads and prunes.
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    Profile p;
    p.id = "p1";
    next.profiles = {p};
    next.currentProfileId = "p1";
    return next;
  });
  setGroups({group("A", {node("a1"), node("a2")})});
  StoreFavoriteNames favorites(store, container);

  // Each visit makes a new list, so the count of misses cannot live in the list. The store and the
  // names source are shared by both visits and carry it over.
  for (int visit = 0; visit < 2; ++visit) {
    GroupNodeListModel list(
        GroupNodeListModel::Parts{.actions = actions, .favorites = favorites, .load = load});
    list.setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
    // Nothing before the first frame.
    EXPECT_EQ(store.favorites.at("p1").size(), 2u);
    // Ending the frame by hand starts the prune, and processing events lets it finish and save.
    frames.frameEnded();
    QCoreApplication::processEvents();
    if (visit == 0) {
      // One miss keeps the favourite.
      EXPECT_EQ(store.favorites.at("p1"), (std::set<std::string>{"a1", "gone"}));
    } else {
      // The second miss in a row drops "gone", while "a1" stays because it was among the nodes
      // both times.
      EXPECT_EQ(store.favorites.at("p1"), (std::set<std::string>{"a1"}));
      // The row of a1 shows it as a favourite, in the favourites section.
      EXPECT_EQ(list.rowsModel().rows()[0].section.kind, NodeSectionKind::favorites);
    }
    list.tearDown();
  }
  // Another profile's favourites are not touched; the store was saved.
  EXPECT_EQ(store.favorites.at("p2"), (std::set<std::string>{"gone"}));
  // The saved text is read back from the preferences and decoded, which shows that the prune
  // reached the storage and not just the map in memory.
  const auto saved = test::awaitTask(prefs.prefsGetString(QString::fromLatin1(kNodeFavoritesKey)));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(decodeNodeFavorites(*saved).at("p1"), (std::set<std::string>{"a1"}));
}

TEST_F(NodeListsTest, ThePruneDoesNothingWithoutAProfileOrWithoutNodes) {
  QTemporaryDir dir;
  PreferencesStore prefs(SharedPreferences::load(dir.filePath("prefs.json").toStdString()));
  NodeFavoritesStore store(prefs);
  store.favorites = {{"p1", {"gone"}}};
  // Two rounds are needed because a single miss never drops anything. If an empty node list
  // counted as a miss, every favourite would be lost after the second round, for example while the
  // nodes are not loaded yet.
  for (int i = 0; i < 2; ++i) {
    test::awaitTask(store.pruneNodeFavorites(std::nullopt, {"a"}));
    test::awaitTask(store.pruneNodeFavorites(std::string("p1"), {}));
  }
  // Also shows that the four calls above left no miss behind: the first real miss comes next and
  // must not count as the second.
  EXPECT_EQ(store.favorites.at("p1"), (std::set<std::string>{"gone"}));
  // A node back between two prunes starts its count again.
  test::awaitTask(store.pruneNodeFavorites(std::string("p1"), {"a"}));
  // The favourite is present this time, which sets its count back to zero. The miss after it is
  // therefore the first again and the favourite stays.
  test::awaitTask(store.pruneNodeFavorites(std::string("p1"), {"gone"}));
  test::awaitTask(store.pruneNodeFavorites(std::string("p1"), {"a"}));
  EXPECT_EQ(store.favorites.at("p1"), (std::set<std::string>{"gone"}));
  // Now there are two misses in a row, and the favourite goes. It was the profile's last one, so
  // the entry for p1 is removed as well and no empty set is left in the map.
  test::awaitTask(store.pruneNodeFavorites(std::string("p1"), {"a"}));
  EXPECT_EQ(store.favorites.count("p1"), 0u);
}

}  // namespace
}  // namespace vusk::screens::nodes
