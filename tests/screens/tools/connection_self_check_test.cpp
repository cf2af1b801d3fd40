// The connection self-check on the app controller over the stand-in core: the direct baseline
// against a loopback HTTPS server of the test authority, the subscription host masked, the
// node section's derivation of the core's exit (failure, DIRECT, a chain past 16 steps, a real
// exit), the delay results, the routing probe through the core's port and its verdicts, and
// the copy of every line into the log file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <chrono>
#include <map>

#include "core_test_support.h"
#include "foundation/file_log_sink.h"
#include "foundation/redaction.h"
#include "foundation/serial_chain.h"
#include "real_core_rig.h"
#include "screens/tools/diagnostics/connection_self_check.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "testbed/http/http_stand_in.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// An HTTPS listener that answers 204 to everything: only its handshake matters here.
class TlsPeer final : public testbed::HttpStandIn {
 protected:
  Answer handle(const Incoming&) override { return {204, {}, "text/plain", {}}; }
};

// Names answered from a table; a name mapped to an empty text fails as an unknown name and a
// name in `hang` never answers.
class ScriptedResolver final : public HostResolver {
 public:
  // A name missing from the table and a name mapped to an empty text take the same throw, so a
  // test can turn a known host into an unknown one between two runs by assigning QString().
  std::map<QString, QString> answers;
  QStringList hang;
  QCoro::Task<QList<QHostAddress>> lookup(QString host) override {
    // `hang` is looked at before the table, so a name listed in both hangs. The lookup test relies
    // on this, because SetUp already gives sub.example.test an address.
    if (hang.contains(host)) {
      SharedResult<QList<QHostAddress>> never;
      // The entry in `pending` completes the same result this coroutine waits on, which is how
      // TearDown lets the lookup finish.
      pending.push_back(never);
      QList<QHostAddress> none = co_await never;
      co_return none;
    }
    auto it = answers.find(host);
    if (it == answers.end() || it->second.isEmpty())
      throw std::runtime_error(("Failed host lookup: '" + host + "'").toStdString());
    co_return QList<QHostAddress>{QHostAddress(it->second)};
  }
  // Ended by the fixture so no waiter is left behind.
  std::vector<SharedResult<QList<QHostAddress>>> pending;
};

class FixedTypes final : public ConnectionTypesSource {
 public:
  QStringList types{QStringLiteral("wifi")};
  QCoro::Task<QStringList> currentTypes() override { co_return types; }
};

class FixedProxy final : public SystemProxyReader {
 public:
  // Left empty, the reader reports that the system setting could not be read, and the routing
  // section then prints its "读不到或此平台不支持" form.
  std::optional<SystemProxySetting> setting;
  QCoro::Task<std::optional<SystemProxySetting>> read() override { co_return setting; }
};

Json configWithGroups(int mixedPort, Json groups) {
  Json cfg = test::standInConfig(mixedPort);
  cfg["proxy-groups"] = std::move(groups);
  cfg["rules"] = Json::array({"MATCH," + cfg["proxy-groups"][0]["name"].get<std::string>()});
  return cfg;
}

// Surrounds the rig's controller and container with scripted inputs: name lookups, network types,
// the system proxy and two loopback servers. "Connected" is a flag in the container and is set
// apart from the core, so a test can combine a connected app with a stopped core; startCoreWith is
// what brings a core up.
class SelfCheck : public test::RealCoreRig {
 protected:
  void SetUp() override {
    // One listener serves both names, so the baseline and the subscription end at the same port
    // and differ by host name alone.
    peer.addHttps("a", "127.0.0.1", {"localhost", "sub.example.test"});
    resolver.answers = {{QStringLiteral("localhost"), QStringLiteral("127.0.0.1")},
                        {QStringLiteral("sub.example.test"), QStringLiteral("127.0.0.1")}};
    useStandInBuilder();
    startRig();
    // The proxy switch is on from the start, which is why the intent line reads 系统代理开关=true even
    // in tests that set up nothing else.
    useProfile("1700000000001", [](Profile&, Config& c) { c.networkProps.systemProxy = true; });
    sink = std::make_unique<FileLogSink>(systemClock(), sinkEnv());
    test::awaitTask(sink->initFileLogSink(), 2s);
  }
  void TearDown() override {
    // An empty address list is enough to release a lookup that was left hanging; in tests without
    // one the loop has nothing to do.
    for (auto& p : resolver.pending) p.complete({});
    // The released lookups run to their end before the rig goes.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    // Released before stopRig, the reverse of SetUp, where the sink is made after the rig has
    // started.
    sink.reset();
    stopRig();
  }

