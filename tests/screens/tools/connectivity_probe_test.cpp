/*
 * Drives the connectivity probe with scripted inputs and compares the verdict and the one-line
 * summary it returns. ProbeRig holds the inputs as plain fields, deps() wraps them in callbacks
 * that read the rig when they are called, and run() awaits the probe on a virtual clock. Tests set
 * the fields first and then run; the rig has to outlive any probe that holds its callbacks. Later
 * tests swap single callbacks for loopback sockets and an HTTP panel on the system clock, or call
 * the helpers that find the panel host, its URL and the local port. The last ones cover the
 * service around the probe: its hints, and its removal while a probe is waiting.
 */
#include "screens/tools/diagnostics/connectivity_probe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "core/core_session.h"
#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel_api/client/reachability.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/free_port.h"
#include "testbed/panel/panel_server.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;

// A lookup that answers from a table; a host missing from it never answers.
struct ScriptedLookup {
  // A host has one of three outcomes: a list of addresses, nullopt for a lookup that fails at
  // once, or no entry for one that hangs.
  std::map<QString, std::optional<QStringList>> answers;
  // Filled before the table is read, so a hanging lookup is recorded too and an empty list proves
  // that no lookup was started.
  QStringList asked;
  HostLookup fn() {
    // The closure holds this, so the struct must stay where it is while the returned lookup is in
    // use. After the wait below the coroutine touches its own locals and nothing of the struct.
    return [this](QString host) -> QCoro::Task<std::optional<QStringList>> {
      asked << host;
      auto it = answers.find(host);
      if (it != answers.end()) co_return it->second;
      SharedResult<std::optional<QStringList>> never;
      // The copy kept here shares its outcome with the local one, which is how completing it from
      // outside wakes the coroutine below.
      pending.push_back(never);
      std::optional<QStringList> r = co_await never;  // released by the rig when it goes
      co_return r;
    };
  }
  std::vector<SharedResult<std::optional<QStringList>>> pending;
};

// The defaults describe a working network with no session, the OS proxy off and no panel check.
// The lookup table starts empty, so a test that keeps the default host and adds no answer gets a
// hanging lookup.
struct ProbeRig {
  VirtualClock clock;
  ScriptedLookup lookup;
  bool internet = true;
  std::optional<QString> host = QStringLiteral("panel.example");
  // An empty optional means the setting could not be read. That differs from a proxy that is off:
  // the summary then has no os_proxy part at all instead of "os_proxy=off".
  std::optional<SystemProxySetting> proxy = SystemProxySetting{false, {}};
  bool proxyHangs = false;
  bool connected = false;
  int port = 7890;
  // The panel check: none leaves it out ("panel=n/a"); a status, or nothing answered.
  std::optional<std::optional<int>> panel;
  // Wins over panel: when set, the check is installed even if panel is empty, and it waits instead
  // of answering.
  bool panelHangs = false;
  // Empty until the hanging callback has run, so whoever completes it must test it first. The same
  // holds for panelHanging.
  std::optional<SharedResult<std::optional<SystemProxySetting>>> hanging;
  std::optional<SharedResult<std::optional<int>>> panelHanging;

  // Nothing is left waiting once the rig goes: the hanging lookups and proxy read end and run
  // to their end.
  ~ProbeRig() {
    // This body runs before the members are destroyed, so a coroutine that resumes here still
    // finds the rig whole. A test may have completed a result already, in which case this is a
    // second call on it.
    for (auto& p : lookup.pending) p.complete(std::nullopt);
    if (hanging) hanging->complete(std::nullopt);
    if (panelHanging) panelHanging->complete(std::nullopt);
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  }

