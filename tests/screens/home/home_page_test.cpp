// The home page's view-model without a scene: the status lines in each state, the speed pill's
// rates, the header's tile rules, the bell's single-flight press and the page's teardown.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/gate.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "panel_api/screen_actions/home_connect.h"
#include "screens/home/page/home_page_model.h"
#include "screens/home/page/home_page_rules.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "support/screen_teardown.h"

namespace vusk::screens::home {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds (at most two seconds of real time).
bool runUntil(const std::function<bool()>& done) {
  // What the wait itself reports is dropped; the condition is evaluated once more afterwards, so
  // the result tells whether it holds on return, also when the two seconds ran out.
  vusk::test::waitUntil(done, 2000);
  return done();
}

// --- the status lines ---

struct StatusCase {
  const char* name;
  HomeStatusInputs in;
  // Filled by position in the table below: title, subtitle, tone, subtitle opacity, connected.
  HomeStatusText want;
};

// Run times are kept in milliseconds: seconds(307) is 307000, shown as 00:05:07 because 5 × 60 + 7
// = 307. An empty optional stands for no running session.
std::optional<std::int64_t> seconds(std::int64_t s) { return s * 1000; }

// The cases pin an order of precedence. A run time means connected, whatever the busy flag says;
// busy counts without one. Direct mode then hides node and line. Otherwise the title is the
// country, or "Connected" with the unnamed tone when there is none, followed by the line if one is
// set. The clock stops at 99:59:59, so 360005 seconds does not spill into a third hour digit.
TEST(HomePage, TheStatusLinesFollowTheConnectionTheModeAndTheNodeLine) {
  const QString tap = QStringLiteral("Tap the button to connect");
  const std::vector<StatusCase> cases = {
      {"disconnected", {}, {"Disconnected", tap, StatusTone::text, 0.5, false}},
      {"connecting", {.busy = true}, {"Connecting…", " ", StatusTone::text, 0.5, false}},
      {"a node in a known country",
       {.runTimeMs = seconds(307), .nodeName = "Tokyo 01"},
       {"🇯🇵 Japan", "00:05:07", StatusTone::text, 0.55, true}},
      {"with a node line",
       {.runTimeMs = seconds(307), .nodeName = "Tokyo 01", .nodeLine = "Line B"},
       {"🇯🇵 Japan · Line B", "00:05:07", StatusTone::text, 0.55, true}},
      {"a node without a country",
       {.runTimeMs = seconds(3), .nodeName = "Node 7"},
       {"Connected", "00:00:03", StatusTone::unnamed, 0.55, true}},
      {"no node, with a line",
       {.runTimeMs = seconds(3), .nodeLine = "Line B"},
       {"Connected · Line B", "00:00:03", StatusTone::unnamed, 0.55, true}},
      {"direct mode names no node and no line",
       {.runTimeMs = seconds(3), .mode = Mode::direct, .nodeName = "Tokyo 01", .nodeLine = "B"},
       {"Direct · not proxied", "00:00:03", StatusTone::direct, 0.55, true}},
      {"the busy flag does not hide a running session",
       {.runTimeMs = seconds(60), .busy = true, .mode = Mode::global, .nodeName = "🇺🇸 Seattle"},
       {"🇺🇸 Seattle", "00:01:00", StatusTone::text, 0.55, true}},
      {"beyond 99 hours",
       {.runTimeMs = seconds(100 * 3600 + 5), .nodeName = "Tokyo 01"},
       {"🇯🇵 Japan", "99:59:59", StatusTone::text, 0.55, true}},
  };
  for (const StatusCase& c : cases) {
    const HomeStatusText got = homeStatusText(c.in);
    // EXPECT and not ASSERT, so one wrong field does not hide the other fields or the later cases;
    // the case name marks which row failed.
    EXPECT_EQ(got.title, c.want.title) << c.name;
    EXPECT_EQ(got.subtitle, c.want.subtitle) << c.name;
    EXPECT_EQ(got.tone, c.want.tone) << c.name;
    EXPECT_DOUBLE_EQ(got.subtitleOpacity, c.want.subtitleOpacity) << c.name;
    EXPECT_EQ(got.connected, c.want.connected) << c.name;
  }
}

TEST(HomePage, TheSpeedPillShowsTheLastSampleOrZero) {
  BoundedList<TrafficSample, kMaxTraffics> traffics;
  EXPECT_EQ(speedTexts(traffics), (SpeedTexts{"0 B/s", "0 B/s"}));
  // The result has to be assigned back, since added() hands over the extended list as its return
  // value.
  traffics = traffics.added({.time = 1, .up = {10}, .down = {2048}});
  traffics = traffics.added({.time = 2, .up = {1536}, .down = {3 * 1024 * 1024 + 1}});
  // Download comes first here, although the samples name upload first. The newer sample is the one
  // shown: 3 × 1024 × 1024 + 1 bytes drops its odd byte to give 3 MB/s, and 1536 / 1024 gives 1.5
  // KB/s.
  EXPECT_EQ(speedTexts(traffics), (SpeedTexts{"3 MB/s", "1.5 KB/s"}));
}

TEST(HomePage, HeaderTilesFollowTheWindowWidthAndTheSkin) {
  // The larger icons start at exactly 600. A width of 599.5 would count as 600 if it were rounded
  // first, so this holds the comparison to the unrounded width.
  EXPECT_EQ(toolbarIconSize(599.5), 24);
  EXPECT_EQ(toolbarIconSize(600), 28);

  // The skins with an icon style of their own, and aurora, have the header's TUN tile.
  EXPECT_TRUE(showsTunHeaderAction("plain", true));
  EXPECT_TRUE(showsTunHeaderAction("ios", true));
  // Aurora has the tile by its id, with the flag false; shield and classic with the same flag do
  // not.
  EXPECT_TRUE(showsTunHeaderAction("aurora", false));
  EXPECT_FALSE(showsTunHeaderAction("shield", false));
  EXPECT_FALSE(showsTunHeaderAction("classic", false));
}

TEST(HomePage, TheBellIsFilledOnlyByAVisibleNoticeNotDismissed) {
  panel_api::NoticesState s;
  EXPECT_TRUE(panel_api::visibleNotices(s).empty());
  // Notice 4 is hidden by its own flag, so 9 is the one that can fill the bell until its id is
  // dismissed.
  s.items = {DomainNotice{.id = 4, .isVisible = false}, DomainNotice{.id = 9, .isVisible = true}};
  EXPECT_FALSE(panel_api::visibleNotices(s).empty());
  s.dismissedIds = {9};
  EXPECT_TRUE(panel_api::visibleNotices(s).empty()) << "the only visible one was dismissed";
  // A load error does not bring a dismissed notice back.
  s.error = QStringLiteral("offline");
  EXPECT_TRUE(panel_api::visibleNotices(s).empty());
}

// --- the view-model over the app's holders ---

// Notices whose forced load waits until the test lets it go.
class HeldNotices final : public panel_api::NoticesSource {
 public:
  // The tests leave this snapshot at its default, so a bell press finds no notices and has to load
  // them.
  panel_api::NoticesSnapshot noticesState() override { return snapshot; }
  QCoro::Task<void> refreshNotices(bool) override {
    // Counted before the wait, so a test can see that a load has begun while the gate is still
    // closed.
    ++refreshes;
    // The coroutine keeps its own share of the gate, so a test may put a new gate in the member
    // without destroying the one a load waits on.
    std::shared_ptr<Gate> held = gate;
    co_await Gate::wait(held);
  }
  panel_api::NoticesSnapshot snapshot;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  int refreshes = 0;
};

class Sources final : public HomePageSources {
 public:
  QString displayedNodeName() override { return node; }
  std::optional<QString> chosenNodeLine() override { return line; }
  bool nodeLinesOffered() override { return lines; }
  bool noticesVisible() override { return notices; }
  state::Subscription watch(std::function<void()> changed) override {
    listeners.push_back(std::move(changed));
    const std::size_t at = listeners.size() - 1;
    // Ending a subscription empties its slot and does not erase it, because the other
    // subscriptions find theirs by index. An index also stays valid when push_back moves the
    // vector, where a reference would not. The lambda keeps `this`, so the sources must outlive
    // the subscription.
    return state::Subscription([this, at] { listeners[at] = nullptr; });
  }
  void change() {
    for (auto& l : listeners)
      if (l) l();
  }
  // Ended subscriptions leave empty slots behind, so the size of the vector would count too many.
  std::size_t watching() const {
    return static_cast<std::size_t>(
        std::count_if(listeners.begin(), listeners.end(), [](const auto& l) { return !!l; }));
  }
  QString node;
  std::optional<QString> line;
  bool lines = false;
  bool notices = false;
  std::vector<std::function<void()>> listeners;
};

struct Toasts final : ToastHost {
  std::vector<ToastRequest> shown;
  bool showToastOnHost(const ToastRequest& r) override {
    shown.push_back(r);
    return true;
  }
};

class HomePageModelTest : public ::testing::Test {
 protected:
  void SetUp() override { setToastHost(&toasts); }
  void TearDown() override {
    // Lets a load that is still waiting run on before the fixture goes. Tests that opened the gate
    // themselves open it a second time here.
    notices.gate->open();
    // The host is a global pointer to a member of this fixture, so it must be cleared before
    // `toasts` is destroyed.
    setToastHost(nullptr);
  }
  // The page works on the fixture's container, clock and frames through pointers, so it must be
  // gone before they are. Each test keeps it in a local, which ends before the fixture does, and
  // calls tearDown itself.
  std::unique_ptr<HomePageModel> makePage() {
    auto page = std::make_unique<HomePageModel>(
        HomePageModel::Parts{.notices = notices, .navigator = navigator, .sources = sources});
    page->setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
    return page;
  }
  void setRunTime(std::optional<std::int64_t> ms) {
    setAppStateField(container, &AppState::runTime, ms);
  }

