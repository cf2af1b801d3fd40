// The app-state watcher's reactions on the virtual clock: traffic reaches the tray's speed line
// only while a session runs, the check-IP trigger folds a burst into one run 1.2 s after its
// last change and an unchanged value schedules nothing, and a layout change empties the
// pages' measured heights after the next frame.

#include <gtest/gtest.h>

#include <deque>

#include "foundation/task_registry.h"
#include "shell/listeners/app_state_reactions.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "support/await.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;

struct Reachable final : NetworkReachability {
  QCoro::Task<bool> isNetworkReachable() override { co_return true; }
};

// Wires real reactions and a real check-IP service to one container and a virtual clock. The two
// hooks only record: what the tray would show goes to shown, and work meant for the next frame
// waits in frames until a test runs it.
class AppStateReactionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This state is process-wide, so without a reset here and in TearDown one test's layout caches
    // would reach the next.
    globalAppState() = GlobalAppState{};
    CheckIpDeps deps;
    deps.clock = &clock;
    deps.container = &container;
    deps.network = &network;
    deps.debouncer = &debouncer;
    // With no source to ask, a check can start but finds no address, so the tests count starts and
    // not results.
    deps.sources = std::vector<ExitIpService>{};
    checkIp = std::make_unique<CheckIpService>(std::move(deps));
    AppStateReactions::Hooks hooks;
    hooks.showTraffic = [this](const std::optional<TrafficSample>& s) { shown.push_back(s); };
    hooks.afterNextFrame = [this](std::function<void()> fn) { frames.push_back(std::move(fn)); };
    reactions = std::make_unique<AppStateReactions>(container, *checkIp, std::move(hooks));
  }
  void TearDown() override {
    // The reactions were built over *checkIp, so they go first.
    reactions.reset();
    checkIp.reset();
    globalAppState() = GlobalAppState{};
  }
  void addTraffic(std::int64_t time) {
    TrafficSample s;
    s.time = time;
    setAppStateField(container, &AppState::traffics,
                     container.read(holders::trafficsProvider).added(s));
  }
  void setWidth(double width) {
    ViewSize size = container.read(holders::viewSizeProvider);
    size.width = width;
    setAppStateField(container, &AppState::viewSize, size);
  }

  // Declared before the debouncer, which is built from it and must be destroyed before it.
  VirtualClock clock{QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC)};
  Debouncer debouncer{clock};
  Reachable network;
  state::Container container;
  std::unique_ptr<CheckIpService> checkIp;
  std::unique_ptr<AppStateReactions> reactions;
  std::vector<std::optional<TrafficSample>> shown;
  std::deque<std::function<void()>> frames;
};

TEST_F(AppStateReactionsTest, TrafficReachesTheTrayOnlyWhileASessionRuns) {
  addTraffic(5);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0]) << "no session: no speed";
  // Starting the session shows nothing by itself: the count reaches 2 only with the next sample.
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(1000));
  addTraffic(7);
  ASSERT_EQ(shown.size(), 2u);
  ASSERT_TRUE(shown[1]);
  EXPECT_EQ(shown[1]->time, 7) << "the newest sample";
}

TEST_F(AppStateReactionsTest, ABurstOfCheckIpRequestsRunsOneCheck) {
  setAppStateField(container, &AppState::isInit, true);
  auto setNum = [&](std::int64_t n) { setAppStateField(container, &AppState::checkIpNum, n); };
  setNum(container.read(holders::checkIpNumProvider));  // unchanged
  clock.advance(2s);
  EXPECT_EQ(checkIp->lookupsStarted(), 0);
  // The changes fall at 0, 400 and 800 ms and the loop ends at 1200 ms. A delay counted from the
  // first change would already have fired by then; counted from the last, it is due at 2000 ms, so
  // 1999 ms must still show no lookup.
  for (int i = 0; i < 3; ++i) {
    setNum(container.read(holders::checkIpNumProvider) + 1);
    clock.advance(400ms);
  }
  // The last change was 400 ms ago.
  clock.advance(799ms);
  EXPECT_EQ(checkIp->lookupsStarted(), 0);
  clock.advance(1ms);
  EXPECT_EQ(checkIp->lookupsStarted(), 1);
  // Lets the started check finish before TearDown destroys its service, polling every 50 ms of
  // virtual time.
  test::awaitTask(
      [](CheckIpService& s, VirtualClock& c) -> QCoro::Task<void> {
        while (s.state().isTesting) co_await c.sleep(Millis(50));
      }(*checkIp, clock),
      clock, 30s);
}

TEST_F(AppStateReactionsTest, ALayoutChangeEmptiesTheMeasuredHeightsAfterTheNextFrame) {
  globalAppState().layoutCaches[ListCacheKey::rules].put("r1", 24.0);
  container.read(holders::layoutChangeProvider);
  setWidth(container.read(holders::viewWidthProvider));
  EXPECT_TRUE(frames.empty()) << "an unchanged value does nothing";
  setWidth(1280.0);
  // The change has only queued the clearing, so the seeded entry is still there until the held
  // frame callback runs.
  EXPECT_EQ(globalAppState().layoutCaches.size(), 1u);
  ASSERT_EQ(frames.size(), 1u);
  frames.front()();
  EXPECT_TRUE(globalAppState().layoutCaches.empty());
}

}  // namespace
}  // namespace vusk::shell
