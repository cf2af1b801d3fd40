// The connect button's tasks: the start and the stop over the app controller on the stand-in
// core (a failed start still clears its flags), and the plan guard's re-check with the stand-in
// panel in both flavours (still blocked: the block dialog and no start; cleared: the start path).

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "account_session_fixture.h"
#include "core/check_ip_service.h"
#include "panel_api/account/plan_guard_wiring.h"
#include "panel_api/screen_actions/home_connect.h"
#include "panel_api/screen_actions/screen_tasks.h"
#include "real_core_rig.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;

struct CountingStartPath final : HomeStartPath {
  int starts = 0;
  void startFromPage() override { ++starts; }
};

struct RecordingIndicator final : RunningIndicatorSwitch {
  std::vector<bool> told;
  void setRunningIndicator(bool running) override { told.push_back(running); }
};

// --- start and stop on the stand-in core ---

class HomeConnectCoreTest : public test::RealCoreRig {
 protected:
  void SetUp() override {
    startRig();
    status = std::make_unique<AppControllerStatus>(*controller);
    guard = std::make_unique<SubscriptionGuardService>(systemClock(), fakes.importer);
    page = std::make_unique<HomeConnectState>(
        HomeConnectState::Parts{container, *status, *guard, startPath, &indicator});
  }
  void TearDown() override {
    page.reset();
    guard.reset();
    status.reset();
    stopRig();
  }

  // What the press handler does before it schedules the start task.
  void pressStart() {
    page->setStarting(true);
    page->setRunning(true);
    container.holder(connectingIndicatorHolder).set(true);
  }
  bool connecting() { return container.read(connectingIndicatorHolder); }

  CountingStartPath startPath;
  RecordingIndicator indicator;
  std::unique_ptr<AppControllerStatus> status;
  std::unique_ptr<SubscriptionGuardService> guard;
  std::unique_ptr<HomeConnectState> page;
};

TEST_F(HomeConnectCoreTest, AFailedStartClearsTheStartingFlagAndTheConnectingIndicator) {
  fakes.builder.build = [](ClashConfig) -> QCoro::Task<SetupParams> {
    throw std::runtime_error("configuration unreadable");
    co_return SetupParams{};
  };
  useProfile("1700000000001");
  pressStart();
  ASSERT_TRUE(connecting());
  try {
    test::awaitTask(page->startTask(), 40s);
    FAIL() << "the start's failure is passed on";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "configuration unreadable");
  }
  EXPECT_FALSE(page->starting());
  EXPECT_FALSE(connecting());
  EXPECT_FALSE(session->connected());
  EXPECT_FALSE(page->running()) << "a failed start shows the run time's state, not connected";
  EXPECT_EQ(indicator.told, std::vector<bool>{false});
}

// A disconnect that fails with the session still up: the refresh after it shows it running.
struct FailingStop final : ConnectionStatusControl {
  QCoro::Task<void> updateStatus(bool connect) override {
    if (!connect) throw std::runtime_error("disconnect refused");
    co_return;
  }
};

TEST_F(HomeConnectCoreTest, AFailedStopStillRefreshesTheRunningFlag) {
  FailingStop failing;
  HomeConnectState card(HomeConnectState::Parts{container, failing, *guard, startPath, &indicator});
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(1200));
  // The press's stop path cleared the running flag before it scheduled the stop.
  card.setRunning(false);
  card.setStopping(true);
  EXPECT_THROW(test::awaitTask(card.stopTask(), 5s), std::runtime_error);
  EXPECT_FALSE(card.stopping());
  EXPECT_TRUE(card.running()) << "the session is still up, so the look returns to connected";
  EXPECT_EQ(indicator.told, std::vector<bool>{true});
}

TEST_F(HomeConnectCoreTest, AStartThatRunsThenAStopFollowTheRunTime) {
  useStandInBuilder();
  useProfile("1700000000002");
  guard->startSubscriptionGuard();
  pressStart();
  test::awaitTask(page->startTask(), 40s);
  ASSERT_TRUE(session->connected()) << toasts.firstText();
  EXPECT_FALSE(page->starting());
  EXPECT_FALSE(connecting());

  // The run time as the session's tick writes it; the refresh takes it.
  test::awaitTask(controller->tickRunTime());
  page->setRunning(false);
  page->refreshRunningState();
  EXPECT_TRUE(page->running());
  EXPECT_EQ(indicator.told, std::vector<bool>{true});
  EXPECT_TRUE(guard->running());

  page->setStopping(true);
  test::awaitTask(page->stopTask(), 40s);
  EXPECT_FALSE(page->stopping());
  EXPECT_FALSE(session->connected());
  EXPECT_FALSE(page->running());
  EXPECT_EQ(indicator.told, (std::vector<bool>{true, false}));
  EXPECT_FALSE(guard->running()) << "a page that sees the session end stops the plan guard";

  // A page no longer shown does not follow the run time.
  page->setMounted(false);
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(5));
  page->refreshRunningState();
  EXPECT_FALSE(page->running());
}

// --- the guard re-check with the stand-in panel ---

struct HomeNoImports final : SubscriptionImporter {
  QCoro::Task<bool> importSubscription(QString, bool) override { co_return false; }
};

// Nothing reaches the connection while the re-check runs.
struct UntouchedStatus final : ConnectionStatusControl {
  int calls = 0;
  QCoro::Task<void> updateStatus(bool) override {
    ++calls;
    co_return;
  }
};