  FileLogSinkEnvironment sinkEnv() {
    FileLogSinkEnvironment env;
    env.supportDir = [this] { return tempPath("support"); };
    // The empty console hook keeps the report's lines out of the test output.
    env.console = [](const QString&) {};
    return env;
  }

  // The clock is a parameter so the time-out tests can pass a virtual one, while tests that wait
  // for real sockets pass the system clock.
  ConnectionSelfCheck makeCheck(Clock& clock) {
    SelfCheckTargets targets;
    const int port = peer.listener("a").port;
    // The same host stands in both baseline places, so a full run prints two [直连] lines.
    targets.baseline = {{QStringLiteral("localhost"), port}, {QStringLiteral("localhost"), port}};
    targets.connectivityTestUrl =
        QStringLiteral("http://127.0.0.1:%1/generate_204").arg(target.port());
    // The subscription addresses in these tests carry no port; this value sends them to the
    // loopback listener, and it is also the port printed in the error line.
    targets.subscriptionPort = port;
    // Without the test authority among the roots, the handshake with `peer` would end like the one
    // with the self-signed certificate further down.
    targets.extraRoots = QSslCertificate::fromData(QByteArray::fromStdString(peer.ca().certPem()));
    return ConnectionSelfCheck(ConnectionSelfCheck::Parts{clock, container, *controller, resolver,
                                                          types, proxy, sink.get(), targets});
  }
  // Splits the report into its lines, so tests can address the fixed opening lines by index and
  // pick out the rest by tag.
  QStringList run() {
    ConnectionSelfCheck check = makeCheck(systemClock());
    return test::awaitTask(check.runConnectionSelfCheck(), 60s).split(u'\n');
  }
  // Having a run time is what counts as connected; the value 1 is arbitrary. No core is started or
  // stopped here.
  void setConnected(bool connected) {
    updateRuntimeState(container, [&](const AppState& s) {
      AppState next = s;
      next.runTime = connected ? std::optional<std::int64_t>(1) : std::nullopt;
      return next;
    });
  }
  // An empty url leaves out the subscription section. Without a second argument the selected map
  // is emptied as well, and that sends the node section to the core's current exit.
  void setSubscription(const std::string& url, TextMap<std::string> selected = {}) {
    useProfile("1700000000001", [&](Profile& p, Config& c) {
      c.networkProps.systemProxy = true;
      p.url = url;
      p.selectedMap = selected;
    });
  }
  // Replaces the builder's function and applies the profile, which builds the configuration and
  // starts the core with it. The lambda keeps its own copy of the groups, so a build after this
  // function has returned still finds them. The port comes from the clash settings passed in, so
  // the core listens where the probe connects.
  void startCoreWith(Json groups) {
    fakes.builder.build = [this, groups](ClashConfig clash) -> QCoro::Task<SetupParams> {
      SetupParams p;
      p.config = configWithGroups(static_cast<int>(clash.mixedPort), groups);
      co_return p;
    };
    test::awaitTask(controller->applyProfileNow(), 40s);
    // gtest's ASSERT macros return from the function they stand in, so this helper has to stay
    // void. On a failure the first toast gives the reason.
    ASSERT_TRUE(handler->runState().coreRunning) << toasts.firstText();
  }
  // Matches the start of a line and keeps the report's order. The TUN warning mentions [直连] in its
  // middle, but it begins with "#" and so is not taken for a baseline line.
  static QStringList withTag(const QStringList& lines, const QString& tag) {
    QStringList out;
    for (const QString& l : lines)
      if (l.startsWith(tag)) out << l;
    return out;
  }

