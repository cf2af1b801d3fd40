// The nodes page without a scene: its tabs follow the core's groups and the profile's current
// group, one delay test per group and visit (tabs A, A, B, A give three runs, against the
// stand-in core), the group picker, the teardown, and what the empty view says without groups.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <memory>
#include <string>
#include <vector>

#include "nodes_scene_support.h"
#include "core/delay_tests.h"
#include "foundation/clock.h"
#include "real_core_rig.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/page/nodes_actions.h"
#include "screens/nodes/page/nodes_empty_view.h"
#include "screens/nodes/page/proxies_page.h"
#include "screens/nodes/page/proxies_page_state.h"
#include "stand_in_fixture.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/screen_teardown.h"
#include "support/test_language.h"

namespace vusk::screens::nodes {
namespace {

using namespace std::chrono_literals;


// Keeps the members in the given order and gives them all one type and no value in the last field.
// The group's own type stays at its default.
Group group(std::string name, std::vector<std::string> members) {
  Group g;
  g.name = std::move(name);
  for (auto& m : members) g.all.push_back(Proxy{std::move(m), "Shadowsocks", std::nullopt});
  return g;
}

// Runs the page model with no window. Time and frames are moved by hand, so a test decides when
// the work put off until after a frame takes place. `page` is declared last and so is destroyed
// before the container, clock, hook and actions it was given.
class ProxiesPageTest : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override {
    // Covers tests that end, or fail, with the page still set up; a test that tore the page down
    // itself is skipped here.
    if (page && page->phase() == ui::ScreenState::Phase::setUp) page->tearDown();
    page.reset();
    test::resetTestLanguage();
  }
  void setGroups(std::vector<Group> groups) {
    setAppStateField(container, &AppState::groups, std::move(groups));
  }
  // Replaces the whole profile list with the single profile "p1" and makes it current.
  // std::nullopt stands for a profile where no group has been chosen yet.
  void setCurrentGroup(std::optional<std::string> name) {
    updateAppConfig(container, [&](const Config& c) {
      Config next = c;
      Profile p;
      p.id = "p1";
      p.currentGroupName = name;
      next.profiles = {p};
      next.currentProfileId = "p1";
      return next;
    });
  }
  // The start tab is worked out during set-up, so groups and current group have to be in the
  // container before this call.
  void open() {
    page = std::make_unique<ProxiesPageModel>(
        ProxiesPageModel::Parts{.actions = actions, .favorites = favorites, .load = load});
    page->setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
  }