struct StillReachable final : NetworkReachability {
  QCoro::Task<bool> isNetworkReachable() override { co_return true; }
};

class HomeGuardRecheckTest : public AccountSessionTest {
 protected:
  void SetUp() override {
    AccountSessionTest::SetUp();
    test::awaitTask(refresh->refreshAccountData({.silent = true, .reimportProfile = false}));
    settle();
    GuardHooks hooks;
    hooks.showBlockedDialog = [this](SubscriptionStatusType s) {
      dialogs.push_back(s);
      return true;
    };
    hooks.refreshViaPool = []() -> QCoro::Task<void> { co_return; };
    guard = std::make_unique<SubscriptionGuardService>(clock, importer, hooks);
    CheckIpDeps deps;
    deps.clock = &clock;
    deps.container = container.get();
    deps.network = &network;
    deps.debouncer = &debouncer;
    deps.sources = std::vector<ExitIpService>{};
    checkIp = std::make_unique<CheckIpService>(std::move(deps));
    attachGuard(*guard, *container, *refresh, *checkIp);
    page = std::make_unique<HomeConnectState>(
        HomeConnectState::Parts{*container, status, *guard, startPath, nullptr});
  }
  void TearDown() override {
    page.reset();
    checkIp.reset();
    guard.reset();
    AccountSessionTest::TearDown();
  }

  // The press whose local verdict blocks: the re-check is scheduled.
  void pressBlocked() {
    page->setChecking(true);
    container->holder(connectingIndicatorHolder).set(true);
  }
  // Runs the re-check; the account refresh it waits for goes to the panel in real time.
  void recheck() {
    auto run = startTask(page->guardRecheckTask());
    ASSERT_TRUE(waitFor([&] { return run->done; }, 10000));
    ASSERT_FALSE(run->error);
    settleNow();
  }

  Debouncer debouncer{clock};
  StillReachable network;
  HomeNoImports importer;
  UntouchedStatus status;
  CountingStartPath startPath;
  std::vector<SubscriptionStatusType> dialogs;
  std::unique_ptr<SubscriptionGuardService> guard;
  std::unique_ptr<CheckIpService> checkIp;
  std::unique_ptr<HomeConnectState> page;
};

TEST_P(HomeGuardRecheckTest, AReCheckThatStillBlocksShowsTheBlockDialog) {
  panel.setBanned(kAccountEmail, true);
  test::awaitTask(refresh->refreshAccountData({.silent = true, .reimportProfile = false}));
  settle();
  ASSERT_TRUE(guard->guardQuickCheck()) << "the local verdict blocks";
  const std::size_t asked = requests("/user/info");

  pressBlocked();
  recheck();
  EXPECT_GT(requests("/user/info"), asked) << "the panel was asked once more";
  EXPECT_EQ(dialogs, std::vector<SubscriptionStatusType>{SubscriptionStatusType::banned});
  EXPECT_EQ(startPath.starts, 0);
  EXPECT_EQ(status.calls, 0);
  EXPECT_FALSE(page->checking());
  EXPECT_FALSE(container->read(connectingIndicatorHolder));
}

TEST_P(HomeGuardRecheckTest, AReCheckThatClearsRunsTheStartPath) {
  panel.setBanned(kAccountEmail, true);
  test::awaitTask(refresh->refreshAccountData({.silent = true, .reimportProfile = false}));
  settle();
  ASSERT_TRUE(guard->guardQuickCheck());
  panel.setBanned(kAccountEmail, false);  // lifted on the panel since the data were loaded

  // The start path sets the starting flag as the home screen's does.
  struct StartingPath final : HomeStartPath {
    HomeConnectState* page = nullptr;
    int starts = 0;
    void startFromPage() override {
      ++starts;
      page->setStarting(true);
    }
  };
  StartingPath path;
  HomeConnectState card(HomeConnectState::Parts{*container, status, *guard, path, nullptr});
  card.setChecking(true);
  container->holder(connectingIndicatorHolder).set(true);
  path.page = &card;
  auto run = startTask(card.guardRecheckTask());
  ASSERT_TRUE(waitFor([&] { return run->done; }, 10000));
  ASSERT_FALSE(run->error);
  EXPECT_EQ(path.starts, 1);
  EXPECT_TRUE(dialogs.empty());
  EXPECT_FALSE(card.checking());
  EXPECT_TRUE(container->read(connectingIndicatorHolder)) << "a start is now in progress";
}

TEST_P(HomeGuardRecheckTest, APageClosedDuringTheReCheckOnlyCleansItsFlags) {
  panel.setBanned(kAccountEmail, true);
  test::awaitTask(refresh->refreshAccountData({.silent = true, .reimportProfile = false}));
  settle();
  pressBlocked();
  auto run = startTask(page->guardRecheckTask());
  page->setMounted(false);
  ASSERT_TRUE(waitFor([&] { return run->done; }, 10000));
  EXPECT_TRUE(dialogs.empty());
  EXPECT_EQ(startPath.starts, 0);
  EXPECT_FALSE(page->checking());
  EXPECT_FALSE(container->read(connectingIndicatorHolder));
}

INSTANTIATE_TEST_SUITE_P(Flavours, HomeGuardRecheckTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::panel_api
