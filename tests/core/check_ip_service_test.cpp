// The check-IP run against stand-in geo-IP sources on loopback (on 127.0.0.2, so that a running
// session sends them through the stand-in core's mixed port): the address through the core,
// the failed egress probe with its two follow-ups on the virtual clock, the disconnected and
// network-down cases, the newest run winning, the per-source rules of the lookup and the
// debounced trigger.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <memory>
#include <optional>
#include <vector>

#include "core/check_ip_service.h"
#include "foundation/task_registry.h"
#include "stand_in_fixture.h"
#include "state/app_holders.h"
#include "support/free_port.h"
#include "testbed/geoip/geoip_server.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;
using testbed::GeoIpServer;

// Counts the questions, so a test can tell a run that did not ask about the network from one that
// asked and was told it is up.
struct CountingReachability final : NetworkReachability {
  bool reachable = true;
  int calls = 0;
  QCoro::Task<bool> isNetworkReachable() override {
    ++calls;
    co_return reachable;
  }
};

// Sets up one source that answers and three that fail in different ways, with a virtual clock for
// the service's timers. The requests themselves travel over real sockets, so tests mix advancing
// the clock with waiting in real time.
class CheckIpServiceTest : public test::StandInFixture {
 protected:
  void SetUp() override {
    StandInFixture::SetUp();
    good.setAnswer("198.51.100.7", "NL");
    goodUrl = good.addHttp("geo", "127.0.0.2").baseUrl() + GeoIpServer::kRoute;
    failing.setFault(GeoIpServer::kRoute, Fault::json(500, "upstream down"));
    failingUrl = failing.addHttp("geo", "127.0.0.2").baseUrl() + GeoIpServer::kRoute;
    garbled.setFault(GeoIpServer::kRoute, Fault::text(200, "<html>captive portal</html>"));
    garbledUrl = garbled.addHttp("geo", "127.0.0.2").baseUrl() + GeoIpServer::kRoute;
    // A free port has no listener, so a connection to it is refused.
    closedUrl = "http://127.0.0.2:" + std::to_string(test::freePort()) + "/json";
    // The port and the run time are read at each call, so a test can connect, or change mixedPort,
    // after this set-up. Without a run time there is no mixed port to go through.
    RequestService::instance().setConnectedMixedPort([this]() -> std::optional<int> {
      if (!container.read(holders::runTimeProvider)) return std::nullopt;
      return mixedPort;
    });
    setAppStateField(container, &AppState::isInit, true);
  }
  void TearDown() override {
    // The service goes first, while the sources and the objects it points to still exist.
    service.reset();
    // RequestService outlives the fixture, and the callback captures this, so it must not stay
    // installed.
    RequestService::instance().setConnectedMixedPort({});
    good.stop();
    failing.stop();
    garbled.stop();
    StandInFixture::TearDown();
  }

  static ExitIpService source(const std::string& url) {
    return {QString::fromStdString(url), parseGeoIpCountryCode};
  }
  // One source answers with status 500, one refuses the connection and one sends status 200 with a
  // page that holds no address.
  std::vector<ExitIpService> everySourceFailing() const {
    return {source(failingUrl), source(closedUrl), source(garbledUrl)};
  }
  CheckIpService& make(std::vector<ExitIpService> sources) {
    CheckIpDeps deps;
    deps.clock = &clock;
    deps.container = &container;
    deps.network = &network;
    deps.debouncer = &debouncer;
    deps.sources = std::move(sources);
    // Replaces the service of an earlier call, so a reference returned before is no longer valid.
    service = std::make_unique<CheckIpService>(std::move(deps));
    service->setProbeFailureCallback([this] { ++probeFailures; });
    return *service;
  }
  // A run time that is set means connected; the tests need its presence, not the value 1000.
  void setConnected(bool on) {
    setAppStateField(container, &AppState::runTime,
                     on ? std::optional<std::int64_t>(1000) : std::nullopt);
  }
  NetworkDetectionState detection() { return container.read(networkDetectionStateProvider); }
  // Waits in real time for the lookups started so far to end (the state stops testing).
  void settleLookup() {
    // The virtual clock stands still here; the lookup ends when its sockets have answered.
    ASSERT_TRUE(test::spinUntil([this] { return !detection().isTesting; }));
    QCoreApplication::processEvents();
  }
  std::size_t failingRequests() { return failing.log().count(GeoIpServer::kRoute); }

