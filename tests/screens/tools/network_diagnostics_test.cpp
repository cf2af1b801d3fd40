// The network diagnostics page: the address classes, the DNS rows over a scripted resolver (the
// tampering marks, the own fake-ip answer, the Teredo rule, the made-up subdomain probe, empty
// answers, failures and time-outs on the virtual clock), the HTTPS probes against a loopback
// HTTPS peer, the page's run and its exact report.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <memory>

#include "core_test_support.h"
#include "foundation/serial_chain.h"
#include "screens/tools/diagnostics/connection_self_check.h"
#include "screens/tools/netdiag/network_diagnostics.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "support/test_language.h"
#include "testbed/core/testbed_core.h"
#include "testbed/http/http_stand_in.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;

// Names answered from a table. A name missing from it fails as unknown; a name in `hang`
// waits until released; `delay` lets every answer take that long on the clock. Every name
// asked is recorded, and a made-up subdomain gets `wildcard` when it is set.
class ScriptedResolver final : public HostResolver {
 public:
  // Holds the clock by reference, so the clock has to be built before the resolver and outlive it;
  // the fixtures below declare or inherit theirs in that order.
  explicit ScriptedResolver(Clock& clock) : clock_(clock) {}
  std::map<QString, QStringList> answers;
  QStringList hang;
  std::optional<QString> wildcard;
  Millis delay{0};
  QStringList asked;
  // One result for each lookup that hangs, kept so that release() can end it; a coroutine left
  // waiting would outlive the test that started it.
  std::vector<SharedResult<QList<QHostAddress>>> pending;

  QCoro::Task<QList<QHostAddress>> lookup(QString host) override {
    // Recorded before any wait or failure, so a lookup that hangs or throws counts as asked too.
    asked << host;
    // With a zero delay this does not suspend at all, and a lookup answered from the table ends
    // without the clock having to move.
    if (delay.count() > 0) co_await clock_.sleep(delay);
    if (hang.contains(host)) {
      SharedResult<QList<QHostAddress>> never;
      // The copy put here and the one awaited below stand for the same result: completing the copy
      // in release() is what wakes this coroutine.
      pending.push_back(never);
      QList<QHostAddress> none = co_await never;
      co_return none;
    }
    // Tested before the table, so a made-up subdomain is decided by `wildcard` alone. Unset, it
    // throws as an unknown name would, which is the normal case of a resolver that tells the
    // truth.
    if (host.startsWith(QStringLiteral("vusknx"))) {
      if (!wildcard) throw std::runtime_error("Failed host lookup: no such name");
      co_return QList<QHostAddress>{QHostAddress(*wildcard)};
    }
    auto it = answers.find(host);
    // The text of this exception ends up in the failure row, where
    // EmptyAnswersFailuresAndTimeOutsAreOneRow compares it word for word.
    if (it == answers.end())
      throw std::runtime_error(("Failed host lookup: " + host).toStdString());
    QList<QHostAddress> out;
    // Keeps the order of the table; the tests rely on it when they compare rows by index.
    for (const QString& a : it->second) out << QHostAddress(a);
    co_return out;
  }
  // Ends every hanging lookup with an empty list, then runs the event loop a few rounds so that
  // the woken coroutines can finish while the resolver and the clock still exist. With nothing
  // pending it only runs the loop.
  void release() {
    for (auto& p : pending) p.complete({});
    pending.clear();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  }

 private:
  Clock& clock_;
};

