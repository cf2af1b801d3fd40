// Racing the panel's addresses against stand-in panel listeners on loopback, directly and
// through the stand-in SOCKS5 proxy.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSslCertificate>
#include <QThread>

#include "foundation/clock.h"
#include "panel/domain_racing.h"
#include "panel/panel_transport.h"
#include "panel_test_support.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "testbed/panel/panel_server.h"
#include "testbed/socks/socks_server.h"

namespace vusk::board {
namespace {

using testbed::Fault;
using testbed::PanelServer;
using testbed::SocksServer;

QString racingQ(const std::string& s) { return QString::fromStdString(s); }

class DomainRacingTest : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    setAdditionalTrustedRoots(
        QSslCertificate::fromData(QByteArray::fromStdString(panel.ca().certPem())));
  }
  void TearDown() override { setAdditionalTrustedRoots({}); }
  PanelServer panel;
  VirtualClock clock;
  DomainRacer racer{clock};
};

TEST_F(DomainRacingTest, NotFoundCountsAsReachableBadGatewayDoesNot) {
  auto a = panel.addHttp("a");
  auto b = panel.addHttp("b");
  panel.setFault("/guest/comm/config", Fault::json(404, "nope"));
  const auto found = vusk::test::awaitTask(racer.racePanelDomains({racingQ(a.baseUrl())}, true));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->domain, racingQ(a.baseUrl()));
  EXPECT_FALSE(found->viaProxy);
  panel.setFault("/guest/comm/config", Fault::json(502, "bad gateway"));
  test::LogCapture logs;
  EXPECT_FALSE(
      vusk::test::awaitTask(racer.racePanelDomains({racingQ(b.baseUrl())}, true)).has_value());
  EXPECT_TRUE(logs.contains(QStringLiteral("HTTP 502,判不可达")));
  EXPECT_TRUE(logs.contains(QStringLiteral("所有域名测试都失败")));
  // The probe asks for the guest configuration under the API prefix with its own headers.
  const auto probe = panel.log().last("/guest/comm/config");
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->path, "/api/v1/guest/comm/config");
  EXPECT_EQ(probe->header("accept"), "*/*");
}

TEST_F(DomainRacingTest, SchemeAddedOnlyWhenAsked) {
  auto tls = panel.addHttps("tls", "127.0.0.1", {"localhost"});
  const QString bare = QStringLiteral("localhost:") + QString::number(tls.port);
  const auto with = vusk::test::awaitTask(racer.racePanelDomains({bare}, true));
  ASSERT_TRUE(with.has_value());
  EXPECT_EQ(with->domain, QStringLiteral("https://") + bare);
  const auto without = vusk::test::awaitTask(racer.racePanelDomains({bare}, false));
  ASSERT_TRUE(without.has_value());
  EXPECT_EQ(without->domain, bare);
}

TEST_F(DomainRacingTest, ThreeDomainsAndOneProxyGiveSixNumberedProbes) {
  auto a = panel.addHttp("a");
  auto b = panel.addHttp("b");
  auto c = panel.addHttp("c");
  panel.setFault("/guest/comm/config", Fault::json(503, "down"));
  SocksServer socks;
  // socks5h:// is a SOCKS URL like socks5:// (the proxy resolves the name).
  const QString proxy =
      QStringLiteral("socks5h://") + racingQ(socks.host()) + u':' + QString::number(socks.port());
  test::LogCapture logs;
  const auto none = vusk::test::awaitTask(racer.racePanelDomains(
      {racingQ(a.baseUrl()), racingQ(b.baseUrl()), racingQ(c.baseUrl())}, true, {proxy}));
  EXPECT_FALSE(none.has_value());
  EXPECT_TRUE(logs.contains(QStringLiteral("共 6 个测试")));
  for (int n = 0; n < 6; ++n)
    EXPECT_TRUE(logs.contains(QStringLiteral("开始测试域名 #") + QString::number(n) + u':')) << n;
  EXPECT_FALSE(logs.contains(QStringLiteral("开始测试域名 #6")));
  EXPECT_EQ(socks.tunnelCount(), 3u);
  EXPECT_EQ(panel.log().count("/guest/comm/config"), 6u);
  // Odd numbers went through the proxy.
  EXPECT_TRUE(logs.contains(QStringLiteral("域名 #1 配置SOCKS5代理")));
  EXPECT_FALSE(logs.contains(QStringLiteral("域名 #0 配置SOCKS5代理")));
}