  // Members are destroyed in reverse order. The service is declared last, so it goes before the
  // clock, the container and the debouncer it points to.
  VirtualClock clock;
  state::Container container;
  Debouncer debouncer{clock};
  CountingReachability network;
  GeoIpServer good, failing, garbled;
  std::string goodUrl, failingUrl, garbledUrl, closedUrl;
  int mixedPort = 0;
  int probeFailures = 0;
  std::unique_ptr<CheckIpService> service;
};

TEST_F(CheckIpServiceTest, WhileConnectedTheAddressComesThroughTheCoresMixedPort) {
  startCore(test::standInConfig());
  mixedPort = core_->mixedPort();
  ASSERT_GT(mixedPort, 0);
  setConnected(true);
  CheckIpService& s = make({source(goodUrl)});
  EXPECT_EQ(detection(), (NetworkDetectionState{.isLoading = true}));

  test::awaitTask(s.runCheckIp());
  EXPECT_EQ(detection(),
            (NetworkDetectionState{
                .isLoading = false, .isTesting = false, .ipInfo = IpInfo{"198.51.100.7", "NL"}}));
  EXPECT_TRUE(s.connectedAtLastAnswer());
  EXPECT_FALSE(s.loadingEndArmed());
  // An answer from a source settles the matter, so the reachability of the network is not asked.
  EXPECT_EQ(network.calls, 0);
  // The address alone could also have come directly from the source; the core's own traffic
  // counter shows the way it took.
  const auto totals = test::awaitTask(client_->fetchTrafficTotals());
  EXPECT_GT(totals.second, 0) << "the answer passed through the core";

  // The same session with the mixed port gone: nothing reaches the source any more.
  const std::size_t asked = good.log().count(GeoIpServer::kRoute);
  mixedPort = test::freePort();
  test::awaitTask(s.runCheckIp());
  EXPECT_FALSE(detection().ipInfo);
  // The unchanged count shows that a lookup does not fall back to a direct connection while a
  // session is running.
  EXPECT_EQ(good.log().count(GeoIpServer::kRoute), asked);
  EXPECT_EQ(probeFailures, 1);
}

// One failed run is followed by two more, due after 20 s and then 60 s, and by nothing after that.
TEST_F(CheckIpServiceTest, ConnectedEverySourceFailingNetworkUpRunsTwoFollowUpsThenNone) {
  startCore(test::standInConfig());
  mixedPort = core_->mixedPort();
  setConnected(true);
  CheckIpService& s = make(everySourceFailing());

  test::awaitTask(s.runCheckIp());
  EXPECT_EQ(network.calls, 1);
  EXPECT_EQ(probeFailures, 1);
  EXPECT_TRUE(s.probeFailed());
  EXPECT_EQ(s.followUpCount(), 1);
  // The loading flag outlasts the failed run by 300 ms of virtual time; the probe failure has
  // already been reported by then.
  EXPECT_EQ(detection(), (NetworkDetectionState{.isLoading = true}));
  clock.advance(300ms);
  EXPECT_EQ(detection(), (NetworkDetectionState{.isLoading = false}));

  const struct {
    Millis wait;
    int followUps;
  } steps[] = {{20s, 1}, {60s, 2}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.followUps);
    const int before = s.lookupsStarted();
    // Stops short of the due time and then crosses it. For the first follow-up, 300 ms have
    // already passed, so this reaches 19.9 s and the next advance 20.3 s; for the second it is
    // 59.6 s and 60 s.
    clock.advance(step.wait - 400ms);
    EXPECT_EQ(s.lookupsStarted(), before) << "not yet";
    clock.advance(400ms);
    EXPECT_EQ(s.lookupsStarted(), before + 1);
    settleLookup();
    EXPECT_EQ(network.calls, 1 + step.followUps);
    EXPECT_EQ(probeFailures, 1 + step.followUps) << "the guard spaces its own panel checks";
  }
  EXPECT_EQ(s.followUpCount(), 2);
  EXPECT_FALSE(s.followUpArmed());
  clock.advance(10min);
  // The first run and its two follow-ups make three, and ten more minutes add none.
  EXPECT_EQ(s.lookupsStarted(), 3);
  EXPECT_EQ(failingRequests(), 3u) << "one request per run";
}