TEST(NetDiagAddresses, SuspiciousOwnFakeIpAndTeredoClasses) {
  struct Case {
    const char* address;
    bool suspicious;
    bool ownFakeIp;
    bool teredo;
  };
  const Case cases[] = {
      {"0.1.2.3", true, false, false},
      {"10.1.2.3", true, false, false},
      {"127.0.0.1", true, false, false},
      {"169.254.1.1", true, false, false},
      {"169.253.1.1", false, false, false},
      {"172.15.0.1", false, false, false},
      {"172.16.0.1", true, false, false},
      {"172.31.255.1", true, false, false},
      {"172.32.0.1", false, false, false},
      {"192.168.1.1", true, false, false},
      {"100.63.0.1", false, false, false},
      {"100.64.0.1", true, false, false},
      {"100.127.0.1", true, false, false},
      {"100.128.0.1", false, false, false},
      {"198.17.0.1", false, false, false},
      {"198.18.0.7", true, true, false},
      {"198.19.255.1", true, true, false},
      {"198.20.0.1", false, false, false},
      {"223.255.0.1", false, false, false},
      {"224.0.0.1", true, false, false},
      {"255.255.255.255", true, false, false},
      {"8.8.8.8", false, false, false},
      {"::", true, false, false},
      {"::1", false, false, false},
      {"fe80::1", true, false, false},
      {"febf::1", true, false, false},
      {"fec0::1", false, false, false},
      {"fc00::1", true, false, false},
      {"fd12::1", true, false, false},
      {"2001:0:53aa:64c::1", false, false, true},
      {"2001:1::1", false, false, false},
      {"2001:db8::1", false, false, false},
  };
  for (const Case& c : cases) {
    const QHostAddress a{QString::fromLatin1(c.address)};
    // A literal that does not parse gives a null address, which counts as suspicious (see the end
    // of this test), so a typing slip in a row expecting true would otherwise pass unnoticed.
    ASSERT_FALSE(a.isNull()) << c.address;
    EXPECT_EQ(isSuspiciousDnsAddress(a), c.suspicious) << c.address;
    EXPECT_EQ(isOwnFakeIpAddress(a), c.ownFakeIp) << c.address;
    // A Teredo address is not suspicious by itself here; checkDnsResolution applies that rule to
    // the answer as a whole.
    EXPECT_EQ(isTeredoAddress(a), c.teredo) << c.address;
  }
  // Not a 4- or 16-byte address.
  EXPECT_TRUE(isSuspiciousDnsAddress(QHostAddress()));
}

TEST(NetDiagText, HostLabelsAndDurations) {
  EXPECT_EQ(urlHostLabel(QStringLiteral("https://www.gstatic.com/generate_204")),
            QStringLiteral("www.gstatic.com"));
  // Text without a host, whether no URL at all or a bare scheme, is shown whole instead of as an
  // empty label.
  EXPECT_EQ(urlHostLabel(QStringLiteral("not a url")), QStringLiteral("not a url"));
  EXPECT_EQ(urlHostLabel(QStringLiteral("https://")), QStringLiteral("https://"));
  // 725 s is 12 * 60 + 5, so 12 minutes and 5 seconds, with no padding zero.
  EXPECT_EQ(connectedDurationText(725), QStringLiteral("12m5s"));
  EXPECT_EQ(connectedDurationText(0), QStringLiteral("0m0s"));
  // Minutes are not folded into hours: 7260 / 60 gives 121 with nothing left over.
  EXPECT_EQ(connectedDurationText(7260), QStringLiteral("121m0s"));
}

TEST(NetDiagSourcesOfTheClient, TheSessionAndThePortTheCoreTook) {
  state::Container c;
  setConfigField(c, &Config::patchClashConfig, [] {
    ClashConfig cc;
    cc.mixedPort = 7999;
    return cc;
  }());
  // Built once and asked repeatedly below: the sources are functions that read the container when
  // called, not values taken now.
  const NetDiagSources s = networkDiagnosticsSources(nullptr, &c);
  EXPECT_EQ(s.connectedSince(), std::nullopt);
  EXPECT_EQ(s.proxyPort(), 7999);
  // The override wins over the 7999 of the config, and the sources built before it was set already
  // see it.
  setMixedPortOverride(c, 17001);
  EXPECT_EQ(s.proxyPort(), 17001);
}

