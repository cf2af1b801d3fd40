// The screen-state base: set-at-set-up fields, the teardown order and what it releases, the
// identity-checked delay-test registration and the back block between frames.

#include "ui_kit/screen_state/screen_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/delay_tests.h"
#include "models/app_state.h"
#include "state/app_holders.h"
#include "support/screen_teardown.h"
#include "ui_kit/controls/page_scaffold.h"

namespace vusk::ui {
namespace {

using namespace std::chrono_literals;
using Steps = std::vector<std::string>;

// A state that uses every kind of field and writes down each release.
class RecordingState final : public ScreenState {
 public:
  // Both arguments are kept by reference, so the step list and the service have to outlive the
  // state and whatever it releases late. The tests declare the list before the state for that
  // reason.
  RecordingState(Steps& steps, AutoLatencyService& latency) : steps_(steps), latency_(latency) {}
  SetAtSetUp<int> pageId{"pageId"};
  int timerFired = 0;
  int holderChanges = 0;

 protected:
  void onSetUp() override {
    // The only assignment of this field: a second one throws, so a set-up body that ran twice
    // would fail here. stopOutsideWork reads the 7 back, which shows that the field still holds
    // its value during teardown.
    pageId.set(7);
    keepAppWide([this] { steps_.push_back("app-wide observer"); });
    keepAppWide(container()
                    .holder(holders::appStateHolder)
                    .listen([this](const AppState&, const AppState&) { ++holderChanges; }));
    registerDelayTestPage(latency_, [] {});
    startTimer(1000ms, [this] { ++timerFired; });
    keepSubscription(state::Subscription([this] { steps_.push_back("subscription"); }));
    own(std::make_unique<Owned>(steps_));
  }
  void stopOutsideWork() override {
    steps_.push_back(std::string("outside work, page ") + std::to_string(pageId.get()));
    // Compares with this state's own address, so a different page in the slot would also be
    // written down as "unregistered". In the teardown test it shows that the registration has gone
    // before this hook runs.
    steps_.push_back(latency_.registeredPage() == this ? "still registered" : "unregistered");
  }
  void baseTearDown() override { steps_.push_back("base"); }