  TlsPeer peer;
  test::CaptureServer target{test::CaptureServer::Mode::answer,
                             "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"};
  ScriptedResolver resolver;
  FixedTypes types;
  FixedProxy proxy;
  std::unique_ptr<FileLogSink> sink;
};

// The app counts as connected while no core runs, with no subscription and no selected node, so
// the node and routing sections show their failure forms while the baseline still succeeds.
TEST_F(SelfCheck, CoreStoppedConnectedEmptyMapGivesTheFailureFormsAndTheDeadPortVerdict) {
  setConnected(true);
  proxy.setting = SystemProxySetting{true, QStringLiteral("127.0.0.1:7890")};
  const QStringList lines = run();

  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("# 连接自检 @ ")));
  EXPECT_EQ(lines[1], QStringLiteral("# 判定\"没速度\"卡在哪: 直连基线 / 订阅可达 / 选中节点出网"));
  EXPECT_EQ(lines[2], QStringLiteral("[网络] 当前底层网络: wifi"));
  const QStringList direct = withTag(lines, QStringLiteral("[直连] "));
  ASSERT_EQ(direct.size(), 2);
  // The measured times differ from run to run, so the line is compared in pieces: the text up to
  // "DNS=", the resolved address in the middle and the ending.
  const QString head = QStringLiteral("[直连] localhost:%1  DNS=").arg(peer.listener("a").port);
  EXPECT_TRUE(direct[0].startsWith(head)) << direct[0].toStdString();
  EXPECT_TRUE(direct[0].contains(QStringLiteral("ms(127.0.0.1)  TCP=")));
  EXPECT_TRUE(direct[0].endsWith(QStringLiteral("ms  ✅"))) << direct[0].toStdString();
  EXPECT_TRUE(withTag(lines, QStringLiteral("[订阅]")).isEmpty());  // no subscription url

  // Two lines are expected: one gives the reason the current exit could not be read, the other
  // says that neither source produced a node to test.
  EXPECT_EQ(
      withTag(lines, QStringLiteral("[节点]")),
      (QStringList{QStringLiteral("[节点] selectedMap 为空,且取内核当前出口失败: the core is "
                                  "not running"),
                   QStringLiteral("[节点] 无选中节点记录，且内核未提供当前出口(核可能没起来)")}));
  // With the core stopped nothing answers on this port, hence the SocketError below. The dead port
  // decides the verdict although the system proxy is reported as enabled.
  const QString port = QString::number(mixedPort);
  EXPECT_EQ(withTag(lines, QStringLiteral("[路由]")),
            (QStringList{
                QStringLiteral("[路由] app 意图: 已连接=true 系统代理开关=true TUN=false "
                               "代理端口=") +
                    port,
                QStringLiteral("[路由] OS 实际系统代理: enabled=true server=127.0.0.1:7890"),
                QStringLiteral("[路由] 经核心端口出网: ❌ SocketError（核心代理端口不通/无出网）"),
                QStringLiteral("[路由] ⚠️ 核心代理端口都不通 → "
                               "是节点/核心问题(不是系统导流)，"
                               "看上面 [节点] 和 [CORE] 日志。")}));
  EXPECT_TRUE(lines.last().startsWith(QStringLiteral("# 解读: 直连全❌=本机网络/DNS")));

  // Every line reaches the log file under the self-check's tag, in order.
  sink->flushLogFileNow();
  QFile file(QString::fromStdString(sink->currentFile()->string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString logged = QString::fromUtf8(file.readAll());
  // Counting the tag against the number of report lines shows that each line became an entry of
  // its own, with none missing or doubled.
  EXPECT_EQ(logged.count(QStringLiteral(" [INFO   ] [SELFTEST] ")), lines.size());
  EXPECT_TRUE(logged.contains(QStringLiteral(" [INFO   ] [SELFTEST] [节点] 无选中节点记录")));
}

// The probe still runs and prints its line while disconnected; what falls away is the verdict, so
// the section has three lines where the connected case has four.
TEST_F(SelfCheck, DisconnectedHasNoTunWarningNoVerdictAndThePlainInterpretation) {
  setConnected(false);
  types.types = {};
  const QStringList lines = run();
  EXPECT_EQ(lines[2], QStringLiteral("[网络] 当前底层网络: (未知)"));
  for (const QString& l : lines) EXPECT_FALSE(l.contains(QStringLiteral("TUN 已开")));
  const QStringList routing = withTag(lines, QStringLiteral("[路由]"));
  ASSERT_EQ(routing.size(), 3);  // intent, OS proxy, probe: no verdict
  // The trailing blank is part of the match, so the value has to end there; the TUN check below
  // has a blank on both sides.
  EXPECT_TRUE(routing[0].contains(QStringLiteral("已连接=false ")));
  EXPECT_TRUE(routing[0].contains(QStringLiteral(" TUN=false ")));
  EXPECT_EQ(routing[1], QStringLiteral("[路由] OS 实际系统代理: (读不到或此平台不支持)"));
  EXPECT_TRUE(lines.last().startsWith(QStringLiteral("# 解读: ")));
}

TEST_F(SelfCheck, SubscriptionHostIsMaskedInItsSuccessAndErrorLines) {
  setSubscription("https://sub.example.test/api/v1/client/subscribe?token=abc");
  QStringList lines = run();
  const QString masked = maskHost(QStringLiteral("sub.example.test"));
  // Guards the checks that follow: if maskHost returned its input, the prefix comparison of the
  // success line would pass with the bare host name in it.
  ASSERT_NE(masked, QStringLiteral("sub.example.test"));
  QStringList sub = withTag(lines, QStringLiteral("[订阅] "));
  ASSERT_EQ(sub.size(), 1);
  EXPECT_TRUE(sub[0].startsWith(QStringLiteral("[订阅] ") + masked + u':')) << sub[0].toStdString();
  EXPECT_TRUE(sub[0].endsWith(QStringLiteral("ms  ✅"))) << sub[0].toStdString();

  // The resolver's exception quotes the bare host, so the mask has to appear twice in the error
  // line: in front of the port and inside the message.
  resolver.answers[QStringLiteral("sub.example.test")] = QString();  // the lookup fails
  lines = run();
  sub = withTag(lines, QStringLiteral("[订阅] "));
  ASSERT_EQ(sub.size(), 1);
  EXPECT_TRUE(sub[0].startsWith(QStringLiteral("[订阅] ") + masked + QStringLiteral(":") +
                                QString::number(peer.listener("a").port) +
                                QStringLiteral("  ❌ Error: Failed host lookup: '") + masked +
                                u'\''))
      << sub[0].toStdString();
  // Searches the whole second report, since the host could also slip into a line outside the
  // subscription section.
  for (const QString& l : lines) EXPECT_FALSE(l.contains(QStringLiteral("sub.example.test")));
}

// Calls formatHostTiming directly, so a single line is produced and no other section uses up
// virtual time. The 6 s allowance leaves one second beyond the 5,000 ms limit. Port 443 is merely
// printed, because the lookup before the connection does not finish.
TEST_F(SelfCheck, ALookupThatHangsIsATimeOutAfterFiveSecondsOnTheClock) {
  setSubscription("https://sub.example.test/s");
  resolver.hang = {QStringLiteral("sub.example.test")};
  VirtualClock clock;
  ConnectionSelfCheck check = makeCheck(clock);
  QStringList lines;
  test::awaitTask(check.formatHostTiming(lines, QStringLiteral("订阅"),
                                         QStringLiteral("sub.example.test"), 443),
                  clock, 6s);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0], QStringLiteral("[订阅] ") + maskHost(QStringLiteral("sub.example.test")) +
                          QStringLiteral(":443  ❌ TimeoutError: timed out after 5000 ms"));
}