class NetDiagDns : public ::testing::Test {
 protected:
  // The expected rows hold translated text, so the language is fixed before each case and put back
  // afterwards.
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override {
    // Goes first, so that lookups left hanging by a case end while the fixture's members are still
    // there.
    resolver.release();
    test::resetTestLanguage();
  }
  std::vector<DiagResult> check(const QString& domain, bool connected) {
    // The clock is handed over as well, because the scripted delays and the time-outs wait on it
    // and real time does not move it. The 10s leave room beyond the 5000ms limit of the lookup.
    return test::awaitTask(checkDnsResolution(clock, resolver, domain, connected), clock, 10s);
  }
  // Counts by the prefix the probe puts before the domain; the rest of the name changes with the
  // time.
  int wildcardLookups() const {
    int n = 0;
    for (const QString& h : resolver.asked) n += h.startsWith(QStringLiteral("vusknx"));
    return n;
  }
  VirtualClock clock;
  // Declared after the clock it refers to, so it is also destroyed before it.
  ScriptedResolver resolver{clock};
};

// Both marks follow the address directly in the detail, so the leading space belongs to them.
const QString kPolluted = QStringLiteral(" [suspected pollution: private/reserved range]");
const QString kOwn = QStringLiteral(" [this app's fake-ip, normal]");

TEST_F(NetDiagDns, PrivateAndLoopbackAnswersAreMarkedAndSkipTheWildcardProbe) {
  // Set although no probe is expected: if one were sent, it would get an answer and add a second
  // row, which the size check below would catch.
  resolver.wildcard = QStringLiteral("1.2.3.4");
  for (const QString& answer : {QStringLiteral("127.0.0.1"), QStringLiteral("10.1.2.3")}) {
    // Cleared for each answer, so the count of probes speaks of this round alone.
    resolver.asked.clear();
    resolver.answers = {{QStringLiteral("example.com"), {answer}}};
    const auto rows = check(QStringLiteral("example.com"), false);
    ASSERT_EQ(rows.size(), 1u) << answer.toStdString();
    EXPECT_EQ(rows[0], (DiagResult{QStringLiteral("A"), false, answer + kPolluted, 0}));
    EXPECT_EQ(wildcardLookups(), 0);
  }
}

TEST_F(NetDiagDns, TheOwnFakeIpIsNormalOnlyWhileConnected) {
  resolver.wildcard = QStringLiteral("1.2.3.4");
  resolver.answers = {{QStringLiteral("example.com"), {QStringLiteral("198.18.0.7")}}};
  // The connected flag is all that differs between the two halves: the same address gives a good
  // row here and a polluted one below. Neither sends the probe, as the address is in a reserved
  // range either way.
  auto rows = check(QStringLiteral("example.com"), true);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0],
            (DiagResult{QStringLiteral("A"), true, QStringLiteral("198.18.0.7") + kOwn, 0}));
  EXPECT_EQ(wildcardLookups(), 0);

  rows = check(QStringLiteral("example.com"), false);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0],
            (DiagResult{QStringLiteral("A"), false, QStringLiteral("198.18.0.7") + kPolluted, 0}));
  EXPECT_EQ(wildcardLookups(), 0);
}

TEST_F(NetDiagDns, OneTeredoAnswerMarksEveryAnswerTheOwnFakeIpIncluded) {
  resolver.wildcard = QStringLiteral("1.2.3.4");
  resolver.answers = {{QStringLiteral("example.com"),
                       {QStringLiteral("8.8.8.8"), QStringLiteral("198.18.0.7"),
                        QStringLiteral("2001:0:53aa:64c::1")}}};
  const auto rows = check(QStringLiteral("example.com"), true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0],
            (DiagResult{QStringLiteral("A"), false, QStringLiteral("8.8.8.8") + kPolluted, 0}));
  EXPECT_EQ(rows[1],
            (DiagResult{QStringLiteral("A"), false, QStringLiteral("198.18.0.7") + kPolluted, 0}));
  // The label follows the address family: A for IPv4, AAAA for IPv6.
  EXPECT_EQ(rows[2], (DiagResult{QStringLiteral("AAAA"), false,
                                 QStringLiteral("2001:0:53aa:64c::1") + kPolluted, 0}));
  EXPECT_EQ(wildcardLookups(), 0);
}