  // The callbacks capture the rig and see later changes to its fields. The exception is whether a
  // panel check exists at all: that is settled when deps() is called, so panel or panelHangs must
  // be set before.
  ConnectivityProbeDeps deps() {
    ConnectivityProbeDeps d;
    d.clock = &clock;
    d.internet = [this](DownloadCancelTokenPtr) -> QCoro::Task<bool> { co_return internet; };
    d.panelHost = [this] { return host; };
    d.lookup = lookup.fn();
    if (panel || panelHangs)
      d.panelAnswer = [this](DownloadCancelTokenPtr) -> QCoro::Task<std::optional<int>> {
        if (panelHangs) {
          panelHanging.emplace();
          // The coroutine waits on its own copy, while the rig keeps the other one to complete it
          // with.
          SharedResult<std::optional<int>> wait = *panelHanging;
          std::optional<int> r = co_await wait;
          co_return r;
        }
        // Dereferencing is valid because the check was installed with panel set or panelHangs
        // true, and the hanging case has returned above. The result is the inner optional: a
        // status, or empty for no answer.
        co_return *panel;
      };
    d.readProxy = [this]() -> QCoro::Task<std::optional<SystemProxySetting>> {
      if (proxyHangs) {
        hanging.emplace();
        SharedResult<std::optional<SystemProxySetting>> wait = *hanging;
        std::optional<SystemProxySetting> r = co_await wait;
        co_return r;
      }
      co_return proxy;
    };
    d.vpnConnected = [this] { return connected; };
    d.localMixedPort = [this] { return port; };
    return d;
  }
  // Awaits with the virtual clock, so the probe's own limits of several seconds pass without
  // waiting in real time. Each call builds fresh deps from the current fields.
  ConnectivityReport run() { return test::awaitTask(probeConnectivity(deps()), clock, 10s); }
};

TEST(ConnectivityProbe, VerdictAndSummaryTable) {
  struct Case {
    const char* name;
    bool internet;
    const char* resolvesTo;  // null: the lookup fails
    bool connected;
    std::optional<SystemProxySetting> proxy;
    NetVerdict verdict;
    const char* summary;
  } cases[] = {
      {"fake-ip while disconnected", true, "198.18.0.5", false, SystemProxySetting{false, {}},
       NetVerdict::hijacked, "internet=ok panel_dns=fake-ip panel=n/a os_proxy=off"},
      {"fake-ip while our session runs", true, "198.19.1.1", true, SystemProxySetting{false, {}},
       NetVerdict::serverUnreachable, "internet=ok panel_dns=fake-ip panel=n/a os_proxy=off"},
      {"another local proxy", true, "203.0.113.9", false,
       SystemProxySetting{true, QStringLiteral("127.0.0.1:10809")}, NetVerdict::otherProxy,
       "internet=ok panel_dns=ok panel=n/a os_proxy=:10809(other)"},
      {"our own port", true, "203.0.113.9", false,
       SystemProxySetting{true, QStringLiteral("127.0.0.1:7890")}, NetVerdict::serverUnreachable,
       "internet=ok panel_dns=ok panel=n/a os_proxy=:7890"},
      {"remote proxy without port", true, "203.0.113.9", false,
       SystemProxySetting{true, QStringLiteral("10.0.0.8")}, NetVerdict::serverUnreachable,
       "internet=ok panel_dns=ok panel=n/a os_proxy=:?"},
      {"unreadable proxy setting", true, "203.0.113.9", false, std::nullopt,
       NetVerdict::serverUnreachable, "internet=ok panel_dns=ok panel=n/a"},
      {"offline wins over all", false, "198.18.0.5", false,
       SystemProxySetting{true, QStringLiteral("http=localhost:1080")}, NetVerdict::offline,
       "internet=fail panel_dns=fake-ip panel=n/a os_proxy=:1080(other)"},
      {"failed lookup", true, nullptr, false, SystemProxySetting{false, {}},
       NetVerdict::serverUnreachable, "internet=ok panel_dns=fail panel=n/a os_proxy=off"},
  };
  for (const Case& c : cases) {
    ProbeRig rig;
    rig.internet = c.internet;
    rig.connected = c.connected;
    rig.proxy = c.proxy;
    // The address under test comes second, after ::1, so a probe that looked at the first address
    // alone would miss the fake-ip rows. A null resolvesTo becomes a lookup that fails at once,
    // not one that hangs.
    rig.lookup.answers[QStringLiteral("panel.example")] =
        c.resolvesTo ? std::optional<QStringList>(
                           QStringList{QStringLiteral("::1"), QString::fromLatin1(c.resolvesTo)})
                     : std::nullopt;
    const ConnectivityReport r = rig.run();
    EXPECT_EQ(r.verdict, c.verdict) << c.name;
    EXPECT_EQ(r.summary, QString::fromLatin1(c.summary)) << c.name;
  }
}