// While disconnected, a failed run neither asks about the network nor arms a follow-up. While
// connected with the network down it asks once and arms a follow-up, but it is not counted as a
// probe failure.
TEST_F(CheckIpServiceTest, NoAnswerWhileDisconnectedOrOffline) {
  struct Case {
    const char* name;
    bool connected;
    bool reachable;
    int probeFailures;
    bool followUp;
    int reachabilityAsks;
  } cases[] = {
      {"disconnected", false, true, 0, false, 0},
      {"connected, network down", true, false, 0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    probeFailures = 0;
    // Assigning to the member resets its count and keeps its address, which the services hold.
    network = CountingReachability{};
    network.reachable = c.reachable;
    setConnected(c.connected);
    mixedPort = test::freePort();
    CheckIpService& s = make(everySourceFailing());
    test::awaitTask(s.runCheckIp());
    EXPECT_EQ(network.calls, c.reachabilityAsks);
    EXPECT_EQ(probeFailures, c.probeFailures);
    EXPECT_FALSE(s.probeFailed());
    EXPECT_EQ(s.followUpArmed(), c.followUp);
    EXPECT_TRUE(detection().isLoading);
    // Checks both sides of the 300 ms limit: still loading at 299 ms, ended at 300 ms.
    clock.advance(299ms);
    EXPECT_TRUE(detection().isLoading);
    clock.advance(1ms);
    EXPECT_EQ(detection(), (NetworkDetectionState{.isLoading = false}));
  }
}

// Goes through the conditions in turn: no run before the app is initialised, one when no address
// is known, none while disconnected with a known address, and one more once a session has started.
TEST_F(CheckIpServiceTest, WhenARunHappensAtAll) {
  CheckIpService& s = make({source(goodUrl)});
  setAppStateField(container, &AppState::isInit, false);
  test::awaitTask(s.runCheckIp());
  EXPECT_EQ(s.lookupsStarted(), 0) << "the app is not initialised yet";
  EXPECT_EQ(detection(), (NetworkDetectionState{.isLoading = true}));

  setAppStateField(container, &AppState::isInit, true);
  test::awaitTask(s.runCheckIp());
  ASSERT_TRUE(detection().ipInfo);
  test::awaitTask(s.runCheckIp());
  EXPECT_EQ(s.lookupsStarted(), 1) << "still disconnected and the address is known";

  // A session started: the address behind it is looked up again.
  startCore(test::standInConfig());
  mixedPort = core_->mixedPort();
  setConnected(true);
  test::awaitTask(s.runCheckIp());
  EXPECT_EQ(s.lookupsStarted(), 2);
  EXPECT_TRUE(detection().ipInfo);
}

TEST_F(CheckIpServiceTest, TheNewestRunWins) {
  // Every answer is held, so the newer run is still looking when the older one ends.
  good.setFault(GeoIpServer::kRoute, Fault::delayed(800ms));
  CheckIpService& s = make({source(goodUrl)});
  auto older = s.runCheckIp();
  // The two answers differ, so the stored address tells which run wrote it.
  good.setAnswer("203.0.113.40", "DE");
  auto newer = s.runCheckIp();
  test::awaitTask(std::move(older));
  // The state here must still be that of a running lookup. If the older run wrote its end, the
  // view would stop loading while the newer one is still out.
  EXPECT_EQ(detection(), (NetworkDetectionState{.isLoading = true, .isTesting = true}))
      << "the older run's cancelled lookup left the newer run's state alone";
  test::awaitTask(std::move(newer));
  EXPECT_EQ(detection(),
            (NetworkDetectionState{
                .isLoading = false, .isTesting = false, .ipInfo = IpInfo{"203.0.113.40", "DE"}}));
  EXPECT_EQ(s.lookupsStarted(), 2);
}

// The blocks build on each other: the 3 s delay set in the first one also holds for the failing
// source in the next two.
TEST_F(CheckIpServiceTest, LookupPerSourceRules) {
  RequestService& requests = RequestService::instance();
  {
    SCOPED_TRACE("the first answer wins; the others are closed");
    failing.clearFaults();
    failing.setFault(GeoIpServer::kRoute, Fault::delayed(3s));
    auto token = std::make_shared<CancelSignal>();
    QElapsedTimer t;
    t.start();
    const auto r = test::awaitTask(lookupEgressIp(
        requests, token, {source(failingUrl), source(closedUrl), source(goodUrl)}, clock));
    // The delayed source would take 3 s, so a result within 2 s shows that it was not waited for.
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(r.type, ResultType::success);
    EXPECT_EQ(r.data, (IpInfo{"198.51.100.7", "NL"}));
    // The lookup cancels the token itself once it has an answer, which ends the other requests; no
    // listener may stay behind on the token.
    EXPECT_TRUE(token->cancelled());
    EXPECT_EQ(token->listenerCount(), 0u);
  }
  {
    SCOPED_TRACE("a source that never answers fails at its limit");
    auto token = std::make_shared<CancelSignal>();
    const auto r = test::awaitTask(
        lookupEgressIp(requests, token, {source(failingUrl), source(garbledUrl)}, clock), clock,
        20s);
    // Finding no address is still a success, with no data. The error type is seen below, for a
    // cancelled lookup.
    EXPECT_EQ(r.type, ResultType::success);
    EXPECT_FALSE(r.data);
  }
  {
    SCOPED_TRACE("a cancelled lookup");
    auto token = std::make_shared<CancelSignal>();
    auto lookup = lookupEgressIp(requests, token, {source(failingUrl)}, clock);
    test::spinUntil([] { return false; }, 50);  // the held request is at the source
    token->cancel();
    const auto r = test::awaitTask(std::move(lookup));
    EXPECT_EQ(r.type, ResultType::error);
    EXPECT_EQ(r.message, "cancelled");
    EXPECT_FALSE(r.data);
  }
  {
    SCOPED_TRACE("no sources");
    const auto r =
        test::awaitTask(lookupEgressIp(requests, std::make_shared<CancelSignal>(), {}, clock));
    EXPECT_EQ(r.type, ResultType::success);
    EXPECT_FALSE(r.data);
  }
}

TEST_F(CheckIpServiceTest, TheTriggerSchedulesOneRunPerBurstAndResetsTheFollowUps) {
  setConnected(true);
  mixedPort = test::freePort();
  CheckIpService& s = make(everySourceFailing());
  test::awaitTask(s.runCheckIp());
  ASSERT_EQ(s.followUpCount(), 1);

  s.watchCheckIpTrigger();
  // Well beyond the 1.2 s wait, so a run scheduled by the first reading would have shown up.
  clock.advance(5s);
  EXPECT_EQ(s.lookupsStarted(), 1) << "the first reading schedules nothing";
  // The same value again: nothing; three changes within 1.2 s: one run, 1.2 s after the last.
  setAppStateField(container, &AppState::checkIpNum, std::int64_t{0});
  for (std::int64_t n = 1; n <= 3; ++n) {
    setAppStateField(container, &AppState::checkIpNum, n);
    // The changes come at 0, 0.5 and 1 s, and the loop ends at 1.5 s. The first change alone would
    // have been due at 1.2 s, so a count still at 1 shows that later changes restart the wait.
    clock.advance(500ms);
  }
  // The follow-up count is reset by the change itself, before the delayed run starts.
  EXPECT_EQ(s.followUpCount(), 0);
  EXPECT_EQ(s.lookupsStarted(), 1);
  // Reaches 2.25 s, past the run that is due at 1 + 1.2 = 2.2 s.
  clock.advance(750ms);
  EXPECT_EQ(s.lookupsStarted(), 2);
  EXPECT_FALSE(debouncer.hasPendingTask(FunctionTag::checkIp));
  settleLookup();
  EXPECT_EQ(s.followUpCount(), 1) << "the count started again from 0";
}

// Clearing the request drops the pending end of the loading state, so the flag stays set until
// endCheckIpLoading is called.
TEST_F(CheckIpServiceTest, ClearingTheRequestKeepsTheLoadingFlag) {
  mixedPort = test::freePort();
  CheckIpService& s = make(everySourceFailing());
  test::awaitTask(s.runCheckIp());
  ASSERT_TRUE(s.loadingEndArmed());
  s.clearCheckIpRequest();
  EXPECT_FALSE(s.loadingEndArmed());
  // Longer than the 300 ms after which the flag would otherwise have been cleared.
  clock.advance(1s);
  EXPECT_TRUE(detection().isLoading);
  s.endCheckIpLoading();
  EXPECT_EQ(detection(), (NetworkDetectionState{.isLoading = false}));
}

}  // namespace
}  // namespace vusk