TEST_F(NetDiagDns, AResolverThatAnswersAMadeUpSubdomainAddsTheWildcardRow) {
  clock.advance(1234ms);
  // Read after the advance, so the name expected below is worked out from the time at which the
  // check began.
  const qint64 startMs = clock.nowMs();
  // Applies to the probe's lookup too, yet the rows show 30 and not 60, since only the first
  // lookup is measured.
  resolver.delay = 30ms;
  resolver.wildcard = QStringLiteral("5.6.7.8");
  resolver.answers = {{QStringLiteral("example.com"),
                       {QStringLiteral("93.184.216.34"), QStringLiteral("2606:2800:220:1::1")}}};
  const auto rows = check(QStringLiteral("example.com"), false);
  ASSERT_EQ(rows.size(), 3u);
  // The lookup time is taken once and shown on every row.
  EXPECT_EQ(rows[0], (DiagResult{QStringLiteral("A"), true, QStringLiteral("93.184.216.34"), 30}));
  EXPECT_EQ(rows[1],
            (DiagResult{QStringLiteral("AAAA"), true, QStringLiteral("2606:2800:220:1::1"), 30}));
  EXPECT_EQ(rows[2], (DiagResult{QStringLiteral("DNS"), false,
                                 QStringLiteral("A non-existent subdomain also resolved — DNS "
                                                "pollution suspected (5.6.7.8)"),
                                 30}));
  // Guards the index below: exactly the domain itself and one made-up name were asked.
  ASSERT_EQ(resolver.asked.size(), 2);
  // "vusknx", the time in microseconds in base 36, then the domain.
  const QString stamp = QString::number((startMs + 30) * 1000, 36);
  // The stamp is 30ms after the start because the name is made only once the first lookup has
  // answered.
  EXPECT_EQ(resolver.asked[1], QStringLiteral("vusknx") + stamp + QStringLiteral(".example.com"));

  // Without a wildcard answer there is no extra row.
  resolver.wildcard.reset();
  // The probe is still sent but fails as an unknown name; that failure is swallowed and leaves the
  // two address rows as they are.
  EXPECT_EQ(check(QStringLiteral("example.com"), false).size(), 2u);
}

TEST_F(NetDiagDns, NamesWithoutADotAndIpLiteralsGetNoWildcardProbe) {
  resolver.wildcard = QStringLiteral("5.6.7.8");
  // The IPv4 literal has dots, so a rule that looked for a dot alone would let it through; it has
  // to be recognised as an address.
  for (const QString& name : {QStringLiteral("intranet"), QStringLiteral("93.184.216.34"),
                              QStringLiteral("2606:2800:220:1::1")}) {
    // No clock is passed: these calls return before they ask or wait for anything.
    EXPECT_EQ(test::awaitTask(resolveWildcardProbe(clock, resolver, name)), std::nullopt)
        << name.toStdString();
  }
  // Checks every lookup and not just the prefixed ones, so the names themselves were not asked
  // either.
  EXPECT_TRUE(resolver.asked.isEmpty());
  resolver.answers = {{QStringLiteral("intranet"), {QStringLiteral("93.184.216.34")}}};
  // The public address would normally bring on the probe; here the missing dot in the name alone
  // prevents it.
  EXPECT_EQ(check(QStringLiteral("intranet"), false).size(), 1u);
  EXPECT_EQ(wildcardLookups(), 0);
}

TEST_F(NetDiagDns, TheWildcardProbeGivesUpAfterFourSeconds) {
  resolver.wildcard = QStringLiteral("5.6.7.8");
  // One millisecond over the limit, then one under it, which pins the limit to 4 seconds. Running
  // out of time gives the same empty result as a name that does not exist, so a slow resolver is
  // not reported as tampering.
  resolver.delay = 4001ms;
  EXPECT_EQ(test::awaitTask(resolveWildcardProbe(clock, resolver, QStringLiteral("example.com")),
                            clock, 10s),
            std::nullopt);
  resolver.delay = 3999ms;
  EXPECT_EQ(test::awaitTask(resolveWildcardProbe(clock, resolver, QStringLiteral("example.com")),
                            clock, 10s),
            std::optional<QString>(QStringLiteral("5.6.7.8")));
  // The lookup that ran out of time ends too.
  clock.advance(5000ms);
}