// The name resolves and the held connection stays without a TLS answer, so the wait falls in the
// handshake. The message names 10,000 ms and not the lookup's 5,000, which shows that the two
// steps have separate limits.
TEST_F(SelfCheck, AHandshakeThatNeverEndsIsATimeOutAfterTenSeconds) {
  test::CaptureServer silent(test::CaptureServer::Mode::hold);
  VirtualClock clock;
  ConnectionSelfCheck check = makeCheck(clock);
  QStringList lines;
  test::awaitTask(check.formatHostTiming(lines, QStringLiteral("直连"), QStringLiteral("localhost"),
                                         silent.port()),
                  clock, 12s);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0],
            QStringLiteral("[直连] localhost:%1  ❌ TimeoutError: timed out after 10000 ms")
                .arg(silent.port()));
}

// This second peer presents a certificate for the right name, localhost, but signs it itself,
// while the check's extra roots come from the fixture's `peer`. The name therefore matches and the
// trust fails. The text after the error's name is left open.
TEST_F(SelfCheck, TlsFailsForAnUntrustedCertificate) {
  TlsPeer selfSigned;
  const auto l =
      selfSigned.addHttps("bad", "127.0.0.1", {"localhost"}, testbed::CertKind::SelfSigned);
  ConnectionSelfCheck check = makeCheck(systemClock());
  QStringList lines;
  test::awaitTask(
      check.formatHostTiming(lines, QStringLiteral("直连"), QStringLiteral("localhost"), l.port),
      20s);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(
      lines[0].startsWith(QStringLiteral("[直连] localhost:%1  ❌ TlsHandshakeError: ").arg(l.port)))
      << lines[0].toStdString();
}