  state::Container container;
  VirtualClock clock;
  test::ManualAfterFrame frames;
  GlobalNavigator navigator;
  HeldNotices notices;
  Sources sources;
  Toasts toasts;
};

TEST_F(HomePageModelTest, TheStatusAndThePillFollowTheRunTimeTheBusyFlagAndTheSamples) {
  // Set before the page is built, so no change() is needed for the page to know the node.
  sources.node = QStringLiteral("Tokyo 01");
  auto page = makePage();
  QSignalSpy status(page.get(), &HomePageModel::statusChanged);
  EXPECT_EQ(page->statusTitle(), QStringLiteral("Disconnected"));
  EXPECT_FALSE(page->connected());

  container.holder(panel_api::connectingIndicatorHolder).set(true);
  EXPECT_EQ(page->statusTitle(), QStringLiteral("Connecting…"));

  // The run time arrives while the busy flag is still set; clearing the flag first would pass
  // through "Disconnected".
  setRunTime(307'000);
  container.holder(panel_api::connectingIndicatorHolder).set(false);
  EXPECT_TRUE(page->connected());
  EXPECT_EQ(page->statusTitle(), QStringLiteral("🇯🇵 Japan"));
  EXPECT_EQ(page->statusSubtitle(), QStringLiteral("00:05:07"));
  // Taken as a baseline, because the number of signals up to here is not part of what is tested.
  const int before = status.count();

  // The chosen line comes from the node views: their change is read at once.
  sources.line = QStringLiteral("Line B");
  // Setting the field alone tells nobody; change() calls the listener the page registered through
  // watch().
  sources.change();
  EXPECT_EQ(page->statusTitle(), QStringLiteral("🇯🇵 Japan · Line B"));
  EXPECT_EQ(status.count(), before + 1);

  // An unchanged recomputation tells nobody.
  sources.change();
  EXPECT_EQ(status.count(), before + 1);

  // The node and the line are still set, so the title shows that direct mode hides them both.
  setConfigField(container, &Config::patchClashConfig, ClashConfig{.mode = Mode::direct});
  EXPECT_EQ(page->statusTitle(), QStringLiteral("Direct · not proxied"));
  EXPECT_EQ(page->statusTone(), QStringLiteral("direct"));

  EXPECT_EQ(page->downRate(), QStringLiteral("0 B/s"));
  updateRuntimeState(container, [](const AppState& s) {
    AppState next = s;
    // 4096 bytes reach the next unit as 4 KB/s, while 512 is below 1024 and stays in bytes.
    next.traffics = next.traffics.added({.time = 1, .up = {512}, .down = {4096}});
    return next;
  });
  EXPECT_EQ(page->downRate(), QStringLiteral("4 KB/s"));
  EXPECT_EQ(page->upRate(), QStringLiteral("512 B/s"));

  // Node, line, direct mode and samples all stay in place; losing the run time is enough to
  // disconnect.
  setRunTime(std::nullopt);
  EXPECT_EQ(page->statusTitle(), QStringLiteral("Disconnected"));
  EXPECT_FALSE(page->connected());
  page->tearDown();
}

TEST_F(HomePageModelTest, TheNarrowLayoutAndTheHeaderTilesFollowTheirSources) {
  setAppStateField(container, &AppState::viewSize, ViewSize{.width = 1000, .height = 700});
  auto page = makePage();
  QSignalSpy layout(page.get(), &HomePageModel::layoutChanged);
  EXPECT_FALSE(page->mobileView());
  setAppStateField(container, &AppState::viewSize, ViewSize{.width = 400, .height = 820});
  EXPECT_TRUE(page->mobileView());
  // The size changes but the narrow flag does not, and the signal follows the flag.
  setAppStateField(container, &AppState::viewSize, ViewSize{.width = 420, .height = 820});
  EXPECT_EQ(layout.count(), 1) << "still narrow: no rebuild";

  EXPECT_FALSE(page->bellFilled());
  EXPECT_FALSE(page->nodeLineTileShown());
  EXPECT_FALSE(page->supportShown()) << "no support chat wired";
  sources.notices = true;
  sources.lines = true;
  sources.change();
  EXPECT_TRUE(page->bellFilled());
  EXPECT_TRUE(page->nodeLineTileShown());
  page->tearDown();
}

TEST_F(HomePageModelTest, ASecondBellPressWhileTheFirstLoadsDoesNothing) {
  auto page = makePage();
  // The press runs up to the closed gate and is suspended there, so the busy flag and the load
  // count can be checked at once.
  auto first = startTask(page->bell().pressNow());
  EXPECT_TRUE(page->noticeBusy());
  EXPECT_EQ(notices.refreshes, 1) << "an empty list is loaded";
  // This press has to finish with false while the gate is closed; one that joined the running load
  // would wait for it.
  EXPECT_FALSE(test::awaitTask(page->bell().pressNow())) << "ignored while the first runs";
  page->pressNotice();
  EXPECT_EQ(notices.refreshes, 1);

  notices.gate->open();
  ASSERT_TRUE(runUntil([&] { return first->done; }));
  // The result is optional, so a task that ended without a value fails here as well.
  EXPECT_TRUE(first->value.value_or(false));
  EXPECT_FALSE(page->noticeBusy());
  // ASSERT, because the next line reads the first element.
  ASSERT_EQ(toasts.shown.size(), 1u);
  EXPECT_EQ(toasts.shown[0].text, QStringLiteral("No announcements"));
  page->tearDown();
}

TEST_F(HomePageModelTest, APageHiddenOrGoneWhileTheNoticesLoadShowsNothing) {
  auto page = makePage();
  auto first = startTask(page->bell().pressNow());
  // Hiding the page does not cancel the load: the task still finishes, but its toast is left out.
  page->setShown(false);
  notices.gate->open();
  ASSERT_TRUE(runUntil([&] { return first->done; }));
  EXPECT_TRUE(toasts.shown.empty());

  page->setShown(true);
  // The first gate is already open and would let the second load straight through, so that load
  // needs a new, closed one.
  notices.gate = std::make_shared<Gate>();
  auto second = startTask(page->bell().pressNow());
  page->tearDown();
  // The page is destroyed while its press is suspended. What runs after the gate opens must
  // therefore not touch the page, yet the task must still finish.
  page.reset();
  notices.gate->open();
  ASSERT_TRUE(runUntil([&] { return second->done; }));
  EXPECT_TRUE(toasts.shown.empty()) << "nothing for a page that is gone";
}

TEST_F(HomePageModelTest, TeardownLeavesNoListenerBehind) {
  test::ScreenTeardownCheck check(clock);
  check.watch(container.holder(holders::runTimeProvider));
  check.watch(container.holder(holders::trafficsProvider));
  check.watch(container.holder(holders::isMobileViewProvider));
  check.watch(container.holder(panel_api::connectingIndicatorHolder));
  check.watch(container.holder(holders::patchClashConfigProvider));
  auto page = makePage();
  // A single subscription serves node name, line, line tile and bell.
  EXPECT_EQ(sources.watching(), 1u);
  page->tearDown();
  // The page is still alive here, so it is tearDown and not the destructor that must have removed
  // the listeners.
  check.expectLeftNothing(*page);
  EXPECT_EQ(sources.watching(), 0u);
}

}  // namespace
}  // namespace vusk::screens::home