TEST_F(NetDiagDns, EmptyAnswersFailuresAndTimeOutsAreOneRow) {
  // Failure rows carry the elapsed time inside the detail, here as 12ms, and leave the row's own
  // time at 0. Successful rows do it the other way round.
  resolver.delay = 12ms;
  resolver.answers = {{QStringLiteral("empty.example"), {}}};
  EXPECT_EQ(check(QStringLiteral("empty.example"), false),
            (std::vector<DiagResult>{
                {QStringLiteral("DNS"), false, QStringLiteral("12ms — empty result"), 0}}));
  EXPECT_EQ(
      check(QStringLiteral("unknown.example"), false),
      (std::vector<DiagResult>{{QStringLiteral("DNS"), false,
                                QStringLiteral("12ms — Failed host lookup: unknown.example"), 0}}));
  // Without the reset the 12ms would run before the hang; at 0 the lookup waits on nothing but its
  // release.
  resolver.delay = 0ms;
  resolver.hang << QStringLiteral("slow.example");
  // The lookup never answers by itself, so the row comes from the 5000ms limit; TearDown ends the
  // coroutine left behind.
  const auto rows = check(QStringLiteral("slow.example"), false);
  EXPECT_EQ(rows, (std::vector<DiagResult>{
                      {QStringLiteral("DNS"), false, QStringLiteral("5000ms — timeout"), 0}}));
}

// ---------------------------------------------------------------------------------------------

// An HTTPS peer answering each path with its status; "/slow" never answers in time.
class HttpsPeer final : public testbed::HttpStandIn {
 protected:
  Answer handle(const Incoming& in) override {
    const std::string& path = in.log.path;
    if (path == "/moved") return {301, {}, "text/plain", {{"Location", "https://localhost/"}}};
    if (path == "/missing") return {404, "not here", "text/plain", {}};
    if (path == "/slow") sleepFor(60s);
    return {204, {}, "text/plain", {}};
  }
};

class NetDiagHttps : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    port = peer.addHttps("a", "127.0.0.1", {"localhost"}).port;
    // The peer signs with its own authority, which no system store knows; the probes accept it
    // only through these roots.
    roots = QSslCertificate::fromData(QByteArray::fromStdString(peer.ca().certPem()));
  }
  void TearDown() override {
    peer.stop();
    test::resetTestLanguage();
  }
  QString url(const char* path) const {
    return QStringLiteral("https://localhost:%1%2").arg(port).arg(QString::fromLatin1(path));
  }
  DiagResult probe(const char* path, std::optional<int> proxy = std::nullopt) {
    // The clock is not handed to awaitTask, so it stands still while the request runs over the
    // real loopback. That is why the rows can be compared with exactly 0 ms.
    return test::awaitTask(probeHttps(clock, url(path), proxy, roots));
  }
  HttpsPeer peer;
  int port = 0;
  QList<QSslCertificate> roots;
  VirtualClock clock;
};

TEST_F(NetDiagHttps, StatusesUpTo399AreOkAndRedirectsAreNotFollowed) {
  EXPECT_EQ(probe("/generate_204"),
            (DiagResult{QStringLiteral("localhost"), true, QStringLiteral("HTTP 204"), 0}));
  // Any status below 400 counts as reached, and the row shows the 301 itself, not the status of
  // the place it points to.
  EXPECT_EQ(probe("/moved"),
            (DiagResult{QStringLiteral("localhost"), true, QStringLiteral("HTTP 301"), 0}));
  // The peer did answer, but 404 is past the limit of 399, so the row fails with the status as its
  // detail and without a time in front.
  EXPECT_EQ(probe("/missing"),
            (DiagResult{QStringLiteral("localhost"), false, QStringLiteral("HTTP 404"), 0}));
  EXPECT_EQ(peer.log().count("/moved"), 1u);
  EXPECT_EQ(peer.log().count("/"), 0u);
}