  state::Container container;
  VirtualClock clock;
  test::ManualAfterFrame frames;
  RecordingActions actions;
  FixedFavoriteNames favorites;
  FixedLoadSources load;
  std::unique_ptr<ProxiesPageModel> page;
};

TEST_F(ProxiesPageTest, ACurrentGroupOutsideTheNamesSelectsTheFirstTabAfterTheFirstFrame) {
  setGroups({group("A", {"a1"}), group("B", {"b1"})});
  setCurrentGroup("Gone");
  open();
  EXPECT_TRUE(page->hasGroups());
  EXPECT_EQ(page->groupNames(), (QStringList{"A", "B"}));
  EXPECT_EQ(page->currentIndex(), 0);
  // Set-up alone reports nothing. Both the group name and the delay test wait for the end of the
  // first frame.
  EXPECT_TRUE(actions.currentGroups.empty());
  frames.frameEnded();
  EXPECT_EQ(actions.currentGroups, (std::vector<std::string>{"A"}));
  EXPECT_EQ(actions.batchRuns, (std::vector<std::string>{"A"}));
  // The group is remembered because its run succeeded; after a failed run this stays empty.
  EXPECT_EQ(page->lastAutoTestedGroup(), std::optional<std::string>("A"));
  ASSERT_NE(page->gridAt(1), nullptr);
  // Two groups give grids 0 and 1, and an index past the last tab gives null.
  EXPECT_EQ(page->gridAt(2), nullptr);
}

TEST_F(ProxiesPageTest, ACurrentGroupSetDuringTheSetUpReachesThePage) {
  // After-frame work that runs at once: the first tab's group becomes current inside set-up.
  struct AtOnce final : AfterFrameHook {
    // Calling `fn` on the spot moves the first tab's write into setUp(). The page therefore has to
    // notice a change of the current group that happens before setUp() has returned.
    void afterNextFrame(std::function<void()> fn) override { fn(); }
  } atOnce;
  struct Writing final : RecordingActions {
    state::Container* c = nullptr;
    void setCurrentGroupName(const std::string& g) override {
      RecordingActions::setCurrentGroupName(g);
      // Besides recording the name, this stores it in the container, so the change comes back to
      // the page as a config update. profiles[0] exists because setCurrentGroup() runs before the
      // page is made.
      updateAppConfig(*c, [&](const Config& cfg) {
        Config next = cfg;
        next.profiles[0].currentGroupName = g;
        return next;
      });
    }
  } writing;
  writing.c = &container;
  setGroups({group("A", {"a1"}), group("B", {"b1"})});
  setCurrentGroup(std::nullopt);
  page = std::make_unique<ProxiesPageModel>(
      ProxiesPageModel::Parts{.actions = writing, .favorites = favorites, .load = load});
  page->setUp({.container = &container, .clock = &clock, .afterFrame = &atOnce});
  EXPECT_EQ(writing.currentGroups, (std::vector<std::string>{"A"}));
  EXPECT_EQ(page->currentGroupName(), QStringLiteral("A"));
  EXPECT_TRUE(page->pickerChips()[0].toMap().value("selected").toBool());
  // `atOnce` and `writing` are locals that end with this body, before the fixture's TearDown(), so
  // the page has to let go of them here.
  page->tearDown();
}

TEST_F(ProxiesPageTest, TheStartIndexFollowsTheCurrentGroupAndANameChangeAloneKeepsTheTabs) {
  setGroups({group("A", {"a1"}), group("B", {"b1"})});
  setCurrentGroup("B");
  open();
  EXPECT_EQ(page->currentIndex(), 1);
  frames.frameEnded();
  // Taken after the opening frame, so the comparisons below count only controllers made by the
  // later changes.
  const int controllers = page->controllersMade();
  QSignalSpy tabs(page.get(), &ProxiesPageModel::tabsChanged);
  QSignalSpy moves(page.get(), &ProxiesPageModel::animateToIndex);
  // Another page chose a group: the tabs stay as they are.
  setCurrentGroup("A");
  EXPECT_EQ(page->currentGroupName(), QStringLiteral("A"));
  // The group name follows the config to "A" while the selected tab stays on "B", so the two may
  // differ until the list of names changes.
  EXPECT_EQ(page->currentIndex(), 1);
  EXPECT_EQ(page->controllersMade(), controllers);
  EXPECT_EQ(tabs.count(), 0);
  EXPECT_EQ(moves.count(), 0);
  // A new list of names makes a new controller.
  setGroups({group("A", {"a1"}), group("B", {"b1"}), group("C", {"c1"})});
  EXPECT_EQ(page->controllersMade(), controllers + 1);
  // The new controller looks up its start index afresh: the current group is now "A", which is tab
  // 0, so the old index 1 is not carried over.
  EXPECT_EQ(page->currentIndex(), 0);
  setGroups({});
  EXPECT_FALSE(page->hasGroups());
  // With no groups the index is -1, not 0, and there is no grid to ask for.
  EXPECT_EQ(page->currentIndex(), -1);
  EXPECT_EQ(page->gridAt(0), nullptr);
}

TEST_F(ProxiesPageTest, AFailedRunIsTriedAgainOnTheNextVisitToTheTab) {
  setGroups({group("A", {"a1"}), group("B", {"b1"})});
  // A run that answers false leaves the group unremembered, which is what lets the next visit test
  // it again.
  actions.runResult = false;
  open();
  frames.frameEnded();
  // Choosing the tab that is already selected still counts as a visit. After a successful run of
  // "A" the same call would start nothing.
  page->selectTab(0);
  frames.frameEnded();
  EXPECT_EQ(actions.batchRuns, (std::vector<std::string>{"A", "A"}));
  EXPECT_EQ(page->lastAutoTestedGroup(), std::nullopt);
  // An index beyond the tabs does nothing.
  page->selectTab(5);
  frames.frameEnded();
  EXPECT_EQ(actions.batchRuns.size(), 2u);
}

TEST_F(ProxiesPageTest, ThePickerMovesToAChosenGroupAndIgnoresOneThatVanished) {
  setGroups({group("A", {"a1"}), group("B", {"b1"}), group("C", {"c1"})});
  setCurrentGroup("A");
  open();
  frames.frameEnded();
  // The chips are in tab order, one per group, each with a `selected` flag for the profile's
  // current group.
  const QVariantList chips = page->pickerChips();
  ASSERT_EQ(chips.size(), 3);
  EXPECT_TRUE(chips[0].toMap().value("selected").toBool());
  EXPECT_FALSE(chips[2].toMap().value("selected").toBool());
  QSignalSpy moves(page.get(), &ProxiesPageModel::animateToIndex);
  // A sheet can outlive a group that was in it, so an unknown name answers false and sends no
  // move.
  EXPECT_FALSE(page->pickGroup(QStringLiteral("Gone")));
  EXPECT_EQ(moves.count(), 0);
  EXPECT_TRUE(page->pickGroup(QStringLiteral("C")));
  ASSERT_EQ(moves.count(), 1);
  // The signal carries the target index and the duration in milliseconds: "C" is the third group,
  // so index 2, over 300 ms.
  EXPECT_EQ(moves.first().at(0).toInt(), 2);
  EXPECT_EQ(moves.first().at(1).toInt(), 300);
  EXPECT_EQ(page->currentIndex(), 2);
  EXPECT_EQ(actions.currentGroups.back(), "C");
  frames.frameEnded();
  // The pick goes straight from tab 0 to tab 2, so "B" in between is never tested.
  EXPECT_EQ(actions.batchRuns, (std::vector<std::string>{"A", "C"}));
}

TEST_F(ProxiesPageTest, TheOverflowIconFollowsTheNarrowLayout) {
  setGroups({group("A", {"a1"})});
  setAppStateField(container, &AppState::viewSize, ViewSize{.width = 400, .height = 800});
  open();
  EXPECT_TRUE(page->mobileView());
  EXPECT_EQ(page->overflowIcon(), QStringLiteral("expand_more"));
  // The width changes after set-up, so the icon has to follow the view size while the page is open
  // and not be fixed at the start.
  setAppStateField(container, &AppState::viewSize, ViewSize{.width = 1000, .height = 800});
  EXPECT_EQ(page->overflowIcon(), QStringLiteral("chevron_right"));
}

// ---- the empty view ----

PanelSubscription plan(int planId, std::optional<std::int64_t> expiredAtMs, std::int64_t limit,
                       std::int64_t used) {
  PanelSubscription s;
  s.planId = planId;
  s.expiredAtMs = expiredAtMs;
  s.transferLimit = limit;
  // All the used traffic is booked as upload; the cases below set it against `limit`.
  s.uploadedBytes = used;
  s.hasUsageData = true;
  return s;
}

// The page holding the node search empties it when it goes, in a task after the current one.
TEST(NodeSearchTest, TheSearchTextIsEmptiedAfterTheCurrentTask) {
  state::Container container;
  setProxiesQuery(container, "hong kong");
  // This only queues the clearing, so the text is still there on the next line and goes once the
  // posted events are run by hand.
  clearNodeSearchOnDispose(container);
  EXPECT_EQ(container.read(vusk::holders::proxiesQueryProvider), "hong kong");  // not yet
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(container.read(vusk::holders::proxiesQueryProvider), "");
}

TEST(NodeSearchTest, AContainerThatWentBeforeTheTaskIsLeftAlone) {
  auto container = std::make_unique<state::Container>();
  clearNodeSearchOnDispose(*container);
  // The container goes while the clearing is still queued, so the queued task has to find out that
  // its target is gone before it writes.
  container.reset();
  QCoreApplication::sendPostedEvents();  // under the sanitisers a write into the freed one fails
  SUCCEED();
}

TEST(PlanCannotServe, NoPlanExpiredOrUsedUpAnswersTrue) {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(2'000'000'000'000, Qt::UTC);
  // `now` is 2.0e12 ms, so 2.1e12 lies ahead and the 1.9e12 used below has passed.
  const std::int64_t later = 2'100'000'000'000;
  PlanSnapshot snap;
  // A snapshot without a subscription answers false: not knowing the plan is no proof that it
  // can't serve.
  EXPECT_FALSE(planCannotServe(snap, now));
  // Plan id 0 means no plan, and that alone is enough, although the expiry lies ahead and nothing
  // has been used.
  snap.subscription = plan(0, later, 100, 0);
  EXPECT_TRUE(planCannotServe(snap, now));
  snap.subscription = plan(3, 1'900'000'000'000, 100, 0);
  EXPECT_TRUE(planCannotServe(snap, now));
  // Using exactly the limit counts as used up: 100 of 100 answers true, while 99 of 100 answers
  // false.
  snap.subscription = plan(3, later, 100, 100);
  EXPECT_TRUE(planCannotServe(snap, now));
  snap.subscription = plan(3, later, 100, 99);
  EXPECT_FALSE(planCannotServe(snap, now));
  // A limit of 0 means no limit. Comparing 5 used with 0 directly would wrongly call this plan
  // used up.
  snap.subscription = plan(3, later, 0, 5);
  EXPECT_FALSE(planCannotServe(snap, now));
}

class NodesEmptyViewTest : public ProxiesPageTest {
 protected:
  // Reads the stored config and changes only the mode, so its other fields survive.
  void setMode(Mode mode) {
    ClashConfig c = container.read(vusk::holders::patchClashConfigProvider);
    c.mode = mode;
    setConfigField(container, &Config::patchClashConfig, c);
  }
};

TEST_F(NodesEmptyViewTest, TheDirectNoticeShowsEvenWhileAnImportRunsAndSwitchesToRule) {
  load.import.isImporting = true;
  setMode(Mode::direct);
  // An import is running as well, so this pins the order of the checks: direct mode is looked at
  // before loading.
  NodesEmptyViewModel view(container, load, actions);
  EXPECT_EQ(view.state(), QStringLiteral("direct"));
  EXPECT_EQ(view.directTip(), QStringLiteral("Direct mode is on. Traffic bypasses all nodes."));
  view.switchToRule();
  EXPECT_EQ(actions.modes, (std::vector<Mode>{Mode::rule}));
  // The test sets the mode itself, and the same view model must then answer anew: with direct mode
  // gone, the running import shows through as "loading".
  setMode(Mode::rule);
  EXPECT_EQ(view.state(), QStringLiteral("loading"));
}

TEST_F(NodesEmptyViewTest, AFailedLoadIsBlamedOnlyWhenThePlanCanServe) {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(2'000'000'000'000, Qt::UTC);
  // Fixes the time against which the plan's expiry is judged, so the result doesn't depend on the
  // day the test runs.
  load.now = now;
  // Never imported: the empty text.
  {
    NodesEmptyViewModel view(container, load, actions);
    EXPECT_EQ(view.state(), QStringLiteral("empty"));
    EXPECT_EQ(view.emptyText(), QStringLiteral("No Proxies at the moment"));
  }
  load.import.result = importFailure(QStringLiteral("boom"));
  // The import has failed, but an expired plan explains the missing nodes, so the state is "empty"
  // and not "loadFailed".
  load.planned.subscription = plan(3, 1'900'000'000'000, 100, 0);  // expired
  {
    NodesEmptyViewModel view(container, load, actions);
    EXPECT_EQ(view.state(), QStringLiteral("empty"));
  }
  // Only the expiry moves, from before `now` to after it. With the same failure and a plan that
  // can serve, the load is to blame.
  load.planned.subscription = plan(3, 2'100'000'000'000, 100, 0);
  {
    NodesEmptyViewModel view(container, load, actions);
    EXPECT_EQ(view.state(), QStringLiteral("loadFailed"));
    view.retry();
    EXPECT_EQ(actions.retries, 1);
  }
  // A later success replaces the failure, so the view goes back to "empty" although there are
  // still no nodes.
  load.import.result = ImportResult{true, std::nullopt};
  NodesEmptyViewModel view(container, load, actions);
  EXPECT_EQ(view.state(), QStringLiteral("empty"));
}

TEST_F(ProxiesPageTest, NoGroupsInDirectModeGiveTheDirectNotice) {
  // The group stays in the app state; it is direct mode that makes the page report no groups.
  setGroups({group("A", {"a1"})});
  ClashConfig c = container.read(vusk::holders::patchClashConfigProvider);
  c.mode = Mode::direct;
  setConfigField(container, &Config::patchClashConfig, c);
  open();
  EXPECT_FALSE(page->hasGroups());
  auto* empty = qobject_cast<NodesEmptyViewModel*>(page->emptyView());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->state(), QStringLiteral("direct"));
}

