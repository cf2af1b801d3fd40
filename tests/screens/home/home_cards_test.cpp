// The home cards without a scene: the group each card looks at for the mode, the fastest-node
// summary and its texts, the protocol tag stripped from names, the delay badge's looks, the
// node card's load states on the virtual clock (the 15 s start-up grace and the 60 s wait for
// groups after an import), the quick actions' Update Nodes during an import, the node
// selection page closing once after a pick, and the latency test of the registered group on
// the stand-in core.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/delay_tests.h"
#include "foundation/clock.h"
#include "panel/account_holders.h"
#include "real_core_rig.h"
#include "screens/home/cards/fastest_panel.h"
#include "screens/home/cards/home_card_actions.h"
#include "screens/home/cards/home_card_rules.h"
#include "screens/home/cards/home_card_sources.h"
#include "screens/home/cards/node_selection.h"
#include "screens/home/cards/quick_actions.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/lists/group_node_list.h"
#include "screens/nodes/page/nodes_actions.h"
#include "screens/nodes/page/nodes_empty_view.h"
#include "stand_in_fixture.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "state/group_views.h"
#include "support/await.h"
#include "support/screen_teardown.h"
#include "support/test_language.h"

namespace vusk::screens::home {
namespace {

using namespace std::chrono_literals;

// Members all get the type "Shadowsocks", even those whose name is that of another group or a
// built-in policy, so in these tests a name like "Auto" or "DIRECT" has to be recognised by name.
// The group passed as now is not checked against the members, which the stale-choice cases make
// use of.
Group group(std::string name, std::vector<std::string> members,
            GroupType type = GroupType::Selector, std::optional<std::string> now = std::nullopt) {
  Group g;
  g.name = std::move(name);
  g.type = type;
  g.now = std::move(now);
  for (auto& m : members) g.all.push_back(Proxy{std::move(m), "Shadowsocks", std::nullopt});
  return g;
}

// ---- plain rules ----

TEST(HomeCardRules, MainNodeGroupFollowsTheMode) {
  // Proxy points at Auto through now, and Auto is a URLTest group. In rule mode the list {GLOBAL,
  // Hidden, Proxy, Auto} therefore gives Auto in two steps: the first two are skipped, Proxy is
  // found, and its now leads on to Auto. In global mode the same now is not followed and Proxy
  // itself is the answer.
  const Group proxy = group("Proxy", {"Auto", "a"}, GroupType::Selector, "Auto");
  const Group autoGroup = group("Auto", {"a", "b"}, GroupType::URLTest, "b");
  const Group hidden = group("Hidden", {"h"});
  Group hiddenFlag = hidden;
  hiddenFlag.hidden = true;
  const Group global = group("GLOBAL", {"Proxy", "a"});
  struct Case {
    const char* what;
    std::vector<Group> groups;
    Mode mode;
    std::optional<std::string> expected;
  } cases[] = {
      {"no groups", {}, Mode::rule, std::nullopt},
      {"global without GLOBAL takes the first", {proxy, autoGroup}, Mode::global, "Proxy"},
      {"global takes GLOBAL", {proxy, global}, Mode::global, "GLOBAL"},
      {"rule skips hidden and GLOBAL, then follows now into URLTest",
       {global, hiddenFlag, proxy, autoGroup},
       Mode::rule,
       "Auto"},
      {"rule with only hidden groups takes the first", {hiddenFlag}, Mode::rule, "Hidden"},
      {"direct is laid out like rule", {proxy, autoGroup}, Mode::direct, "Auto"},
  };
  for (const Case& c : cases) {
    const auto g = mainNodeGroup(c.groups, c.mode);
    // Comparing names through an optional lets the "no groups" case share the loop: an empty
    // result becomes nullopt instead of being dereferenced.
    EXPECT_EQ(g ? std::optional<std::string>(g->name) : std::nullopt, c.expected) << c.what;
  }
  // A selector's now that names a plain selector group is not followed.
  const Group inner = group("Inner", {"x"});
  const Group outer = group("Outer", {"Inner"}, GroupType::Selector, "Inner");
  EXPECT_EQ(mainNodeGroup({outer, inner}, Mode::rule)->name, "Outer");
}

// Three ways out of the candidate list are mixed here: Auto goes because the second argument holds
// a group of that name, DIRECT because of its name, and "weird" because of its type Reject. The
// second "a" is a duplicate and is dropped, and what is left keeps the member order.
TEST(HomeCardRules, CandidatesLeaveOutGroupsAndBuiltInPolicies) {
  Group g = group("Proxy", {"Auto", "DIRECT", "a", "a", "b"});
  g.all.push_back(Proxy{"weird", "Reject", std::nullopt});
  const Group autoGroup = group("Auto", {"a"}, GroupType::URLTest);
  EXPECT_EQ(fastestCandidates(g, {g, autoGroup}), (std::vector<std::string>{"a", "b"}));
  // An empty list is a valid result, and it is what makes the fastest panel give up its room
  // further down.
  EXPECT_TRUE(fastestCandidates(group("Only", {"Auto", "REJECT"}), {autoGroup}).empty());
}

// The delays passed here are already the shown ones, not raw. A positive number is a result in
// milliseconds, 0 a test still running, a negative number a failure, and an empty optional a node
// never tested.
TEST(HomeCardRules, SummaryRanksShownDelays) {
  using D = std::optional<std::int64_t>;
  // Current at 120, best at 112: under 10 ms is not advertised.
  FastestNodeSummary s = summarizeFastestNode(false, "cur", {{"cur", D(120)}, {"b", D(112)}});
  // 120 - 112 = 8, which stays under the limit of 10, so b is still named as best while fasterBy
  // is left empty.
  EXPECT_EQ(s.best, std::optional<std::string>("b"));
  EXPECT_EQ(s.bestDelay, D(112));
  EXPECT_FALSE(s.fasterBy);
  EXPECT_FALSE(s.alreadyFastest);
  EXPECT_EQ(s.ok, 2);
  // 10 ms and more is.
  s = summarizeFastestNode(false, "cur", {{"cur", D(122)}, {"b", D(112)}});
  // 122 - 112 = 10 lands exactly on the limit, which counts as a gain.
  EXPECT_EQ(s.fasterBy, D(10));
  // Ties keep the earlier candidate.
  s = summarizeFastestNode(false, "x", {{"a", D(50)}, {"b", D(50)}, {"c", D(70)}});
  EXPECT_EQ(s.best, std::optional<std::string>("a"));
  // A running test, failures and an untested node.
  s = summarizeFastestNode(false, "a", {{"a", D(0)}, {"b", D(-1)}, {"c", D(-2)}, {"d", D()}});
  EXPECT_TRUE(s.testing);
  EXPECT_EQ(s.total, 4);
  // Only b and c count as tested: a failure is an answer too, while the running a (0) and the
  // untouched d are not. None of the four has a positive delay, so ok is 0 and there is no best.
  EXPECT_EQ(s.tested, 2);
  EXPECT_EQ(s.ok, 0);
  EXPECT_TRUE(s.anyTested);
  EXPECT_FALSE(s.best);
  // The current node is the fastest; a current node without value gives no gain.
  s = summarizeFastestNode(false, "a", {{"a", D(30)}, {"b", D(90)}});
  EXPECT_TRUE(s.alreadyFastest);
  EXPECT_FALSE(s.fasterBy);
  s = summarizeFastestNode(false, "gone", {{"a", D(30)}});
  EXPECT_FALSE(s.fasterBy);
  // A failed current node has no delay to subtract from: its -1 must not enter the sum against b's
  // 30.
  s = summarizeFastestNode(false, "a", {{"a", D(-1)}, {"b", D(30)}});
  EXPECT_FALSE(s.fasterBy);
}

// The tag is recognised in ASCII and full-width brackets and in any letter case, but only at the
// start and only if it names a known protocol, so [foo] stays. A name made of nothing but a tag
// comes back untouched, spaces included, so that stripping never leaves an empty label.
TEST(HomeCardRules, StripProtocolPrefixRemovesOneLeadingTag) {
  const std::pair<const char*, const char*> cases[] = {
      {"【vmess】 HK 01", "HK 01"},   {"[ss]", "[ss]"},         {"  [SS]  JP", "JP"},
      {"(Trojan)US 02", "US 02"},     {"（hy2） SG", "SG"},     {"HK [ss] 01", "HK [ss] 01"},
      {"[vmess] [ss] x", "[ss] x"},   {"[foo] HK", "[foo] HK"}, {"[ss]   ", "[ss]   "},
      {"【Hysteria2】 日本", "日本"}, {"plain", "plain"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(stripProtocolPrefix(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// Both limits belong to the slower colour: 199 is still green, 200 to 499 amber, and 500 already
// red.
TEST(HomeCardRules, DelayPillColours) {
  EXPECT_EQ(delayPillColor(199), QColor("#16A34A"));
  EXPECT_EQ(delayPillColor(200), QColor("#D97706"));
  EXPECT_EQ(delayPillColor(499), QColor("#D97706"));
  EXPECT_EQ(delayPillColor(500), QColor("#DC2626"));
}

// The calls depend on their order, since last is both read and written by nodeDelayBadgeLook: each
// good value is stored there and gives the text and ring colour of the next running test.
TEST(HomeCardRules, DelayBadgeKeepsTheLastGoodValueWhileTesting) {
  // The texts "timeout" and "failed" come from the app language, so it is fixed to English. This
  // test has no fixture and has to put the language back itself.
  test::useTestLanguage("en");
  using D = std::optional<std::int64_t>;
  std::optional<std::int64_t> last;
  // 0 with no earlier value: a grey ring only.
  DelayBadgeLook look = nodeDelayBadgeLook("a", D(0), last, true);
  EXPECT_EQ(look, (DelayBadgeLook{"testing", QColor("#9E9E9E"), ""}));
  // 150, then 0: a green ring with "150ms".
  look = nodeDelayBadgeLook("a", D(150), last, true);
  EXPECT_EQ(look, (DelayBadgeLook{"value", QColor("#4CAF50"), "150ms"}));
  look = nodeDelayBadgeLook("a", D(0), last, true);
  EXPECT_EQ(look, (DelayBadgeLook{"testing", QColor("#4CAF50"), "150ms"}));
  look = nodeDelayBadgeLook("a", D(350), last, true);
  EXPECT_EQ(look, (DelayBadgeLook{"value", QColor("#FF9800"), "350ms"}));
  look = nodeDelayBadgeLook("a", D(-1), last, true);
  EXPECT_EQ(look, (DelayBadgeLook{"value", QColor("#F44336"), "timeout"}));
  look = nodeDelayBadgeLook("a", D(-2), last, true);
  EXPECT_EQ(look, (DelayBadgeLook{"value", QColor("#F44336"), "failed"}));
  // The -1 and -2 before this were shown but not stored. Had they been, a following test run would
  // draw its ring from a failure instead of from 350.
  EXPECT_EQ(last, D(350));
  // Untested: the bolt only when asked for; built-in policies show nothing.
  std::optional<std::int64_t> none;
  // A fresh variable is needed here, because last still holds 350 from the steps above.
  EXPECT_EQ(nodeDelayBadgeLook("a", D(), none, true).kind, "untested");
  EXPECT_EQ(nodeDelayBadgeLook("a", D(), none, false).kind, "hidden");
  // The name decides before the value does: a delay of 40 would otherwise give a green badge.
  EXPECT_EQ(nodeDelayBadgeLook("DIRECT", D(40), none, true).kind, "hidden");
  test::resetTestLanguage();
}

// The result separates what is written on the card (label) from the node whose delay the badge
// follows (member). The two differ for groups that pick for themselves and for names with a
// protocol tag.
TEST(HomeCardRules, SelectedNodeOfMainGroup) {
  TextMap<std::string> saved;
  // A Smart group without a current member: per connection, the first member's badge.
  NodeSelectionTarget t =
      selectedNodeOfMainGroup(group("Smart", {"s1", "s2"}, GroupType::Smart, "elsewhere"), saved);
  // The group's now is "elsewhere", which is not among s1 and s2, so no single node can be called
  // current.
  EXPECT_TRUE(t.perConnection);
  EXPECT_EQ(t.label, "Smart");
  EXPECT_EQ(t.member, "s1");
  // A URLTest group shows its own name and the node the core picked.
  t = selectedNodeOfMainGroup(group("Auto", {"[ss] a", "b"}, GroupType::URLTest, "b"), saved);
  EXPECT_FALSE(t.perConnection);
  EXPECT_EQ(t.label, "Auto");
  EXPECT_EQ(t.member, "b");
  // A selector shows the remembered member without its tag; a stale choice falls back to now.
  saved["Proxy"] = "[ss] HK";
  t = selectedNodeOfMainGroup(group("Proxy", {"[ss] HK", "JP"}, GroupType::Selector, "JP"), saved);
  EXPECT_EQ(t.label, "HK");
  // The saved choice wins over now, which says JP. Only the label loses the tag; member keeps the
  // full name, as the node is known under it in the group.
  EXPECT_EQ(t.member, "[ss] HK");
  TextMap<std::string> stale;
  stale["Proxy"] = "Gone";
  t = selectedNodeOfMainGroup(group("Proxy", {"HK", "JP"}, GroupType::Selector, "JP"), stale);
  EXPECT_EQ(t.member, "JP");
}

// ---- the models ----

// Records what the cards ask for; the tests run synchronously.
struct RecordingCardActions final : HomeCardActions {
  // Group name and force flag of each batch test. An empty name means the caller named no group
  // and left the choice to the service.
  std::vector<std::pair<std::optional<std::string>, bool>> batches;
  std::vector<std::pair<std::string, std::string>> switches;
  std::vector<std::pair<QString, bool>> imports;
  int retries = 0;
  int activations = 0;
  int pagesOpened = 0;
  int chainPagesOpened = 0;
  // The answer ensureDataDirPrivate gives. A test sets it to false to see that no delay test is
  // started then.
  bool dataDirPrivate = true;
  // Not owned, and null unless a test lends its own service.
  AutoLatencyService* service = nullptr;
  // QCoro tasks start running when called and this one never suspends, so its effects are there as
  // soon as the call returns. The same goes for the other coroutines here, which is why tests can
  // check the recorded calls on the next line without an event loop.
  QCoro::Task<bool> ensureDataDirPrivate() override { co_return dataDirPrivate; }
  QCoro::Task<bool> runBatchDelayTest(std::optional<std::string> g, bool force) override {
    batches.emplace_back(std::move(g), force);
    co_return true;
  }
  void selectNodeInGroup(const std::string& g, const std::string& n, GroupType) override {
    switches.emplace_back(g, n);
  }
  QCoro::Task<void> retryImportOrRefresh() override {
    ++retries;
    co_return;
  }
  QCoro::Task<bool> importSubscription(QString url, bool force) override {
    imports.emplace_back(std::move(url), force);
    co_return true;
  }
  AutoLatencyService* latency() override { return service; }
  void activateAutoDelayService(state::Container&) override { ++activations; }
  void openNodeSelectionPage() override { ++pagesOpened; }
  void openProxyChainPage() override { ++chainPagesOpened; }
};

// An import state the test moves, telling its watchers.
struct MovingLoad final : nodes::NodesLoadSources {
  ImportProgress import;
  // Changing this field tells nobody. A test that wants the card to look at the plan again has to
  // call set() afterwards.
  PlanSnapshot planned;
  std::map<int, std::function<void()>> watchers;
  int next = 0;
  ImportProgress importState() override { return import; }
  PlanSnapshot plan() override { return planned; }
  QDateTime serverNow() override { return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }
  // The returned subscription carries the lambda that removes the entry again, so an empty
  // watchers map proves that every watcher has let go. The lambda holds this, so the object has to
  // outlive the subscriptions it hands out.
  state::Subscription watch(std::function<void()> changed) override {
    const int id = next++;
    watchers[id] = std::move(changed);
    return state::Subscription([this, id] { watchers.erase(id); });
  }
  void set(ImportProgress p) {
    import = std::move(p);
    // The loop runs over a copy because a watcher may drop its subscription or add a new one while
    // it is called, which would change the map under the iterator.
    auto copy = watchers;
    for (auto& [id, fn] : copy) fn();
  }
};

// Serves the node list inside the selection page and records nothing, so whatever turns up in
// RecordingCardActions came through the home actions and not through the list.
struct NoPageActions final : nodes::NodesPageActions {
  void setCurrentGroupName(const std::string&) override {}
  QCoro::Task<bool> runBatchDelayTest(const std::string&) override { co_return true; }
  void changeOutboundMode(Mode) override {}
  QCoro::Task<void> retryImportOrRefresh() override { co_return; }
};

// Runs one card model at a time against a real state container, with time and frames moved by
// hand: timers fire only on clock.advance and after-frame work only on frames.frameEnded. Tests
// change the container through the setters below and then read the model directly.
class HomeCardsTest : public ::testing::Test {
 protected:
  // The holders start from the process-wide copy: every test starts from a clean one.
  void SetUp() override {
    globalAppState().appState = AppState{};
    globalAppState().config = defaultConfig();
    test::useTestLanguage("en");
  }
  void TearDown() override {
    // Models are torn down while their objects still exist, as opened holds plain pointers into
    // the slots reset below. The phase check passes over models a test has already torn down
    // itself.
    for (ui::ScreenState* s : opened)
      if (s->phase() == ui::ScreenState::Phase::setUp) s->tearDown();
    panel.reset();
    card.reset();
    quick.reset();
    page.reset();
    test::resetTestLanguage();
  }
  ui::ScreenContext context() {
    // The context only points at members of the fixture, so it is valid for as long as the fixture
    // lives.
    return {.container = &container, .clock = &clock, .afterFrame = &frames};
  }
  void setGroups(std::vector<Group> groups) {
    setAppStateField(container, &AppState::groups, std::move(groups));
  }
  void setMode(Mode mode) {
    // The whole clash config is read, changed in one field and written back, so that switching the
    // mode leaves the other settings as they were.
    ClashConfig next = container.read(vusk::holders::patchClashConfigProvider);
    next.mode = mode;
    setConfigField(container, &Config::patchClashConfig, next);
  }
  // Replaces the profile list with the single profile p1 and makes it current. Calling it again
  // with another map is how a test plays the user picking a node: selectedMap holds the chosen
  // member for each group name.
  void useProfile(TextMap<std::string> selected = {}) {
    updateAppConfig(container, [&](const Config& c) {
      Config next = c;
      Profile p;
      p.id = "p1";
      p.selectedMap = selected;
      next.profiles = {p};
      next.currentProfileId = "p1";
      return next;
    });
  }
  // Raw delays under the app's test URL (the views show 30 % of them).
  void setRawDelays(const std::vector<std::pair<std::string, std::optional<std::int64_t>>>& v) {
    // Delays are stored per node and test URL, so they must be written under the URL from the app
    // settings for the views to find them. Nodes not named in the batch keep their earlier value,
    // which later steps rely on.
    const std::string url = container.read(vusk::holders::appSettingProvider).testUrl;
    std::vector<Delay> batch;
    for (const auto& [name, value] : v) batch.push_back({name, url, value});
    setDelayBatchInMap(container, batch);
  }
  // Hands the model to its slot, sets it up and notes it for TearDown. Use each slot once per
  // test: a second call would destroy the first model while opened still points at it.
  template <class T>
  T& open(std::unique_ptr<T>& slot, std::unique_ptr<T> made) {
    slot = std::move(made);
    slot->setUp(context());
    opened.push_back(slot.get());
    return *slot;
  }

  // Members are destroyed in reverse order, so the container, clock, actions and load stand before
  // the models that refer to them.
  state::Container container;
  VirtualClock clock;
  test::ManualAfterFrame frames;
  RecordingCardActions actions;
  MovingLoad load;
  std::vector<ui::ScreenState*> opened;
  std::unique_ptr<FastestNodePanelModel> panel;
  std::unique_ptr<NodeSelectionCardModel> card;
  std::unique_ptr<HomeQuickActionsModel> quick;
  std::unique_ptr<NodeSelectionPageModel> page;
};

TEST_F(HomeCardsTest, FastestPanelTakesNoRoomInDirectModeOrWithoutRealNodes) {
  setGroups({group("Proxy", {"a", "b"})});
  auto& p = open(panel, std::make_unique<FastestNodePanelModel>(actions));
  EXPECT_TRUE(p.hasRoom());
  setMode(Mode::direct);
  EXPECT_FALSE(p.hasRoom());
  setMode(Mode::rule);
  EXPECT_TRUE(p.hasRoom());
  // Proxy has two members here, but Inner is itself a group and DIRECT a built-in policy, so no
  // candidate is left to rank.
  setGroups({group("Proxy", {"Inner", "DIRECT"}), group("Inner", {"x"})});
  EXPECT_FALSE(p.hasRoom());
  setGroups({});
  EXPECT_FALSE(p.hasRoom());
}

TEST_F(HomeCardsTest, FastestPanelFollowsTheDelayMapToTheAvailableCount) {
  // The saved choice makes "cur" the current node, the one every gain below is measured against.
  TextMap<std::string> saved;
  saved["Proxy"] = "cur";
  useProfile(saved);
  setGroups({group("Proxy", {"cur", "b", "c"}, GroupType::Selector, "cur")});
  auto& p = open(panel, std::make_unique<FastestNodePanelModel>(actions));
  EXPECT_EQ(p.bodyKind(), "none");
  EXPECT_EQ(p.noneText(), "Find the fastest node in one tap");
  EXPECT_FALSE(p.anyTested());
  // A test runs: 1 of 3 answered.
  setRawDelays({{"cur", 0}, {"b", 374}, {"c", 0}});
  // 0 marks a test in progress, so cur and c are still open and only b, with 374, has answered.
  EXPECT_EQ(p.bodyKind(), "testing");
  EXPECT_EQ(p.testingText(), "Testing 1/3");
  EXPECT_FALSE(p.canSwitch());
  // Shown 120 (current) against 112: the available count, no gain.
  setRawDelays({{"cur", 400}, {"c", -1}});
  // b is not in this batch and keeps its 374, shown as 112 (30 % is 112.2). cur gives 120 from
  // 400, so the gain is 8 and not advertised. With c failed, two of three nodes are available.
  EXPECT_EQ(p.bodyKind(), "best");
  EXPECT_EQ(p.bestName(), "b");
  EXPECT_EQ(p.bestDelayText(), "112ms");
  EXPECT_EQ(p.statusText(), "2/3 available");
  EXPECT_FALSE(p.statusGood());
  EXPECT_TRUE(p.canSwitch());
  // 30 ms and more.
  setRawDelays({{"cur", 500}});
  // 500 raw is shown as 150, and 150 - 112 = 38.
  EXPECT_EQ(p.statusText(), "38 ms faster than current");
  p.switchToFastest();
  EXPECT_EQ(actions.switches, (std::vector<std::pair<std::string, std::string>>{{"Proxy", "b"}}));
  // Every node failed: the retry stays.
  setRawDelays({{"cur", -1}, {"b", -2}, {"c", -1}});
  // The body kind is the same as before the first test, and only anyTested and the text tell
  // "never tested" from "all failed".
  EXPECT_EQ(p.bodyKind(), "none");
  EXPECT_EQ(p.noneText(), "All timed out — try another network");
  EXPECT_TRUE(p.anyTested());
}

TEST_F(HomeCardsTest, FastestPanelTestsForcedAndNotWhileATestRuns) {
  setGroups({group("Proxy", {"a", "b"})});
  auto& p = open(panel, std::make_unique<FastestNodePanelModel>(actions));
  p.runTest();
  ASSERT_EQ(actions.batches.size(), 1u);
  EXPECT_EQ(actions.batches[0].first, std::optional<std::string>("Proxy"));
  EXPECT_TRUE(actions.batches[0].second);
  // A single member at 0 is enough for the panel to count as testing, so the next press is dropped
  // and the batch count stays at 1.
  setRawDelays({{"a", 0}});
  p.runTest();
  EXPECT_EQ(actions.batches.size(), 1u);
  // Without the data folder kept private nothing is tested.
  setRawDelays({{"a", 100}});
  // The 100 written just before ended the running test, so the refusal below can only come from
  // this flag.
  actions.dataDirPrivate = false;
  p.runTest();
  EXPECT_EQ(actions.batches.size(), 1u);
}

TEST_F(HomeCardsTest, FastestPanelRanksTheAutoGroupASelectorPointsAtAndOffersNoSwitch) {
  setGroups({group("Proxy", {"Auto", "a", "b"}, GroupType::Selector, "Auto"),
             group("Auto", {"a", "b"}, GroupType::URLTest, "b")});
  auto& p = open(panel, std::make_unique<FastestNodePanelModel>(actions));
  ASSERT_TRUE(p.group());
  // The first visible group is Proxy, but its now names a URLTest group, so the panel ranks the
  // members of Auto.
  EXPECT_EQ(p.group()->name, "Auto");
  setRawDelays({{"a", 100}, {"b", 300}});
  // Shown as 30 and 90, so a is ahead although the core currently uses b. The panel reports that
  // but leaves the choice to the core.
  EXPECT_EQ(p.bestName(), "a");
  EXPECT_TRUE(p.summary().isAuto);
  EXPECT_TRUE(p.statusGood());
  EXPECT_EQ(p.statusText(), "Auto-select lets the core pick; to pin one, change it above");
  EXPECT_FALSE(p.canSwitch());
  // The method refuses by itself and does not rely on the button being disabled.
  p.switchToFastest();
  EXPECT_TRUE(actions.switches.empty());
  // A load-balancing group cannot be switched by hand.
  setGroups({group("LB", {"a", "b"}, GroupType::LoadBalance)});
  EXPECT_EQ(p.statusText(), "This group cannot be switched manually");
  EXPECT_FALSE(p.canSwitch());
}

TEST_F(HomeCardsTest, UpdateNodesImportsTheSubscriptionAndIgnoresPressesDuringAnImport) {
  auto& q = open(quick, std::make_unique<HomeQuickActionsModel>(actions, load));
  // Not signed in: nothing.
  q.updateNodes();
  EXPECT_TRUE(actions.imports.empty());
  // This subscription exists but has no URL yet, which is treated like not being signed in.
  DomainSubscription sub;
  container.holder(board::domainSubscriptionProvider).set(sub);
  q.updateNodes();
  EXPECT_TRUE(actions.imports.empty());
  sub.subscribeUrl = "https://panel.test/sub?token=t";
  container.holder(board::domainSubscriptionProvider).set(sub);
  q.updateNodes();
  ASSERT_EQ(actions.imports.size(), 1u);
  // The true is the force flag: a press on Update Nodes asks for a forced import.
  EXPECT_EQ(actions.imports[0], std::make_pair(QString("https://panel.test/sub?token=t"), true));
  // An import started elsewhere: the ring, and presses do nothing.
  QSignalSpy changed(&q, &HomeQuickActionsModel::changed);
  ImportProgress running;
  running.isImporting = true;
  load.set(running);
  EXPECT_TRUE(q.updating());
  // Only the fact of a signal matters, not how many the model sends for one change.
  EXPECT_GE(changed.count(), 1);
  q.updateNodes();
  EXPECT_EQ(actions.imports.size(), 1u);
  load.set(ImportProgress{});
  EXPECT_FALSE(q.updating());
  q.updateNodes();
  EXPECT_EQ(actions.imports.size(), 2u);
  q.openProxyChain();
  EXPECT_EQ(actions.chainPagesOpened, 1);
}

TEST_F(HomeCardsTest, TestLatencyTakesTheRegisteredGroupElseTheServicesDefault) {
  // The service is not yet activated and so has no container to look a group up in, which makes
  // the first press fall back to the default.
  AutoLatencyService service(clock, [] { return nullptr; });
  actions.service = &service;
  auto& q = open(quick, std::make_unique<HomeQuickActionsModel>(actions, load));
  // No container: no group of its own.
  q.testLatency();
  setGroups({group("A", {"a"}), group("B", {"b"})});
  service.activate(container);
  // Only the address of this variable is used: it identifies the page, so registering again under
  // it replaces the group name and unregistering needs the same address.
  int token = 0;
  service.registerDelayTestPage(
      &token, [] {}, std::string("B"));
  EXPECT_EQ(currentTestGroup(service)->name, "B");
  q.testLatency();
  service.registerDelayTestPage(
      &token, [] {}, std::string("Gone"));
  // "Gone" is registered but matches no group in the container, so the press below runs without a
  // name instead of asking for a group that does not exist.
  EXPECT_FALSE(currentTestGroup(service));
  q.testLatency();
  service.unregisterDelayTestPage(&token);
  EXPECT_FALSE(currentTestGroup(service));
  using Run = std::pair<std::optional<std::string>, bool>;
  EXPECT_EQ(
      actions.batches,
      (std::vector<Run>{{std::nullopt, true}, {std::string("B"), true}, {std::nullopt, true}}));
  // The service is a local and the container outlives it, so the two are parted before the scope
  // ends.
  service.deactivate(container);
}

TEST_F(HomeCardsTest, NodeCardLoadsFor15SecondsWhenAnImportIsExpectedThenIsEmpty) {
  // A subscription with a URL but no profile is the state just after signing in, when an import is
  // still expected. That is what keeps the card loading instead of empty.
  DomainSubscription sub;
  sub.subscribeUrl = "https://panel.test/sub";
  container.holder(board::domainSubscriptionProvider).set(sub);
  auto& c = open(card, std::make_unique<NodeSelectionCardModel>(actions, load));
  EXPECT_EQ(c.state(), "loading");
  frames.frameEnded();
  EXPECT_EQ(actions.activations, 1);
  // One millisecond short of the limit, and the next step lands on exactly 15 s, so both sides of
  // the edge are covered.
  clock.advance(14'999ms);
  EXPECT_EQ(c.state(), "loading");
  clock.advance(1ms);
  EXPECT_EQ(c.state(), "empty");
  EXPECT_TRUE(c.startupGraceElapsed());
}

TEST_F(HomeCardsTest, NodeCardExpectsNoImportWithAProfileOrASubscriptionWithoutUrl) {
  container.holder(board::domainSubscriptionProvider).set(DomainSubscription{});
  auto& c = open(card, std::make_unique<NodeSelectionCardModel>(actions, load));
  // The clock does not move in this test, so the start-up grace is still running. The card is
  // empty because a subscription without URL cannot lead to an import, not because time ran out.
  EXPECT_EQ(c.state(), "empty");
  container.holder(board::domainSubscriptionProvider).set(std::nullopt);
  // No subscription at all means it is not known yet, and an import may still come. A profile, set
  // next, ends that expectation at once.
  EXPECT_EQ(c.state(), "loading");
  useProfile();
  EXPECT_EQ(c.state(), "empty");
}

TEST_F(HomeCardsTest, NodeCardKeepsLoadingUpTo60SecondsAfterAnImportWithoutGroups) {
  // With a profile present the start-up grace plays no part, so any loading seen below comes from
  // the import alone.
  useProfile();
  auto& c = open(card, std::make_unique<NodeSelectionCardModel>(actions, load));
  EXPECT_EQ(c.state(), "empty");
  ImportProgress running;
  running.isImporting = true;
  load.set(running);
  EXPECT_EQ(c.state(), "loading");
  ImportProgress done;
  done.result = ImportResult{true, std::nullopt};
  // The finish time has to come from the virtual clock, as the 60 s are counted on it.
  done.finishedAt = clock.now();
  load.set(done);
  EXPECT_TRUE(c.awaitingGroupsAfterImport());
  clock.advance(40s);
  EXPECT_EQ(c.state(), "loading");
  // A second import restarts the wait.
  done.finishedAt = clock.now();
  load.set(done);
  clock.advance(59s);
  EXPECT_EQ(c.state(), "loading");
  clock.advance(1s);
  EXPECT_EQ(c.state(), "empty");
  // Groups arrive after all.
  setGroups({group("Proxy", {"a"})});
  // Running out of time is not final: the card goes by the groups as soon as there are any. With
  // neither a saved choice nor a now, the first member is shown.
  EXPECT_EQ(c.state(), "node");
  EXPECT_EQ(c.label(), "a");
}

TEST_F(HomeCardsTest, NodeCardShowsAFailedLoadWithRetryUnlessThePlanCannotServe) {
  useProfile();
  ImportProgress failed;
  failed.result = importFailure("boom");
  // Set before the card exists, so this covers a failure the card finds on opening rather than one
  // it is told about.
  load.set(failed);
  auto& c = open(card, std::make_unique<NodeSelectionCardModel>(actions, load));
  EXPECT_EQ(c.state(), "loadFailed");
  EXPECT_EQ(c.failedText(), "Failed to load nodes");
  c.retry();
  EXPECT_EQ(actions.retries, 1);
  // A subscription without a plan: nothing to blame on loading.
  load.planned.subscription = PanelSubscription{};
  load.planned.subscription->planId = 0;
  // The same failure is set again only to notify the card, since changing the plan above does not.
  load.set(failed);
  EXPECT_EQ(c.state(), "empty");
  c.open();
  EXPECT_EQ(actions.pagesOpened, 1);
}

TEST_F(HomeCardsTest, NodeCardShowsTheSmartGroupPerConnectionAndALiveBadge) {
  setGroups({group("Smart", {"s1", "s2"}, GroupType::Smart)});
  auto& c = open(card, std::make_unique<NodeSelectionCardModel>(actions, load));
  EXPECT_EQ(c.state(), "node");
  EXPECT_EQ(c.label(), "Smart");
  EXPECT_TRUE(c.perConnection());
  EXPECT_EQ(c.target().member, "s1");
  // The card asks for the untested look, so a node without a delay shows the bolt instead of no
  // badge.
  EXPECT_EQ(c.badgeKind(), "untested");
  // 500 raw is 150 shown; then a test runs.
  setRawDelays({{"s1", 500}});
  EXPECT_EQ(c.badgeText(), "150ms");
  setRawDelays({{"s1", 0}});
  EXPECT_EQ(c.badgeKind(), "testing");
  // The model remembers the last good value between updates, so the running test keeps the 150ms
  // and its green.
  EXPECT_EQ(c.badgeText(), "150ms");
  EXPECT_EQ(c.badgeColor(), QColor("#4CAF50"));
  // A group without members is empty even when another has members.
  setGroups({group("Empty", {}), group("Other", {"o"})});
  // The first group is the main one, and the card does not move on to the next group when it has
  // no members.
  EXPECT_EQ(c.state(), "empty");
}

TEST_F(HomeCardsTest, NodeCardTearsDownItsTimersAndWatches) {
  test::ScreenTeardownCheck check(clock);
  check.watch(container.holder(vusk::holders::groupsProvider), "groups");
  check.watch(container.holder(board::domainSubscriptionProvider), "subscription");
  setGroups({group("Proxy", {"a"})});
  auto& c = open(card, std::make_unique<NodeSelectionCardModel>(actions, load));
  EXPECT_EQ(c.state(), "node");
  // Torn down by hand so that what is left behind can be checked while the model still exists.
  c.tearDown();
  check.expectLeftNothing(c);
  EXPECT_TRUE(load.watchers.empty());
  // A start-up grace or import wait still running would show up here as a pending timer.
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(HomeCardsTest, ThePageClosesOnceAfterAPickAndOnlyWhenOnTop) {
  useProfile();
  setGroups({group("Proxy", {"a", "b"})});
  // These two are locals that are gone before the fixture's TearDown runs, which is why the page
  // is torn down at the end of this test.
  NoPageActions listActions;
  nodes::FixedFavoriteNames favorites;
  auto& p = open(
      page,
      std::make_unique<NodeSelectionPageModel>(NodeSelectionPageModel::Parts{
          .actions = actions, .listActions = listActions, .favorites = favorites, .load = load}));
  QSignalSpy closes(&p, &NodeSelectionPageModel::closeRequested);
  // After its first frame the page tests the current group with the defaults.
  frames.frameEnded();
  ASSERT_FALSE(actions.batches.empty());
  // No group name and no force, unlike a press on a test button, which forces the test.
  EXPECT_EQ(actions.batches.back(), std::make_pair(std::optional<std::string>(), false));
  // Another route on top: a change closes nothing.
  p.setCurrentRoute(false);
  TextMap<std::string> first;
  first["Proxy"] = "a";
  useProfile(first);
  EXPECT_EQ(closes.count(), 0);
  p.setCurrentRoute(true);
  TextMap<std::string> second;
  second["Proxy"] = "b";
  useProfile(second);
  EXPECT_EQ(closes.count(), 1);
  EXPECT_TRUE(p.closed());
  TextMap<std::string> third;
  third["Proxy"] = "a";
  // This is a real change from b back to a, so the count staying at 1 shows that a closed page
  // asks no second time.
  useProfile(third);
  EXPECT_EQ(closes.count(), 1);
  p.tearDown();
  EXPECT_EQ(p.listModel().phase(), ui::ScreenState::Phase::tornDown);
}

TEST_F(HomeCardsTest, ContainerSourcesFollowTheImportHolderAndTheSubscription) {
  container.overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
  PanelSubscription sub;
  sub.planId = 3;
  // Plan and server time are handed in as functions, while import state and subscription are read
  // from the container. A change of either holder reaches the one watch callback, as the calls
  // count shows.
  ContainerLoadSources sources(
      container, [&] { return PlanSnapshot{.subscription = sub}; },
      [] { return QDateTime::fromMSecsSinceEpoch(5, Qt::UTC); });
  int calls = 0;
  state::Subscription watching = sources.watch([&] { ++calls; });
  EXPECT_FALSE(sources.importState().isImporting);
  board::ProfileImportHandle running;
  running.progress.isImporting = true;
  container.holder(board::profileImportProvider).set(running);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(sources.importState().isImporting);
  container.holder(board::domainSubscriptionProvider).set(DomainSubscription{});
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(sources.plan().subscription->planId, 3);
  EXPECT_EQ(sources.serverNow().toMSecsSinceEpoch(), 5);
  // The card on these sources: loading while the import runs.
  useProfile();
  auto& c = open(card, std::make_unique<NodeSelectionCardModel>(actions, sources));
  EXPECT_EQ(c.state(), "loading");
  container.holder(board::profileImportProvider).set(board::ProfileImportHandle{});
  EXPECT_EQ(c.state(), "empty");
  // The sources are a local, so the card has to let go of them before this test returns.
  c.tearDown();
  watching.reset();
  container.holder(board::profileImportProvider).set(running);
  // The third call came from the import ending above. The last set comes after the reset and adds
  // none.
  EXPECT_EQ(calls, 3) << "the card's watch went with it, ours with its reset";
}

// ---- against the stand-in core ----

class HomeCardsOnCore : public test::RealCoreRig {
 protected:
  void SetUp() override {
    // Replaced before the rig starts, so the core gets this config whatever clash config is passed
    // in. A and B share no node, so a delay on a node tells which group was tested, and the
    // catch-all rule points at A while the test asks for B.
    fakes.builder.build = [this](ClashConfig) -> QCoro::Task<SetupParams> {
      Json cfg = test::standInConfig(mixedPort);
      cfg["proxies"] = Json::array();
      for (const char* n : {"a0", "a1", "b0", "b1"}) cfg["proxies"].push_back(test::ssNode(n));
      cfg["proxy-groups"] = Json::array(
          {Json{{"name", "A"}, {"type", "select"}, {"proxies", Json::array({"a0", "a1"})}},
           Json{{"name", "B"}, {"type", "select"}, {"proxies", Json::array({"b0", "b1"})}}});
      cfg["rules"] = Json::array({"MATCH,A"});
      SetupParams p;
      p.config = cfg;
      co_return p;
    };
    startRig();
    RealCoreRig::useProfile("1700000000002");
    test::awaitTask(controller->updateStatus(true), 40s);
    ASSERT_TRUE(session->connected()) << toasts.firstText();
    // Being connected does not yet mean the groups are in the container. Without this wait a
    // registered "B" might find no group and the test would fall back to the default.
    ASSERT_TRUE(test::waitFor(
        [&] { return container.read(vusk::holders::currentGroupsStateProvider).size() == 2; }));
  }
  void TearDown() override { stopRig(); }

  // An empty result means that no delay was ever written for the node, which is how the test tells
  // an untouched group.
  std::optional<std::int64_t> delayOf(const std::string& node) {
    return container
        .holder(vusk::holders::getDelayProvider, std::pair(node, std::optional<std::string>()))
        .get();
  }
};

TEST_F(HomeCardsOnCore, TestLatencyWritesDelaysForTheRegisteredGroupOnly) {
  ControllerHomeCardActions actions(*controller, {});
  AutoLatencyService& service = controller->latency();
  // A service without a container would ignore the registered group, so the rest would prove
  // nothing.
  ASSERT_TRUE(service.container());
  int page = 0;
  service.registerDelayTestPage(
      &page, [] {}, std::string("B"));
  EXPECT_TRUE(test::awaitTask(testCurrentGroupLatency(actions), 20s));
  // A delay of 0 only says that a test has started, so b0 has to be above 0 before the values
  // count.
  ASSERT_TRUE(test::waitFor([&] { return delayOf("b0") && *delayOf("b0") > 0 && delayOf("b1"); }));
  EXPECT_GT(*delayOf("b1"), 0);
  // Nodes of A have no entry at all, not even a 0, so their test was not even begun.
  EXPECT_FALSE(delayOf("a0"));
  EXPECT_FALSE(delayOf("a1"));
  // The page is known by the address of a local, so the registration has to go before that local
  // does.
  service.unregisterDelayTestPage(&page);
}

}  // namespace
}  // namespace vusk::screens::home