// The group's current member is its first, DIRECT. A built-in policy is named and then dropped, so
// the closing "no node" line follows it just as it does when the core gives no exit.
TEST_F(SelfCheck, ADirectCurrentNodeIsNamedAndNothingIsTested) {
  startCoreWith(
      Json::parse(R"([{"name": "Proxy", "type": "select", "proxies": ["DIRECT", "node-a"]}])"));
  setSubscription("");
  const QStringList nodes = withTag(run(), QStringLiteral("[节点]"));
  EXPECT_EQ(
      nodes,
      (QStringList{QStringLiteral("[节点] 当前出口是 DIRECT(内置直连/拒绝,不是真节点) → "
                                  "流量没有走代理"),
                   QStringLiteral("[节点] 无选中节点记录，且内核未提供当前出口(核可能没起来)")}));
}

TEST_F(SelfCheck, AChainPastSixteenStepsHasNoExitAndAShortOneIsTested) {
  Json chain = Json::array();
  for (int i = 0; i < 18; ++i) {
    // Links G0 to G1 and so on up to G17; the last of the 18 groups, i == 17, points at node-a.
    // Getting from G0 to the node would take 18 steps, beyond the limit of 16.
    const std::string next = i == 17 ? "node-a" : "G" + std::to_string(i + 1);
    chain.push_back({{"name", "G" + std::to_string(i)}, {"type", "select"}, {"proxies", {next}}});
  }
  startCoreWith(chain);
  setSubscription("");
  EXPECT_EQ(
      withTag(run(), QStringLiteral("[节点]")),
      (QStringList{QStringLiteral("[节点] 无选中节点记录，且内核未提供当前出口(核可能没起来)")}));

  Json shortChain = Json::array();
  shortChain.push_back({{"name", "G0"}, {"type", "select"}, {"proxies", {"G1"}}});
  shortChain.push_back({{"name", "G1"}, {"type", "select"}, {"proxies", {"node-b", "node-a"}}});
  startCoreWith(shortChain);
  setSubscription("");
  EXPECT_EQ(withTag(run(), QStringLiteral("[节点]")),
            (QStringList{QStringLiteral("[节点] selectedMap 为空(用户没手选过),改测内核当前出口"),
                         QStringLiteral("[节点] (内核当前出口) → node-b: ✅ 42ms")}));
}