// ---- against the stand-in core ----

// Counts the page's batch runs and hands them to the app controller's delay tests.
struct CountingControllerActions final : NodesPageActions {
  explicit CountingControllerActions(AppController& c) : inner(c) {}
  ControllerNodesActions inner;
  std::vector<std::string> runs;
  int finished = 0;
  void setCurrentGroupName(const std::string& g) override { inner.setCurrentGroupName(g); }
  // The name is recorded at the start and `finished` goes up only after the inner run ends, so
  // `finished` lags behind `runs` while a test is under way. `g` is a reference and is read only
  // before the co_await, so the caller's string needn't outlive the suspension.
  QCoro::Task<bool> runBatchDelayTest(const std::string& g) override {
    runs.push_back(g);
    QCoro::Task<bool> run = inner.runBatchDelayTest(g);
    const bool ok = co_await std::move(run);
    ++finished;
    co_return ok;
  }
  void changeOutboundMode(Mode m) override { inner.changeOutboundMode(m); }
  QCoro::Task<void> retryImportOrRefresh() override { co_return; }
  // Hands out the controller's own service, which is what lets the page register itself and its
  // group there.
  AutoLatencyService* latency() override { return inner.latency(); }
};

class ProxiesPageOnCore : public test::RealCoreRig {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    // Both groups share the same three nodes. The builder has to be in place before the status
    // update below asks for a config; `mixedPort` is read through `this` when the config is built,
    // not here.
    fakes.builder.build = [this](ClashConfig) -> QCoro::Task<SetupParams> {
      SetupParams p;
      p.config =
          test::withTwoSelectGroups(test::standInConfig(mixedPort), "A", "B", {"n0", "n1", "n2"});
      co_return p;
    };
    startRig();
    RealCoreRig::useProfile("1700000000001");
    test::awaitTask(controller->updateStatus(true), 40s);
    ASSERT_TRUE(session->connected()) << toasts.firstText();
    // Being connected doesn't yet mean that the groups have arrived, so this waits for both;
    // otherwise a page could open without tabs.
    ASSERT_TRUE(test::waitFor(
        [&] { return container.read(vusk::holders::currentGroupsStateProvider).size() == 2; }));
  }
  void TearDown() override {
    // The page goes before stopRig(), because it is registered with a service that belongs to the
    // rig's controller.
    if (page && page->phase() == ui::ScreenState::Phase::setUp) page->tearDown();
    page.reset();
    stopRig();
    test::resetTestLanguage();
  }
  // A frame ends and the run it started (if any) finishes.
  void frameAndRun() {
    // Comparing the count before and after the frame tells whether a run started. If none did
    // there is nothing to wait for, and the helper returns at once.
    const std::size_t before = actions->runs.size();
    frames.frameEnded();
    if (actions->runs.size() > before) {
      ASSERT_TRUE(test::waitFor([&] { return actions->finished == int(actions->runs.size()); }));
    }
  }

  VirtualClock clock;
  test::ManualAfterFrame frames;
  FixedFavoriteNames favorites;
  FixedLoadSources load;
  // Made in the test body, because it needs the controller that the rig provides. frameAndRun()
  // reads it, so it must be set first.
  std::unique_ptr<CountingControllerActions> actions;
  std::unique_ptr<ProxiesPageModel> page;
};