// Whatever else the checks found, a panel that answers is reachable: the network is not the
// cause; a panel check that got no answer leaves the other checks to decide.
TEST(ConnectivityProbe, APanelThatAnswersIsReachable) {
  struct Case {
    const char* name;
    bool internet;
    const char* resolvesTo;
    std::optional<int> status;  // none: nothing answered
    std::optional<SystemProxySetting> proxy;
    NetVerdict verdict;
    const char* summary;
  } cases[] = {
      {"answered 200", true, "203.0.113.9", 200, SystemProxySetting{false, {}},
       NetVerdict::serverReachable, "internet=ok panel_dns=ok panel=200 os_proxy=off"},
      {"a refusal is an answer", true, "203.0.113.9", 401, SystemProxySetting{false, {}},
       NetVerdict::serverReachable, "internet=ok panel_dns=ok panel=401 os_proxy=off"},
      {"answered although the internet check failed", false, "203.0.113.9", 200,
       SystemProxySetting{false, {}}, NetVerdict::serverReachable,
       "internet=fail panel_dns=ok panel=200 os_proxy=off"},
      {"answered over a fake-ip and another proxy", true, "198.18.0.5", 200,
       SystemProxySetting{true, QStringLiteral("127.0.0.1:10809")}, NetVerdict::serverReachable,
       "internet=ok panel_dns=fake-ip panel=200 os_proxy=:10809(other)"},
      {"no answer", true, "203.0.113.9", std::nullopt, SystemProxySetting{false, {}},
       NetVerdict::serverUnreachable, "internet=ok panel_dns=ok panel=fail os_proxy=off"},
      {"no answer and no internet", false, "203.0.113.9", std::nullopt,
       SystemProxySetting{false, {}}, NetVerdict::offline,
       "internet=fail panel_dns=ok panel=fail os_proxy=off"},
  };
  for (const Case& c : cases) {
    ProbeRig rig;
    rig.internet = c.internet;
    rig.proxy = c.proxy;
    // The status is itself an optional<int>, so this sets the outer optional even when the status
    // is empty, and the row reads "panel=fail". Assigning std::nullopt directly would clear the
    // outer one and drop the check, giving "panel=n/a".
    rig.panel = c.status;
    rig.lookup.answers[QStringLiteral("panel.example")] =
        QStringList{QString::fromLatin1(c.resolvesTo)};
    const ConnectivityReport r = rig.run();
    EXPECT_EQ(r.verdict, c.verdict) << c.name;
    EXPECT_EQ(r.summary, QString::fromLatin1(c.summary)) << c.name;
  }
}

// The lookup table is empty, so a lookup made by mistake would hang until its limit and end as
// "fail". An address literal counts as resolved, "ok", and a missing host as "n/a".
TEST(ConnectivityProbe, IpLiteralAndMissingHostNeedNoLookup) {
  ProbeRig rig;
  rig.host = QStringLiteral("203.0.113.7");
  EXPECT_EQ(rig.run().summary, QStringLiteral("internet=ok panel_dns=ok panel=n/a os_proxy=off"));
  rig.host = std::nullopt;
  EXPECT_EQ(rig.run().summary, QStringLiteral("internet=ok panel_dns=n/a panel=n/a os_proxy=off"));
  EXPECT_TRUE(rig.lookup.asked.isEmpty());
}