TEST_F(SelfCheck, SelectedNodesAreTestedInOrderAndAWorkingPortWithoutTheOsProxyIsCalledOut) {
  startCoreWith(
      Json::parse(R"([{"name": "Proxy", "type": "select", "proxies": ["node-a", "node-b"]},
                                {"name": "Auto", "type": "select", "proxies": ["node-b"]}])"));
  // node-b fails and other nodes answer 37 ms. Being different from the usual 42, that number also
  // shows that the core has taken the fault file into account.
  test::writeFaults(home.toStdString(),
                    Json{{"delays", {{"node-b", "error"}}}, {"defaultDelay", 37}});
  // "Auto" sorts before "Proxy", so a map ordered by key would swap the two node lines; the
  // expected order is the one the entries are written in here.
  setSubscription("", TextMap<std::string>{{"Proxy", "node-a"}, {"Auto", "node-b"}});
  setConnected(true);
  proxy.setting = SystemProxySetting{false, QString()};
  QStringList nodes;
  QStringList lines;
  // Repeats the whole self-check until node-a shows the 37 ms from the fault file. Both lists live
  // outside the lambda so that the checks below look at the run that met the condition.
  ASSERT_TRUE(test::waitFor(
      [&] {
        lines = run();
        nodes = withTag(lines, QStringLiteral("[节点]"));
        return nodes.size() == 2 && nodes[0].contains(QStringLiteral("37ms"));
      },
      10000))
      << nodes.join(u'\n').toStdString();
  EXPECT_EQ(nodes, (QStringList{QStringLiteral("[节点] Proxy → node-a: ✅ 37ms"),
                                QStringLiteral("[节点] Auto → node-b: ❌ 超时/无出网")}));
  const QString port = QString::number(mixedPort);
  const QStringList routing = withTag(lines, QStringLiteral("[路由]"));
  // Intent, system proxy, probe and verdict. The probe succeeds while the system proxy is off, and
  // that pair selects the "系统代理未生效" verdict.
  ASSERT_EQ(routing.size(), 4);
  EXPECT_EQ(routing[1], QStringLiteral("[路由] OS 实际系统代理: enabled=false server=(空)"));
  EXPECT_EQ(routing[2], QStringLiteral("[路由] 经核心端口出网: HTTP 204（经 localhost:") + port +
                            QStringLiteral(" 出网成功）"));
  EXPECT_TRUE(routing[3].startsWith(
      QStringLiteral("[路由] ⚠️ 实锤: 核心能出网但系统代理未生效")));
  // The request has to arrive at the target server itself, which shows that the 204 came through
  // the core and was not made up on the way.
  ASSERT_FALSE(target.requests().empty());
  EXPECT_TRUE(target.requests().back().contains("/generate_204"));
}

}  // namespace
}  // namespace vusk::screens::tools