 private:
  // Writes its step from the destructor, which puts the moment the state lets go of its owned
  // object into the same sequence as the hooks.
  struct Owned {
    explicit Owned(Steps& s) : steps(s) {}
    ~Owned() { steps.push_back("own controller"); }
    Steps& steps;
  };
  Steps& steps_;
  AutoLatencyService& latency_;
};

// A context only points at the fixture's clock, container and frames. States are locals of a test
// body, so they are gone before these members are. The clock is declared ahead of the latency
// service because the service is constructed from it.
class ScreenStateTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  state::Container container;
  test::ManualAfterFrame frames;
  AutoLatencyService latency{clock, ControllerSource{}};
  ScreenContext context() { return ScreenContext{&container, &clock, &frames}; }
};

TEST(SetAtSetUp, FailsNamingTheFieldWhenReadEarlyOrSetTwice) {
  SetAtSetUp<int> slot("selectedTab");
  EXPECT_FALSE(slot.assigned());
  try {
    slot.get();
    // Reached only if the read returns normally; without it a missing throw would pass unnoticed.
    FAIL() << "read before set-up";
  } catch (const ScreenStateFault& e) {
    EXPECT_STREQ(e.what(), "selectedTab is read before set-up");
  }
  slot.set(2);
  EXPECT_EQ(slot.get(), 2);
  try {
    slot.set(3);
    FAIL() << "set twice";
  } catch (const ScreenStateFault& e) {
    EXPECT_STREQ(e.what(), "selectedTab is set twice");
  }
  EXPECT_EQ(slot.get(), 2) << "the first value stays";
}

TEST_F(ScreenStateTest, CreationStartsNothingAndTeardownReleasesInOrder) {
  Steps steps;
  test::ScreenTeardownCheck check(clock);
  check.watch(container.holder(holders::appStateHolder), "the runtime state");
  check.watchDelayTests(latency);
  RecordingState state(steps, latency);
  EXPECT_EQ(state.phase(), ScreenState::Phase::created);
  EXPECT_TRUE(state.residue().empty());
  EXPECT_EQ(clock.pendingTimers(), 0u);
  EXPECT_THROW(state.pageId.get(), ScreenStateFault);

  state.setUp(context());
  // onSetUp calls keepAppWide twice, yet three entries are held: another of its registrations
  // counts as app-wide too.
  EXPECT_EQ(state.residue().appWide, 3u);
  EXPECT_EQ(state.residue().timers, 1u);
  EXPECT_EQ(latency.registeredPage(), &state);
  setAppStateField(container, &AppState::checkIpNum, std::int64_t{3});
  // Exactly one: had listening also reported the value already held at set-up, this would be 2.
  EXPECT_EQ(state.holderChanges, 1);

  state.tearDown();
  // The timer and the holder listener write no step, so this list can't show their release; the
  // checks after it do.
  EXPECT_EQ(steps, (Steps{"app-wide observer", "subscription", "outside work, page 7",
                          "unregistered", "own controller", "base"}));
  check.expectLeftNothing(state);
  // Two seconds go past the 1000 ms timer, so one left pending would fire here. The 4 below
  // differs from the 3 set earlier, so a listener left behind would raise the count to 2.
  clock.advance(2s);
  setAppStateField(container, &AppState::checkIpNum, std::int64_t{4});
  EXPECT_EQ(state.timerFired, 0) << "no timer reaches the torn-down state";
  EXPECT_EQ(state.holderChanges, 1) << "no holder change reaches it";
}

TEST_F(ScreenStateTest, SetUpAndTeardownRunOnceEachInTheirOrder) {
  Steps steps;
  RecordingState state(steps, latency);
  EXPECT_THROW(state.tearDown(), ScreenStateFault) << "teardown before set-up";
  // The refused context must not get as far as onSetUp: pageId would then be assigned already, and
  // the valid set-up that follows would throw.
  EXPECT_THROW(state.setUp(ScreenContext{&container, nullptr, &frames}), ScreenStateFault);
  state.setUp(context());
  EXPECT_THROW(state.setUp(context()), ScreenStateFault);
  state.tearDown();
  EXPECT_THROW(state.tearDown(), ScreenStateFault);
}

TEST_F(ScreenStateTest, AFiredTimerIsForgottenAndAfterFrameWorkSkipsADeadState) {
  Steps steps;
  RecordingState state(steps, latency);
  state.setUp(context());
  clock.advance(1s);
  EXPECT_EQ(state.timerFired, 1);
  // The entry goes when the timer fires, not at teardown, which has yet to run.
  EXPECT_EQ(state.residue().timers, 0u);
  state.tearDown();
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// The service holds one page, and the later registration replaces the earlier. Teardown may clear
// the slot only while it still holds the page being torn down; clearing it regardless would leave
// the newer page unregistered.
TEST_F(ScreenStateTest, AnOlderPagesTeardownKeepsTheNewerDelayTestRegistration) {
  Steps steps;
  RecordingState older(steps, latency);
  RecordingState newer(steps, latency);
  older.setUp(context());
  newer.setUp(context());
  EXPECT_EQ(latency.registeredPage(), &newer);
  older.tearDown();
  EXPECT_EQ(latency.registeredPage(), &newer);
  newer.tearDown();
  EXPECT_EQ(latency.registeredPage(), nullptr);
}

TEST_F(ScreenStateTest, TheBackBlockIsOnFromTheFirstFrameAfterSetUpToTheFirstAfterTeardown) {
  // Starts with one package, so that the empty list after the first frame proves it was cleared.
  setAppStateField(container, &AppState::packages, std::vector<Json>{Json{{"name", "x"}}});
  auto state = std::make_unique<BackBlockState>();
  test::ScreenTeardownCheck check(clock);
  state->setUp(context());
  EXPECT_FALSE(container.read(holders::backBlockProvider)) << "never during a build";
  // A change made before the first frame survives the flag's write.
  setAppStateField(container, &AppState::checkIpNum, std::int64_t{5});
  frames.frameEnded();
  EXPECT_TRUE(container.read(holders::backBlockProvider));
  EXPECT_EQ(container.read(holders::checkIpNumProvider), 5);
  EXPECT_TRUE(container.read(holders::packagesProvider).empty());
  EXPECT_TRUE(globalAppState().appState.backBlock) << "mirrored into the app-wide copy";

  state->tearDown();
  check.expectLeftNothing(*state);
  // The state is destroyed while the lowering of the flag still waits for a frame, so that waiting
  // work must not depend on the state being alive.
  state.reset();
  EXPECT_TRUE(container.read(holders::backBlockProvider)) << "until the next frame";
  frames.frameEnded();
  EXPECT_FALSE(container.read(holders::backBlockProvider));
  EXPECT_FALSE(globalAppState().appState.backBlock);
  EXPECT_TRUE(container.read(holders::packagesProvider).empty());
}

TEST_F(ScreenStateTest, ABackBlockViewGoneBeforeItsFirstFrameLeavesTheFlagOff) {
  BackBlockState state;
  state.setUp(context());
  // No frame has ended since set-up, so raising the flag is still pending here. The frame that
  // follows must not leave it on.
  state.tearDown();
  frames.frameEnded();
  EXPECT_FALSE(container.read(holders::backBlockProvider));
}

// A page's frame holds back navigation while its bar searches or selects, from the frame after
// the mode came on to the frame after it went; the page going away mid-search lets it go too.
TEST_F(ScreenStateTest, APageHoldsBackNavigationWhileItSearchesOrSelects) {
  // Pages pick this context up without being handed it. It points into the fixture, so the test
  // replaces it with nullopt before it ends.
  setBackBlockContext(context());
  // Ends a frame before reading, so each call sees the flag after pending work has run. The direct
  // reads of the container further down show it before that frame.
  const auto held = [&] {
    frames.frameEnded();
    return container.read(holders::backBlockProvider);
  };
  {
    // Lives in an inner block so that it can be destroyed with its search still open.
    PageScaffoldState page(QStringLiteral("Logs"));
    EXPECT_FALSE(held()) << "a searchable page that does not search";
    page.updatePageScaffoldHeader([](const std::optional<AppBarSearchState>&) {
      return std::optional<AppBarSearchState>(AppBarSearchState{});
    });
    EXPECT_FALSE(held());
    page.openSearch();
    EXPECT_FALSE(container.read(holders::backBlockProvider)) << "never before the frame";
    EXPECT_TRUE(held());
    page.setSearchText(QStringLiteral("core"));
    EXPECT_TRUE(held()) << "typing keeps it";
    page.leaveSearch();
    EXPECT_TRUE(container.read(holders::backBlockProvider)) << "until the next frame";
    EXPECT_FALSE(held());

    int exits = 0;
    page.setSelectionState(AppBarEditState{2, true, [&] { ++exits; }});
    // The search was left above, so the selection alone holds the flag here.
    EXPECT_TRUE(held());
    page.setSelectionState(AppBarEditState{0, false, {}});
    EXPECT_FALSE(held());

    page.openSearch();
    EXPECT_TRUE(held());
  }
  EXPECT_FALSE(held()) << "the page went while it searched";

  // Without a context (no window yet) nothing is raised.
  setBackBlockContext(std::nullopt);
  PageScaffoldState page(QStringLiteral("Logs"));
  page.updatePageScaffoldHeader([](const std::optional<AppBarSearchState>&) {
    return std::optional<AppBarSearchState>(AppBarSearchState{});
  });
  page.openSearch();
  // The flag was already down before this page existed, so false means that opening the search did
  // not raise it.
  EXPECT_FALSE(held());
}

}  // namespace
}  // namespace vusk::ui