TEST_F(DomainRacingTest, ProxyWinnerCarriesItsProxy) {
  auto a = panel.addHttp("a");
  SocksServer socks;
  // The direct probe is refused (nothing listens there); through the proxy the name reaches a.
  const QString proxy = racingQ(socks.url());
  socks.mapHost("panel-a.test", "127.0.0.1");
  const QString viaName = QStringLiteral("http://panel-a.test:") + QString::number(a.port);
  const auto won = vusk::test::awaitTask(racer.racePanelDomains({viaName}, true, {proxy}));
  ASSERT_TRUE(won.has_value());
  EXPECT_TRUE(won->viaProxy);
  EXPECT_EQ(won->proxy.value_or(QString()), proxy);
  EXPECT_TRUE(won->toString().contains(QStringLiteral("[代理: ")));
}

TEST(DomainRaceTexts, MaskedDomainAndRoute) {
  EXPECT_EQ(DomainRacingResult({QStringLiteral("panel.example.com"), false, std::nullopt, 120})
                .toString(),
            QStringLiteral("DomainRacingResult(domain: pan***com [直连], responseTime: 120ms)"));
  const QString viaProxy = DomainRacingResult({QStringLiteral("panel.example.com"), true,
                                               QStringLiteral("socks5://u:p@10.0.0.1:1080"), 80})
                               .toString();
  EXPECT_TRUE(viaProxy.contains(QStringLiteral(" [代理: "))) << viaProxy.toStdString();
  EXPECT_FALSE(viaProxy.contains(QStringLiteral("u:p@"))) << viaProxy.toStdString();
  EXPECT_TRUE(viaProxy.endsWith(QStringLiteral("], responseTime: 80ms)")));
}

TEST_F(DomainRacingTest, FullRaceReturnsAtTheFirstSuccessAndCallsBackLater) {
  auto fast = panel.addHttp("fast");
  auto called = std::make_shared<std::optional<QList<DomainRacingResult>>>();
  // Stand-ins of their own: one answers late, one fails.
  PanelServer late;
  auto lateListener = late.addHttp("late");
  late.setFault("/guest/comm/config", Fault::delayed(std::chrono::milliseconds(400)));
  PanelServer broken;
  auto brokenListener = broken.addHttp("broken");
  broken.setFault("/guest/comm/config", Fault::json(500, "x"));
  const auto early = vusk::test::awaitTask(racer.racePanelDomainsFull(
      {racingQ(lateListener.baseUrl()), racingQ(fast.baseUrl()), racingQ(brokenListener.baseUrl())},
      [called](QList<DomainRacingResult> all) { *called = all; }));
  ASSERT_EQ(early.size(), 1);
  EXPECT_EQ(early[0].domain, racingQ(fast.baseUrl()));
  EXPECT_FALSE(called->has_value());
  vusk::test::waitUntil([&] { return called->has_value(); }, 5000);
  ASSERT_TRUE(called->has_value());
  ASSERT_EQ((*called)->size(), 2);
  QStringList domains;
  for (const auto& r : **called) domains << r.domain;
  EXPECT_TRUE(domains.contains(racingQ(fast.baseUrl())));
  EXPECT_TRUE(domains.contains(racingQ(lateListener.baseUrl())));
}