namespace vusk::screens::tools {
namespace {

TEST_F(SelfCheck, InTunModeTheBaselineIsFlaggedAndTheTunInterpretationCloses) {
  setConnected(true);
  // Changes a copy of the current state, so the run time set by setConnected just before is kept.
  // The flag alone puts the report in TUN form; no tunnel is opened.
  updateRuntimeState(container, [](const AppState& s) {
    AppState next = s;
    next.realTunEnable = true;
    return next;
  });
  const QStringList lines = run();
  // The warning has a fixed place, straight after the network line at index 2 and ahead of the
  // baseline it qualifies.
  EXPECT_EQ(
      lines[3],
      QStringLiteral(
          "# ⚠️ TUN 已开:下面 [直连] 经隧道出网(非物理网络基线)——❌ "
          "更可能是隧道/节点问题,不是本机网络"));
  const QStringList routing = withTag(lines, QStringLiteral("[路由]"));
  ASSERT_EQ(routing.size(), 3);  // the dead port gives no verdict in TUN mode
  EXPECT_TRUE(routing[0].contains(QStringLiteral(" TUN=true ")));
  EXPECT_TRUE(lines.last().startsWith(QStringLiteral("# 解读(TUN 模式): ")));
}

// The probe through the core's port: a 204 is a success, a 400 an answer that counts as a
// failure ("异常") and, while connected, the dead-port verdict.
TEST_F(SelfCheck, AnErrorStatusThroughTheCoreIsAbnormal) {
  test::CaptureServer bad(
      test::CaptureServer::Mode::answer,
      "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  startCoreWith(Json::parse(R"([{"name": "Proxy", "type": "select", "proxies": ["node-a"]}])"));
  setSubscription("", TextMap<std::string>{{"Proxy", "node-a"}});
  setConnected(true);
  // Built by hand because makeCheck points the probe at the fixture's 204 server. With an empty
  // baseline there is no TLS connection to make, so the extra roots can be left out.
  SelfCheckTargets targets;
  targets.baseline = {};
  targets.connectivityTestUrl = QStringLiteral("http://127.0.0.1:%1/generate_204").arg(bad.port());
  ConnectionSelfCheck check(ConnectionSelfCheck::Parts{
      systemClock(), container, *controller, resolver, types, proxy, sink.get(), targets});
  const QStringList routing = withTag(
      test::awaitTask(check.runConnectionSelfCheck(), 60s).split(u'\n'), QStringLiteral("[路由]"));
  ASSERT_EQ(routing.size(), 4);
  EXPECT_EQ(
      routing[2],
      QStringLiteral("[路由] 经核心端口出网: HTTP 400（经 localhost:%1 出网异常）").arg(mixedPort));
  EXPECT_TRUE(routing[3].startsWith(QStringLiteral("[路由] ⚠️ 核心代理端口都不通")));
}

}  // namespace
}  // namespace vusk::screens::tools

namespace vusk::screens::tools {
namespace {

// In global mode the walk starts at GLOBAL, whatever the first ordinary group holds.
TEST_F(SelfCheck, GlobalModeStartsAtTheGlobalGroup) {
  // The first ordinary group leads to node-b and GLOBAL is set to node-a, so the node in the
  // result tells which of the two the walk began with.
  startCoreWith(Json::parse(R"([{"name": "Proxy", "type": "select", "proxies": ["node-b"]}])"));
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.patchClashConfig.mode = Mode::global;
    return next;
  });
  setSubscription("");
  ASSERT_NE(handler->runningClient(), nullptr);
  EXPECT_EQ(test::awaitTask(handler->runningClient()->putProxySelection(QStringLiteral("GLOBAL"),
                                                                        QStringLiteral("node-a")),
                            10s),
            204);
  EXPECT_EQ(withTag(run(), QStringLiteral("[节点]")),
            (QStringList{QStringLiteral("[节点] selectedMap 为空(用户没手选过),改测内核当前出口"),
                         QStringLiteral("[节点] (内核当前出口) → node-a: ✅ 42ms")}));
}

// An empty group's COMPATIBLE is one of the built-in policies, not a node to test.
TEST_F(SelfCheck, AnEmptyGroupsCompatibleIsABuiltInExit) {
  // The walk goes from Pick to Auto, which has no members and reports COMPATIBLE as its current
  // one. The report then has the same two lines as for DIRECT.
  startCoreWith(Json::parse(R"([{"name": "Pick", "type": "select", "proxies": ["Auto"]},
                                {"name": "Auto", "type": "smart", "proxies": []}])"));
  setSubscription("");
  EXPECT_EQ(
      withTag(run(), QStringLiteral("[节点]")),
      (QStringList{QStringLiteral("[节点] 当前出口是 COMPATIBLE(内置直连/拒绝,不是真节点) → "
                                  "流量没有走代理"),
                   QStringLiteral("[节点] 无选中节点记录，且内核未提供当前出口(核可能没起来)")}));
}

}  // namespace
}  // namespace vusk::screens::tools