TEST(ConnectivityProbe, SlowLookupAndSlowProxyReadTurnIntoValues) {
  ProbeRig rig;  // "panel.example" is not in the table: the lookup never answers
  rig.proxyHangs = true;
  rig.panelHangs = true;
  // Read from the virtual clock, so the difference taken below is the time the probe let pass, not
  // how long the test ran.
  const qint64 start = rig.clock.monotonic().count();
  const ConnectivityReport r = rig.run();
  // A proxy read that times out looks like an unreadable setting: its part is missing. A panel
  // check that times out still shows as "fail", because the check was there.
  EXPECT_EQ(r.summary, QStringLiteral("internet=ok panel_dns=fail panel=fail"));
  EXPECT_EQ(r.verdict, NetVerdict::serverUnreachable);
  // The lookup gives up at 3 s, the panel check and the proxy read at 5 s; the probe waits for
  // the slowest.
  const qint64 took = rig.clock.monotonic().count() - start;
  // The upper bound proves that the checks run side by side. One after the other they would take 3
  // + 5 + 5 = 13 s, beyond even the 10 s allowed in run().
  EXPECT_GE(took, 5000);
  EXPECT_LT(took, 5300);
  if (rig.hanging) rig.hanging->complete(std::nullopt);
}

// Uses the real internet check against a listening port and a port where nothing listens, while
// the remaining callbacks stay scripted.
TEST(ConnectivityProbe, RealInternetCheckOverLoopback) {
  QTcpServer listening;
  ASSERT_TRUE(listening.listen(QHostAddress::LocalHost));
  const quint16 closed = quint16(test::freePort());
  for (const bool reachable : {true, false}) {
    ProbeRig rig;
    auto d = rig.deps();
    // Sockets need real time, so the system clock replaces the rig's virtual one and the await
    // below takes no clock.
    d.clock = &systemClock();
    const quint16 port = reachable ? listening.serverPort() : closed;
    d.internet = [port](DownloadCancelTokenPtr) -> QCoro::Task<bool> {
      auto probing = panel_api::probeInternet(
          systemClock(), {panel_api::ProbeEndpoint{QStringLiteral("127.0.0.1"), port}});
      const bool ok = co_await std::move(probing);
      co_return ok;
    };
    // An address literal skips the lookup, which would otherwise hang on the empty table until its
    // limit passed in real time.
    d.panelHost = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
    const ConnectivityReport r = test::awaitTask(probeConnectivity(d), 10s);
    // The rig has no panel check here, so a working internet with no other cause found ends as
    // serverUnreachable, not as serverReachable.
    EXPECT_EQ(r.verdict, reachable ? NetVerdict::serverUnreachable : NetVerdict::offline);
  }
}

// The panel check over the real stand-in panel and a closed port: the panel that answers is
// reachable even while the internet check fails; a port where nothing listens gives no answer.
TEST(ConnectivityProbe, PanelCheckOverTheStandInPanel) {
  testbed::PanelServer panel;
  const std::string base = panel.addHttp().baseUrl();
  const QString config = QString::fromStdString(base + panel.apiPath("/guest/comm/config"));
  const QString closed = QStringLiteral("http://127.0.0.1:") + QString::number(test::freePort()) +
                         QStringLiteral("/api/v1/guest/comm/config");
  // Any HTTP status is an answer: the config path gives 200 and an unknown path gives 404, while
  // the closed port gives an empty optional.
  EXPECT_EQ(test::awaitTask(askPanel(systemClock(), config), 10s), 200);
  EXPECT_EQ(test::awaitTask(askPanel(systemClock(), QString::fromStdString(base) +
                                                        QStringLiteral("/no/such/path")),
                            10s),
            404);
  EXPECT_FALSE(test::awaitTask(askPanel(systemClock(), closed), 10s).has_value());
  // One entry shows that the first call sent a single request. This has to stand before the loop,
  // whose listening round asks the same path again.
  EXPECT_EQ(panel.log().forPath("/guest/comm/config").size(), 1u);

  for (const bool listening : {true, false}) {
    ProbeRig rig;
    auto d = rig.deps();
    d.clock = &systemClock();
    // The internet check fails in both rounds, so the verdict turns on the panel check alone: 200
    // outweighs the failure, and no answer leaves offline.
    d.internet = [](DownloadCancelTokenPtr) -> QCoro::Task<bool> { co_return false; };
    d.panelHost = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
    const QString url = listening ? config : closed;
    d.panelAnswer = [url](DownloadCancelTokenPtr stop) {
      return askPanel(systemClock(), url, std::move(stop));
    };
    const ConnectivityReport r = test::awaitTask(probeConnectivity(d), 10s);
    EXPECT_EQ(r.verdict, listening ? NetVerdict::serverReachable : NetVerdict::offline);
    EXPECT_EQ(r.summary,
              listening ? QStringLiteral("internet=fail panel_dns=ok panel=200 os_proxy=off")
                        : QStringLiteral("internet=fail panel_dns=ok panel=fail os_proxy=off"));
  }
}