TEST_F(DomainRacingTest, FullRaceWithNothingAnsweringNeverCallsBack) {
  PanelServer silent;
  auto s1 = silent.addHttp("s1");
  auto s2 = silent.addHttp("s2");
  silent.setFault("/guest/comm/config", Fault::delayed(std::chrono::seconds(30)));
  test::LogCapture logs;
  bool called = false;
  const auto early = vusk::test::awaitTask(
      racer.racePanelDomainsFull({racingQ(s1.baseUrl()), racingQ(s2.baseUrl())},
                                 [&called](QList<DomainRacingResult>) { called = true; }),
      clock, Millis(25'000), Millis(100));
  EXPECT_TRUE(early.isEmpty());
  // What could still call back has ended: both probes at their limit, the collection with none
  // reachable, and nothing of the race is left on the clock, however far it moves on.
  EXPECT_EQ(logs.count(QStringLiteral(") 超时")), 2) << logs.joined().toStdString();
  EXPECT_TRUE(logs.contains(QStringLiteral("全量收集完成：0/2 可达")));
  clock.advance(Millis(60'000));
  EXPECT_EQ(clock.pendingTimers(), 0u);
  EXPECT_FALSE(called);
  silent.stop();
}

// The racer's owner ends the probes still in flight when it goes: the silent listener's probe
// ends as cancelled at once (the full race then hands over what it found), and nothing is left
// to wake on a clock that is gone when the listener closes its connections later.
TEST_F(DomainRacingTest, CancellingEveryProbeEndsTheRacesBeforeTheirClockGoes) {
  auto fast = panel.addHttp("fast");
  PanelServer silent;
  auto s1 = silent.addHttp("s1");
  silent.setFault("/guest/comm/config", Fault::delayed(std::chrono::seconds(30)));
  auto called = std::make_shared<std::optional<QList<DomainRacingResult>>>();
  test::LogCapture logs;
  {
    VirtualClock own;
    DomainRacer owned{own};
    const auto early = vusk::test::awaitTask(
        owned.racePanelDomainsFull({racingQ(s1.baseUrl()), racingQ(fast.baseUrl())},
                                   [called](QList<DomainRacingResult> all) { *called = all; }));
    ASSERT_EQ(early.size(), 1);
    EXPECT_FALSE(called->has_value()) << "the silent probe is still out";
    owned.cancelAll();
    ASSERT_TRUE(called->has_value());
    ASSERT_EQ((*called)->size(), 1);
    EXPECT_EQ((**called)[0].domain, racingQ(fast.baseUrl()));
    EXPECT_TRUE(logs.contains(QStringLiteral("测试完成但已被取消")));
  }
  silent.stop();
  // A race of another racer, run after the listener closed, comes back once the loop has read
  // every connection that was readable before it: the closed probe handed over nothing more.
  VirtualClock later;
  DomainRacer next{later};
  EXPECT_TRUE(
      vusk::test::awaitTask(next.racePanelDomains({racingQ(fast.baseUrl())}, false)).has_value());
  ASSERT_EQ((*called)->size(), 1);
  EXPECT_EQ((**called)[0].domain, racingQ(fast.baseUrl()));
  EXPECT_EQ(logs.count(QStringLiteral("测试完成但已被取消")), 1);
}

TEST(DomainRacingRules, ProbeUrlAndTargets) {
  EXPECT_EQ(panelProbeUrl(QStringLiteral("a.com/"), QStringLiteral("api/v2/")),
            QStringLiteral("https://a.com/api/v2/guest/comm/config"));
  EXPECT_EQ(panelProbeUrl(QStringLiteral("http://1.2.3.4:80"), QString()),
            QStringLiteral("http://1.2.3.4:80/api/v1/guest/comm/config"));
  EXPECT_TRUE(isIpPortTarget(QStringLiteral("1.2.3.4:8443")));
  EXPECT_TRUE(isIpPortTarget(QStringLiteral("[::1]:8443")));
  EXPECT_FALSE(isIpPortTarget(QStringLiteral("a.com:8443")));
  const auto sorted = sortAndDedupeRaceResults({{QStringLiteral("https://B.com"), false, {}, 30},
                                                {QStringLiteral("https://a.com"), false, {}, 10},
                                                {QStringLiteral("https://b.com"), false, {}, 20}});
  ASSERT_EQ(sorted.size(), 2);
  EXPECT_EQ(sorted[0].domain, QStringLiteral("https://a.com"));
  EXPECT_EQ(sorted[1].domain, QStringLiteral("https://b.com"));
}

}  // namespace
}  // namespace vusk::board

namespace vusk::board {
namespace {

TEST_F(DomainRacingTest, CustomCaServesOnlyDirectProbesOfAddressAndPortTargets) {
  setAdditionalTrustedRoots({});  // the platform's roots do not know the stand-in's CA
  auto tls = panel.addHttps("ip", "127.0.0.1", {"localhost"});
  const QString target = QStringLiteral("127.0.0.1:") + QString::number(tls.port);
  const QString byName = QStringLiteral("https://localhost:") + QString::number(tls.port);
  SocksServer socks;
  const std::string caFile = (root / "ca.crt").string();
  panel.ca().writeCertPem(caFile);
  auto directWins = [&](const QString& domain, QStringList proxies = {}) {
    // Only the direct probe counts here: one via the proxy would use the platform's roots.
    const auto r = vusk::test::awaitTask(racer.racePanelDomains({domain}, false, proxies));
    return r && !r->viaProxy;
  };
  EXPECT_FALSE(directWins(target));  // no custom CA configured
  racer.setCustomCaPath(QString::fromStdString(caFile));
  EXPECT_TRUE(directWins(target));
  EXPECT_FALSE(directWins(byName));  // a named target keeps the platform's roots
  const auto viaProxy =
      vusk::test::awaitTask(racer.racePanelDomains({target}, false, {racingQ(socks.url())}));
  EXPECT_TRUE(viaProxy.has_value() && !viaProxy->viaProxy);
  EXPECT_GE(socks.tunnelCount(), 1u);
  // Another path that holds no certificate: the platform's roots again, nothing kept.
  racer.setCustomCaPath(QString::fromStdString((root / "missing.crt").string()));
  test::LogCapture logs;
  EXPECT_FALSE(directWins(target));
  EXPECT_TRUE(logs.contains(QStringLiteral("CA证书加载失败")));
}

}  // namespace
}  // namespace vusk::board
