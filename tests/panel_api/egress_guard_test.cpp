// The plan guard joined to the check-IP run (attachGuard) over the signed-in account on the
// stand-in panel in both flavours and stand-in geo-IP sources on loopback, all on the virtual
// clock: a connected session whose egress probe finds no address asks the panel (60 s apart at
// most), disconnects a suspended account with the block dialog, and a "no plan" re-check that
// brings the same record keeps the connection.

#include <gtest/gtest.h>

#include <vector>

#include "account_session_fixture.h"
#include "core/check_ip_service.h"
#include "panel_api/account/plan_guard_wiring.h"
#include "support/log_capture.h"
#include "testbed/geoip/geoip_server.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;
using testbed::GeoIpServer;

constexpr RefreshFlags kMetadataOnly{.silent = true, .reimportProfile = false};

struct CountingReachability final : NetworkReachability {
  int calls = 0;
  QCoro::Task<bool> isNetworkReachable() override {
    ++calls;
    co_return true;
  }
};

struct NoImports final : SubscriptionImporter {
  QCoro::Task<bool> importSubscription(QString, bool) override { co_return false; }
};

class EgressGuardTest : public AccountSessionTest {
 protected:
  void SetUp() override {
    AccountSessionTest::SetUp();
    geo.setFault(GeoIpServer::kRoute, Fault::json(503, "rate limited"));
    geo.addHttp("a", "127.0.0.1");
    geo.addHttp("b", "127.0.0.1");
  }
  void TearDown() override {
    checkIp.reset();
    guard.reset();
    geo.stop();
    AccountSessionTest::TearDown();
  }

  // A connected session with the account's records loaded and the guard running over them.
  void connect() {
    test::awaitTask(refresh->refreshAccountData(kMetadataOnly));
    settle();
    ASSERT_TRUE(account().subscription);
    GuardHooks hooks;
    hooks.isConnected = [this] { return connected; };
    hooks.disconnect = [this]() -> QCoro::Task<void> {
      ++disconnects;
      connected = false;
      setAppStateField(*container, &AppState::runTime, std::optional<std::int64_t>());
      co_return;
    };
    hooks.showBlockedDialog = [this](SubscriptionStatusType status) {
      dialogs.push_back(status);
      return true;
    };
    hooks.refreshViaPool = []() -> QCoro::Task<void> { co_return; };
    guard = std::make_unique<SubscriptionGuardService>(clock, importer, hooks);
    CheckIpDeps deps;
    deps.clock = &clock;
    deps.container = container.get();
    deps.network = &network;
    deps.debouncer = &debouncer;
    deps.sources = std::vector<ExitIpService>{
        {QString::fromStdString(geo.routeUrl("a")), parseGeoIpCountryCode},
        {QString::fromStdString(geo.routeUrl("b")), parseGeoIpCountryCode}};
    checkIp = std::make_unique<CheckIpService>(std::move(deps));
    attachGuard(*guard, *container, *refresh, *checkIp);
    setAppStateField(*container, &AppState::isInit, true);
    setAppStateField(*container, &AppState::runTime, std::optional<std::int64_t>(1000));
    connected = true;
    guard->startSubscriptionGuard();
  }
  // Waits in real time until the run's lookup and the guard's check (if any) have ended.
  void settleCheck() {
    ASSERT_TRUE(waitFor([this] {
      return !container->read(networkDetectionStateProvider).isTesting &&
             !guard->probeCheckRunning();
    }));
    settleNow();
  }
  std::size_t panelChecks() { return requests("/user/getSubscribe") - checksBefore; }

  GeoIpServer geo;
  Debouncer debouncer{clock};
  CountingReachability network;
  NoImports importer;
  bool connected = false;
  int disconnects = 0;
  std::vector<SubscriptionStatusType> dialogs;
  std::unique_ptr<SubscriptionGuardService> guard;
  std::unique_ptr<CheckIpService> checkIp;
  std::size_t checksBefore = 0;
};

TEST_P(EgressGuardTest, ConnectedWithEveryGeoSourceFailingThePanelIsAskedAtMostOnceAMinute) {
  connect();
  checksBefore = requests("/user/getSubscribe");
  test::LogCapture logs;
  test::awaitTask(checkIp->runCheckIp());
  settleCheck();
  EXPECT_EQ(panelChecks(), 1u);
  EXPECT_EQ(logs.count(QStringLiteral("出口探测失败 → 强制拉面板核实是否欠费/到期")), 1);

  // The first follow-up, 20 s later: no second panel check within 60 s.
  clock.advance(20s);
  EXPECT_EQ(checkIp->lookupsStarted(), 2);
  settleCheck();
  EXPECT_EQ(network.calls, 2);
  EXPECT_EQ(panelChecks(), 1u);

  // The second, 60 s after that (80 s after the first check): asked again.
  clock.advance(60s);
  EXPECT_EQ(checkIp->lookupsStarted(), 3);
  settleCheck();
  EXPECT_EQ(panelChecks(), 2u);

  // Then no more follow-ups.
  guard->stopSubscriptionGuard();  // its own 5-minute refresh would ask the panel too
  clock.advance(10min);
  EXPECT_EQ(checkIp->lookupsStarted(), 3);
  EXPECT_EQ(geo.log().count(GeoIpServer::kRoute), 6u) << "two sources a run";
  EXPECT_EQ(disconnects, 0) << "a valid plan is never disconnected";
  EXPECT_TRUE(dialogs.empty());
}

TEST_P(EgressGuardTest, ASuspendedAccountIsDisconnectedWithTheBlockDialog) {
  connect();
  panel.setBanned(kAccountEmail, true);
  test::awaitTask(checkIp->runCheckIp());
  settleCheck();
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(dialogs, std::vector<SubscriptionStatusType>{SubscriptionStatusType::banned});
  EXPECT_FALSE(guard->running());
  ASSERT_TRUE(account().user);
  EXPECT_TRUE(account().user->banned);
}

TEST_P(EgressGuardTest, ANoPlanRecheckThatBringsTheSameRecordKeepsTheConnection) {
  // An account without a plan, signed in instead of the fixture's.
  panel.addUser({.email = "noplan@example.com", .password = "secret-pass", .planId = 0});
  test::awaitTask(
      sdk.tokenManager()->saveToken(QString::fromStdString(panel.issueAuth("noplan@example.com"))));
  connect();
  ASSERT_EQ(account().subscription->planId, 0);
  ASSERT_EQ(guard->subscriptionStatus(), SubscriptionStatusType::noSubscription);
  const std::size_t before = requests("/user/getSubscribe");
  test::LogCapture logs;
  test::awaitTask(guard->confirmNoPlanAndDisconnect());
  settle();
  EXPECT_EQ(requests("/user/getSubscribe"), before + 1);
  EXPECT_EQ(logs.count(QStringLiteral("\"无套餐\"核实没拿到新数据,不断开")), 1)
      << logs.joined().toStdString();
  EXPECT_EQ(disconnects, 0);
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(guard->running());
}

INSTANTIATE_TEST_SUITE_P(Flavours, EgressGuardTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::panel_api
