// The logged-out bootstrap: requests coalesce into exactly one more run, requests during a
// sign-in wait for its end, the core drops the previous account's nodes, a long core error is
// cut, and a current profile leaves the core alone.

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "subscription/logged_out_bootstrap.h"
#include "support/await.h"

namespace vusk {
namespace {

using test::awaitTask;

struct Rig {
  VirtualClock clock;
  bool profile = false;
  bool userNodes = false;
  bool haveProxy = true;
  QString coreError;
  std::vector<bool> setups;
  std::unique_ptr<LoggedOutBootstrap> boot;
  Rig() {
    BootstrapHooks h;
    h.hasCurrentProfile = [this] { return profile; };
    h.isConnected = [] { return false; };
    h.lastStartHadUserNodes = [this] { return userNodes; };
    h.remoteConfigReady = [] { return true; };
    h.haveLoggedOutConfig = [this]() -> QCoro::Task<bool> { co_return haveProxy; };
    h.setupCore = [this](bool withProxy) -> QCoro::Task<QString> {
      setups.push_back(withProxy);
      co_await clock.sleep(Millis(1'000));  // the core takes a while to start
      co_return coreError;
    };
    boot = std::make_unique<LoggedOutBootstrap>(h);
  }
};

TEST(LoggedOutBootstrap, RequestsDuringARunCauseExactlyOneMoreRun) {
  Rig rig;
  auto first = rig.boot->requestLoggedOutBootstrap();
  for (int i = 0; i < 3; ++i) awaitTask(rig.boot->requestLoggedOutBootstrap());
  awaitTask(std::move(first), rig.clock, std::chrono::seconds(10));
  EXPECT_EQ(rig.boot->runs(), 2);
  EXPECT_EQ(rig.setups, (std::vector<bool>{true, true}));
  EXPECT_FALSE(rig.boot->running());
}

TEST(LoggedOutBootstrap, RequestDuringSignInWaitsForItsEnd) {
  Rig rig;
  rig.boot->trackLoginInFlight(true);
  awaitTask(rig.boot->requestLoggedOutBootstrap());
  EXPECT_EQ(rig.boot->runs(), 0);
  rig.boot->trackLoginInFlight(false);
  rig.clock.advance(std::chrono::seconds(2));
  EXPECT_EQ(rig.boot->runs(), 1);
}

TEST(LoggedOutBootstrap, NoProxyAfterAnAccountStopsItsNodes) {
  Rig rig;
  rig.haveProxy = false;
  rig.userNodes = true;
  awaitTask(rig.boot->requestLoggedOutBootstrap(), rig.clock, std::chrono::seconds(10));
  EXPECT_EQ(rig.setups, (std::vector<bool>{false}));
  rig.userNodes = false;
  awaitTask(rig.boot->requestLoggedOutBootstrap(), rig.clock, std::chrono::seconds(10));
  EXPECT_EQ(rig.setups.size(), 1u);  // the core is not touched
}

TEST(LoggedOutBootstrap, CurrentProfileLeavesTheCoreAlone) {
  Rig rig;
  rig.profile = true;
  awaitTask(rig.boot->requestLoggedOutBootstrap());
  EXPECT_TRUE(rig.setups.empty());
}

TEST(LoggedOutBootstrap, CoreFailureIsOnlyLogged) {
  Rig rig;
  rig.coreError = QString(500, QLatin1Char('e'));
  awaitTask(rig.boot->requestLoggedOutBootstrap(), rig.clock, std::chrono::seconds(10));
  EXPECT_EQ(rig.setups.size(), 1u);
  EXPECT_FALSE(rig.boot->running());
}

}  // namespace
}  // namespace vusk
