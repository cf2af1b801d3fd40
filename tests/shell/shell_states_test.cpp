// The shell's smaller states on the virtual clock: a page shown again refreshes only when its
// wrapper is 20 s old, once, after the next frame and while mounted; a launch-at-login burst
// syncs once with its last value 600 ms later; detaching releases the panel services and
// nothing else does.

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "shell/listeners/shell_states.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "support/await.h"
#include "support/log_capture.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;

class RefreshOnVisibleTest : public ::testing::Test {
 protected:
  std::unique_ptr<RefreshOnVisibleState> make() {
    RefreshOnVisibleState::Hooks h;
    h.afterNextFrame = [this](std::function<void()> fn) { frames.push_back(std::move(fn)); };
    h.isMounted = [this] { return mounted; };
    h.rebuild = [this] { ++rebuilds; };
    h.refresh = [this]() -> QCoro::Task<void> {
      ++refreshes;
      co_await clock.sleep(Millis(500));
      if (failRefresh) throw std::runtime_error("panel down");
    };
    return std::make_unique<RefreshOnVisibleState>(clock, std::move(h));
  }
  // Hidden under another route, then shown again.
  void hideAndShow(RefreshOnVisibleState& s) {
    s.dependenciesChanged(false);
    s.dependenciesChanged(true);
  }
  void drainFrames() {
    while (!frames.empty()) {
      auto fn = std::move(frames.front());
      frames.pop_front();
      fn();
    }
  }
  void finish(RefreshOnVisibleState& s) {
    clock.advance(1s);
    try {
      test::awaitTask(s.started().settled(), clock, 5s);
    } catch (const std::exception&) {
    }
  }

  VirtualClock clock{QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC)};
  std::deque<std::function<void()>> frames;
  bool mounted = true;
  bool failRefresh = false;
  int rebuilds = 0;
  int refreshes = 0;
};

TEST_F(RefreshOnVisibleTest, ShownAgainTenSecondsAfterCreationNoRefreshTwentyFiveOne) {
  auto s = make();
  clock.advance(10s);
  hideAndShow(*s);
  drainFrames();
  EXPECT_EQ(refreshes, 0);

  clock.advance(15s);  // 25 s after creation
  hideAndShow(*s);
  EXPECT_EQ(refreshes, 0) << "the refresh waits for the next frame";
  drainFrames();
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(s->refreshing());
  // Shown again while it runs: no second refresh.
  hideAndShow(*s);
  drainFrames();
  EXPECT_EQ(refreshes, 1);
  finish(*s);
  EXPECT_FALSE(s->refreshing());
  EXPECT_EQ(rebuilds, 2) << "one rebuild to set the flag, one to clear it";
}

TEST_F(RefreshOnVisibleTest, OnlyTheTurnFromHiddenToShownCountsAndAFailureClearsTheFlag) {
  auto s = make();
  clock.advance(30s);
  s->dependenciesChanged(true);  // already shown: no turn
  drainFrames();
  EXPECT_EQ(refreshes, 0);

  failRefresh = true;
  hideAndShow(*s);
  drainFrames();
  EXPECT_EQ(refreshes, 1);
  finish(*s);
  EXPECT_FALSE(s->refreshing()) << "cleared although the refresh failed";

  // Unmounted by the next frame: skipped.
  hideAndShow(*s);
  mounted = false;
  drainFrames();
  EXPECT_EQ(refreshes, 1);
}

TEST(WindowShellAutoLaunch, ABurstOfChangesSyncsOnceWithTheLastValueAfter600ms) {
  VirtualClock clock{QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC)};
  Debouncer debouncer{clock};
  state::Container container;
  std::vector<bool> syncs;
  WindowShellAutoLaunch shell(container, debouncer, [&](bool on) { syncs.push_back(on); });
  auto setAutoLaunch = [&](bool on) {
    AppSettingProps props = container.read(holders::appSettingProvider);
    props.autoLaunch = on;
    container.holder(holders::appSettingProvider).set(props);
  };
  setAutoLaunch(true);
  clock.advance(300ms);
  setAutoLaunch(false);
  clock.advance(300ms);
  setAutoLaunch(true);
  clock.advance(599ms);
  EXPECT_TRUE(syncs.empty());
  clock.advance(1ms);
  EXPECT_EQ(syncs, std::vector<bool>{true});
  // A write of the same value is no change.
  setAutoLaunch(true);
  clock.advance(1s);
  EXPECT_EQ(syncs.size(), 1u);
}

}  // namespace
}  // namespace vusk::shell