TEST_F(NetDiagHttps, AnUntrustedCertificateIsAFailureRow) {
  // Takes the peer's authority away from this probe only, so the handshake fails before any status
  // exists.
  roots.clear();
  const DiagResult r = probe("/generate_204");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.ms, 0);
  EXPECT_TRUE(r.detail.startsWith(QStringLiteral("0ms — "))) << r.detail.toStdString();
  // The prefix "0ms — " is 6 characters long, so anything longer means that the reason for the
  // failure follows it.
  EXPECT_GT(r.detail.size(), 6);
}

TEST_F(NetDiagHttps, AProbeTimedOutOnTheClockShowsNoTimeAtTheEnd) {
  // The limit of 8000ms runs on the virtual clock, so the elapsed time is exact; the 10s allowed
  // to awaitTask lie beyond it. As in the DNS rows, the time stands in the detail and the field
  // stays 0.
  const DiagResult r =
      test::awaitTask(probeHttps(clock, url("/slow"), std::nullopt, roots), clock, 10s, 500ms);
  EXPECT_EQ(
      r, (DiagResult{QStringLiteral("localhost"), false, QStringLiteral("8000ms — timeout"), 0}));
}

TEST_F(NetDiagHttps, TheProxiedProbeGoesThroughTheLocalPortOnly) {
  // Nothing listens on the proxy port: the request never reaches the peer.
  QTcpServer closed;
  // Listening makes the system pick a free port; closing again leaves a number on which
  // connections are refused, without a fixed port in the test.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const int dead = closed.serverPort();
  closed.close();
  const DiagResult r = probe("/generate_204", dead);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.detail.startsWith(QStringLiteral("0ms — "))) << r.detail.toStdString();
  // The peer is up and directly reachable, so a count of zero shows that the probe did not fall
  // back to a direct connection.
  EXPECT_EQ(peer.log().count("/generate_204"), 0u);
}

TEST_F(NetDiagHttps, TheProxiedProbeReachesThePeerThroughTheCoresMixedPort) {
  // Declared before the core, so the directory is removed only after the core that uses it is
  // gone.
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const std::filesystem::path dir = home.path().toStdString();
  test::writeJsonFile(dir / "config.yaml", test::standInConfig());
  testbed::CoreOptions o;
  o.home = dir;
  o.configFile = dir / "config.yaml";
  // The core picks its own port, so the case does not collide with whatever already holds a fixed
  // one; the number can be read only after start().
  o.ephemeralMixedPort = true;
  testbed::TestbedCore core(o);
  ASSERT_TRUE(core.start()) << core.error();
  ASSERT_GT(core.mixedPort(), 0);
  // The 404 with the peer's single log entry shows that the answer came from the peer and was not
  // made up on the way.
  EXPECT_EQ(probe("/missing", core.mixedPort()),
            (DiagResult{QStringLiteral("localhost"), false, QStringLiteral("HTTP 404"), 0}));
  EXPECT_EQ(peer.log().count("/missing"), 1u);
  // A probe that ignored the proxy would give the same row, so the core's own log has to name the
  // host as well.
  EXPECT_TRUE(core.waitForLog("localhost", 2000));
  core.stop();
}

// ---------------------------------------------------------------------------------------------

class NetDiagPage : public NetDiagHttps {
 protected:
  // Call after SetUp, which fills the port and the roots. The page gets pointers into the fixture,
  // and each test ends its page before the fixture goes.
  NetDiagSources sources() {
    NetDiagSources s;
    s.clock = &clock;
    s.resolver = &resolver;
    // Read through the fixture on each call, so a test can change `since` or `proxyPort` between
    // two runs of the same page.
    s.connectedSince = [this] { return since; };
    s.proxyPort = [this] { return proxyPort; };
    s.targets.defaultDomain = QStringLiteral("example.com");
    // The order here is the order of the rows and of the report's lines: good, failed, redirect.
    s.targets.httpsUrls = {url("/generate_204"), url("/missing"), url("/moved")};
    s.targets.extraRoots = roots;
    s.copyText = [this](const QString& text) { copied << text; };
    s.notify = [this](const QString& text) { notices << text; };
    return s;
  }
  void TearDown() override {
    // The lookups end first, while the peer is still up and the language still set; the base then
    // stops the peer.
    resolver.release();
    NetDiagHttps::TearDown();
  }
  ScriptedResolver resolver{clock};
  std::optional<QDateTime> since;
  int proxyPort = 1;
  QStringList copied;
  QStringList notices;
};