// A panel check still out when the probe's limit passes, or when the probe's owner stops it, is
// stopped at once: its request is closed, and nothing of it waits on a clock that may go next.
TEST(ConnectivityProbe, APanelCheckStillOutEndsWithTheLimitOrTheOwnersStop) {
  // A listener that takes the request and never answers.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  const QString url = QStringLiteral("http://127.0.0.1:") + QString::number(silent.serverPort()) +
                      QStringLiteral("/api/v1/guest/comm/config");
  for (const bool byOwner : {false, true}) {
    SCOPED_TRACE(byOwner ? "the owner's stop" : "the limit");
    // Nothing moves this clock except the advance further down, so the limit cannot pass while the
    // test waits in real time for the request to arrive.
    VirtualClock clock;
    auto ended = std::make_shared<bool>(false);
    // The lambda is a coroutine that reads its captures after the await, so the closure must live
    // until the check has ended.
    PanelAnswerCheck check =
        [&clock, url, ended](DownloadCancelTokenPtr stop) -> QCoro::Task<std::optional<int>> {
      auto asking = askPanel(clock, url, std::move(stop));
      const std::optional<int> status = co_await std::move(asking);
      *ended = true;
      co_return status;
    };
    auto owner = newCancelToken();
    auto probing = startTask<QString>(probePanelAnswer(clock, check, owner));
    // Waits in the event loop, woken every few milliseconds, for at most 5 s.
    const auto waitFor = [](const std::function<bool()>& done) {
      // Processing with WaitForMoreEvents blocks until an event comes. The 5 ms timer supplies
      // one, so both the condition and the real-time limit are tested again even on an idle loop.
      QTimer wake;
      wake.start(5);
      QElapsedTimer spent;
      spent.start();
      while (!done() && spent.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    };
    QTcpSocket* taken = nullptr;
    waitFor([&] {
      // Takes the connection once, then waits for bytes. Stopping as soon as the connection was
      // there could come before the request had been sent.
      if (!taken && silent.hasPendingConnections()) taken = silent.nextPendingConnection();
      return taken && taken->bytesAvailable() > 0;
    });
    ASSERT_TRUE(taken && taken->bytesAvailable() > 0) << "the request is out";
    EXPECT_FALSE(*ended);
    if (byOwner)
      owner->cancel();
    else
      clock.advance(5s);
    // No events are processed between the stop and this check, so the request must have ended
    // inside cancel() or advance() itself.
    EXPECT_TRUE(*ended) << "the request ends with the probe, not with its own limits";
    // The other end learns of the closing through the event loop, so this needs turns of its own.
    // Any state but connected will do.
    waitFor([&] { return taken->state() != QAbstractSocket::ConnectedState; });
    EXPECT_NE(taken->state(), QAbstractSocket::ConnectedState) << "the connection is closed";
    // The server is the parent of the socket and outlives the loop, so without this the first
    // round's socket would stay until the end of the test.
    delete taken;
    for (int i = 0; i < 100 && !probing->done; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(probing->done);
    ASSERT_TRUE(probing->value);
    // Both ways of stopping give the text of a check without an answer, not an error.
    EXPECT_EQ(*probing->value, QStringLiteral("fail"));
  }
}

// Uses the system's own resolver. localhost may come back as IPv4 or IPv6 depending on the
// machine, so either is accepted; names under .invalid are reserved and never resolve, which makes
// the second lookup a reliable failure.
TEST(ConnectivityProbe, SystemResolverAnswersLocalhost) {
  const auto answer = test::awaitTask(systemHostLookup()(QStringLiteral("localhost")), 10s);
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->contains(QStringLiteral("127.0.0.1")) ||
              answer->contains(QStringLiteral("::1")));
  const auto none =
      test::awaitTask(systemHostLookup()(QStringLiteral("no-such-host.invalid")), 15s);
  EXPECT_FALSE(none.has_value());
}

// The sdk object stays as constructed throughout, so each host and URL found here comes from the
// configuration. Null pointers and a configuration without panels give an empty result.
TEST(ConnectivityProbe, PanelHostFromTheSdkOrTheConfiguration) {
  VirtualClock clock;
  board::BoardSdk sdk;
  board::BoardConfig config(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  EXPECT_FALSE(panelHostForProbe(nullptr, nullptr));
  EXPECT_FALSE(panelHostForProbe(&sdk, &config));  // nothing loaded yet
  {
    ProbeRig rig;
    auto d = rig.deps();
    d.panelHost = [&] { return panelHostForProbe(&sdk, &config); };
    const ConnectivityReport r = test::awaitTask(probeConnectivity(d), rig.clock, 10s);
    EXPECT_EQ(r.summary, QStringLiteral("internet=ok panel_dns=n/a panel=n/a os_proxy=off"));
    EXPECT_TRUE(rig.lookup.asked.isEmpty());
  }
  config.applyRemoteConfigJson(
      board::Json{{"panelType", "xboard"},
                  {"panels",
                   {{"xboard", board::Json::array({{{"url", "https://p1.example:8443/x"},
                                                    {"description", "a"}}})}}}},
      QStringLiteral("test"));
  EXPECT_EQ(panelHostForProbe(&sdk, &config), QStringLiteral("p1.example"));
  EXPECT_EQ(panelCheckUrl(&sdk, &config),
            QStringLiteral("https://p1.example:8443/x/api/v1/guest/comm/config"));
  // The second configuration replaces the first. Its URL has a scheme but no host, so neither a
  // host nor a check URL may come out of it, and p1.example must not linger.
  config.applyRemoteConfigJson(
      board::Json{
          {"panelType", "xboard"},
          {"panels",
           {{"xboard", board::Json::array({{{"url", "https://"}, {"description", "a"}}})}}}},
      QStringLiteral("test"));
  EXPECT_FALSE(panelHostForProbe(&sdk, &config));
  EXPECT_FALSE(panelCheckUrl(&sdk, &config));
  EXPECT_FALSE(panelCheckUrl(nullptr, nullptr));
}

// The local port is taken from the first source that has one: the override 17001, then the
// configured 7999, then 7890 when there is no container. A missing session reads as not connected.
TEST(ConnectivityProbe, SessionAndPortReadings) {
  VirtualClock clock;
  EXPECT_FALSE(isVpnSessionConnected(nullptr, clock));
  state::Container c;
  EXPECT_EQ(probeLocalMixedPort(nullptr), 7890);
  setConfigField(c, &Config::patchClashConfig, [] {
    ClashConfig cc;
    cc.mixedPort = 7999;
    return cc;
  }());
  EXPECT_EQ(probeLocalMixedPort(&c), 7999);
  setMixedPortOverride(c, 17001);
  EXPECT_EQ(probeLocalMixedPort(&c), 17001);
}

TEST(ConnectivityHint, OneTextPerVerdict) {
  EXPECT_EQ(connectivityHintText(NetVerdict::offline),
            QStringLiteral("No network connection. Check your network settings."));
  EXPECT_EQ(
      connectivityHintText(NetVerdict::hijacked),
      QStringLiteral("The server address is intercepted by another proxy app. Quit it and retry."));
  EXPECT_EQ(connectivityHintText(NetVerdict::otherProxy),
            QStringLiteral("Unable to reach the server. Quit other proxy apps and retry."));
  EXPECT_EQ(connectivityHintText(NetVerdict::serverUnreachable),
            QStringLiteral("Unable to reach the server. Please try again later."));
  // A reachable server has no text, because the network is not to blame. QString() compares equal
  // to an empty string as well.
  EXPECT_EQ(connectivityHintText(NetVerdict::serverReachable), QString());
}

TEST(ConnectivityProbeService, HintOnlyWhenTheNetworkIsTheCause) {
  ProbeRig rig;
  // The service calls this factory for each probe, which is why setting rig.panel later on adds
  // the panel check to the second one.
  ConnectivityProbeService service([&] { return rig.deps(); });
  rig.internet = false;
  EXPECT_EQ(test::awaitTask(service.probeConnectivity(), rig.clock, 10s), NetVerdict::offline);
  EXPECT_EQ(service.hintFor(NetVerdict::offline), connectivityHintText(NetVerdict::offline));
  EXPECT_EQ(service.hintFor(NetVerdict::hijacked), connectivityHintText(NetVerdict::hijacked));
  rig.internet = false;
  rig.panel = 200;
  EXPECT_EQ(test::awaitTask(service.probeConnectivity(), rig.clock, 10s),
            NetVerdict::serverReachable);
  // hintFor is narrower than connectivityHintText: serverUnreachable and otherProxy do have a text
  // there, yet the service offers none for them.
  for (const NetVerdict v :
       {NetVerdict::serverReachable, NetVerdict::serverUnreachable, NetVerdict::otherProxy})
    EXPECT_FALSE(service.hintFor(v).has_value()) << static_cast<int>(v);
}

// The service goes (the client quitting) while its probe waits on a lookup: when the lookup's
// answer comes later, the probe ends there, reading nothing of what went with the service (the
// session, the settings).
TEST(ConnectivityProbeService, AProbeOutWhenItsServiceGoesReadsNothingOfItAfterwards) {
  ProbeRig rig;  // declared first: it outlives the service, as the clock outlives the client
  // With a local proxy switched on, telling whose it is takes the local port, so a probe that
  // carried on would call localMixedPort and be caught.
  rig.proxy = SystemProxySetting{true, QStringLiteral("127.0.0.1:7890")};
  bool readAfterItWent = false;
  // Set after the service is destroyed, so readings made while it was alive do not count against
  // the probe.
  bool gone = false;
  auto service = std::make_unique<ConnectivityProbeService>([&] {
    ConnectivityProbeDeps d = rig.deps();
    d.vpnConnected = [&] {
      readAfterItWent = readAfterItWent || gone;
      return false;
    };
    d.localMixedPort = [&] {
      readAfterItWent = readAfterItWent || gone;
      return 7890;
    };
    return d;
  });
  auto probing = startTask<ConnectivityReport>(service->connectivityReport());
  QCoreApplication::processEvents();
  // The virtual clock is not advanced in this test, so the lookup's own limit cannot end the wait
  // either.
  ASSERT_FALSE(probing->done);  // the panel host's lookup never answers by itself
  service.reset();
  gone = true;
  for (auto& p : rig.lookup.pending) p.complete(std::nullopt);
  for (int i = 0; i < 20 && !probing->done; ++i) QCoreApplication::processEvents();
  // The probe must still finish: whoever awaits it may not be left hanging because the service has
  // gone.
  ASSERT_TRUE(probing->done);
  EXPECT_FALSE(readAfterItWent);
}

}  // namespace
}  // namespace vusk::screens::tools