TEST_F(ProxiesPageOnCore, TabsAABAGiveThreeBatchRunsAndTheResultsReachTheGrids) {
  actions = std::make_unique<CountingControllerActions>(*controller);
  page = std::make_unique<ProxiesPageModel>(
      ProxiesPageModel::Parts{.actions = *actions, .favorites = favorites, .load = load});
  // Created before setUp(), so that it is in place for whatever the page starts.
  test::ScreenTeardownCheck check(clock);
  check.watchDelayTests(controller->latency());
  page->setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
  ASSERT_EQ(page->groupNames(), (QStringList{"A", "B"}));
  EXPECT_EQ(controller->latency().registeredPage(), page.get());
  // The group is registered during set-up, before any frame has ended.
  EXPECT_EQ(controller->latency().registeredGroupName(), std::optional<std::string>("A"));
  frameAndRun();  // A
  page->selectTab(0);
  frameAndRun();  // A again: no run
  page->selectTab(1);
  frameAndRun();  // B
  EXPECT_EQ(controller->latency().registeredGroupName(), std::optional<std::string>("B"));
  // Only the last tested group is remembered. "B" has replaced "A" by now, so this visit to "A"
  // runs again, while the second visit in a row did not.
  page->selectTab(0);
  frameAndRun();  // A
  EXPECT_EQ(actions->runs, (std::vector<std::string>{"A", "B", "A"}));
  // The group became the profile's current group.
  EXPECT_EQ(container.read(vusk::holders::currentProfileProvider)->currentGroupName,
            std::optional<std::string>("A"));
  // The stand-in answered 42 ms for every node: the grid shows 30 % of it.
  auto* grid = qobject_cast<NodeCardGridModel*>(page->gridAt(0));
  ASSERT_NE(grid, nullptr);
  // The results reach the grid through the container, possibly after the run has finished, so the
  // first delay is waited for.
  ASSERT_TRUE(test::waitFor([&] { return grid->delayAt(0).has_value(); }));
  // Whole-number arithmetic: 42 * 30 = 1260, and 1260 / 100 = 12.
  EXPECT_EQ(grid->delayAt(0), 42 * 30 / 100);
  // Torn down here and not in TearDown(), so the check can look at a page that has let go but
  // still exists.
  page->tearDown();
  check.expectLeftNothing(*page);
  // The service keeps a plain pointer to the page, so it has to be cleared before the page is
  // destroyed.
  EXPECT_EQ(controller->latency().registeredPage(), nullptr);
}

}  // namespace
}  // namespace vusk::screens::nodes