TEST_F(NetDiagPage, ADisconnectedRunHasNoProxiedSectionAndTheReportIsExact) {
  resolver.answers = {{QStringLiteral("example.com"), {QStringLiteral("10.1.2.3")}}};
  NetworkDiagnosticsPage page(sources());
  EXPECT_EQ(page.domain(), QStringLiteral("example.com"));
  EXPECT_FALSE(page.canCopy());
  // The spaces are cut for the lookup but kept in the field, so `asked` holds "example.com" while
  // the report prints "Domain: " followed by the text as typed.
  page.setDomain(QStringLiteral("  example.com "));
  int changes = 0;
  // Connected after setDomain, so the count holds only the signals of the run.
  QObject::connect(&page, &NetworkDiagnosticsPage::changed, [&] { ++changes; });
  test::awaitTask(page.runTask());
  EXPECT_FALSE(page.running());
  EXPECT_TRUE(page.canCopy());
  EXPECT_EQ(page.vpnStatusText(), QStringLiteral("Not connected"));
  EXPECT_FALSE(page.vpnConnected());
  EXPECT_EQ(page.dnsRows().size(), 1);
  EXPECT_EQ(page.directRows().size(), 3);
  EXPECT_TRUE(page.proxiedRows().isEmpty());
  // Reset, the DNS rows, each direct row, the end.
  EXPECT_EQ(changes, 6);
  // A single name: the private answer already marks the domain, so no made-up subdomain follows.
  EXPECT_EQ(resolver.asked, QStringList{QStringLiteral("example.com")});

  const QString report = page.copyReport();
  // The clock has not moved since the run began, so its present time is also the report's. With no
  // session, the proxied section is left out entirely, heading included.
  const QString expected = QStringLiteral("=== Tolvi Network Diagnostic Report ===\n") +
                           QStringLiteral("Time: ") +
                           clock.now().toLocalTime().toString(Qt::ISODateWithMs) + u'\n' +
                           QStringLiteral(
                               "Domain:   example.com \n"
                               "\n"
                               "▶ VPN Status: Not connected\n"
                               "\n"
                               "▶ DNS Resolution:\n"
                               "  ✗ A: 10.1.2.3 [suspected pollution: private/reserved range]\n"
                               "\n"
                               "▶ Direct HTTPS:\n"
                               "  ✓ localhost: HTTP 204 (0ms)\n"
                               "  ✗ localhost: HTTP 404 (0ms)\n"
                               "  ✓ localhost: HTTP 301 (0ms)\n");
  EXPECT_EQ(report, expected);
  EXPECT_EQ(copied, QStringList{expected});
  EXPECT_EQ(notices, QStringList{QStringLiteral("Diagnostic report copied to clipboard")});
}

TEST_F(NetDiagPage, AConnectedRunProbesThroughTheLocalPortToo) {
  // 725 seconds back gives the 12m5s expected below.
  since = clock.now().addSecs(-725);
  resolver.answers = {{QStringLiteral("example.com"), {QStringLiteral("198.18.0.7")}}};
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  // A port that was just closed, so the proxied probes fail while the direct ones still reach the
  // peer.
  proxyPort = closed.serverPort();
  closed.close();
  NetworkDiagnosticsPage page(sources());
  test::awaitTask(page.runTask());
  EXPECT_EQ(page.vpnStatusText(), QStringLiteral("Connected 12m5s"));
  EXPECT_TRUE(page.vpnConnected());
  ASSERT_EQ(page.state().dns.size(), 1u);
  // The fake-ip answer is good only because the page passed the session's state on to the DNS
  // check.
  EXPECT_TRUE(page.state().dns[0].ok);
  EXPECT_EQ(page.state().direct.size(), 3u);
  ASSERT_EQ(page.state().proxied.size(), 3u);
  for (const DiagResult& r : page.state().proxied) EXPECT_FALSE(r.ok);
  const QString report = page.copyReport();
  EXPECT_TRUE(report.contains(QStringLiteral("\n▶ VPN Status: Connected 12m5s\n")));
  EXPECT_TRUE(report.contains(QStringLiteral("\n\n▶ Proxied HTTPS:\n  ✗ localhost: ")));
  EXPECT_TRUE(report.contains(QStringLiteral("A: 198.18.0.7 [this app's fake-ip, normal]\n")));

  // A session that starts in the future is not connected yet.
  since = clock.now().addSecs(5);
  test::awaitTask(page.runTask());
  EXPECT_EQ(page.vpnStatusText(), QStringLiteral("Not connected"));
  EXPECT_TRUE(page.state().proxied.empty());
}

TEST_F(NetDiagPage, ABlankDomainOrARunningRunStartsNothing) {
  resolver.answers = {{QStringLiteral("example.com"), {QStringLiteral("93.184.216.34")}}};
  resolver.hang << QStringLiteral("example.com");
  NetworkDiagnosticsPage page(sources());
  // Spaces alone count as blank, and the run returns before it sets a VPN status or asks a name.
  page.setDomain(QStringLiteral("   "));
  test::awaitTask(page.runTask());
  EXPECT_FALSE(page.hasVpnStatus());
  EXPECT_TRUE(resolver.asked.isEmpty());

  page.setDomain(QStringLiteral("example.com"));
  // The run goes as far as the lookup within this call, so running() and `asked` can be checked
  // without waiting.
  page.runNetworkDiagnostics();
  EXPECT_TRUE(page.running());
  EXPECT_FALSE(page.canCopy());
  // Ignored because the first run is still in its lookup; a second one would have added another
  // name to `asked`.
  page.runNetworkDiagnostics();
  EXPECT_EQ(resolver.asked.size(), 1);
  // The lookup's limit ends it: a failure row, and the run goes on.
  clock.advance(5000ms);
  // The three direct probes use the real loopback, so this wait is in real time, with 20 seconds
  // as its ceiling.
  vusk::test::waitUntil([&] { return !page.running(); }, 20000);
  EXPECT_FALSE(page.running());
  ASSERT_EQ(page.state().dns.size(), 1u);
  EXPECT_EQ(page.state().dns[0].detail, QStringLiteral("5000ms — timeout"));
  EXPECT_EQ(page.state().direct.size(), 3u);
}

TEST_F(NetDiagPage, AClosedPageIsLeftAloneByItsRun) {
  resolver.answers = {{QStringLiteral("example.com"), {QStringLiteral("93.184.216.34")}}};
  resolver.hang << QStringLiteral("example.com");
  // The baseline is taken before the page exists, so any timer above it belongs to the run.
  const std::size_t idle = clock.pendingTimers();
  auto page = std::make_unique<NetworkDiagnosticsPage>(sources());
  page->runNetworkDiagnostics();
  EXPECT_TRUE(page->running());
  ASSERT_EQ(clock.pendingTimers(), idle + 1) << "the lookup's limit";
  // Destroys the page while its run is suspended in the lookup. The coroutine still wakes later
  // and must notice this before it touches any member.
  page.reset();
  // The lookup answers after the page went: nothing else is asked or probed. The lookup's end
  // takes its limit off the clock; a probe started after it would put its own limit there at
  // once, before any byte reaches the peer.
  resolver.release();
  vusk::test::waitUntil([&] { return clock.pendingTimers() == idle; }, 5000);
  EXPECT_EQ(clock.pendingTimers(), idle) << "no probe after the page went";
  EXPECT_EQ(resolver.asked, QStringList{QStringLiteral("example.com")});
  // An empty log alone would prove little, since a probe might not have connected yet; the timer
  // count above covers that gap.
  EXPECT_EQ(peer.log().size(), 0u);
}

}  // namespace
}  // namespace vusk::screens::tools
