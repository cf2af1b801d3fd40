// The remote-configuration source client over loopback: direct first, the built-in SOCKS5
// proxy after a failure or 3 s of silence, and the logged object-storage errors.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "foundation/clock.h"
#include "panel/certificate_audit.h"
#include "panel/simple_http_client.h"
#include "panel_test_support.h"
#include "support/await.h"
#include "testbed/socks/socks_server.h"
#include "testbed/storage/storage_server.h"

namespace vusk::board {
namespace {

using testbed::Fault;
using testbed::StorageServer;

template <class T>
T awaitHttpVirtual(QCoro::Task<T> task, VirtualClock& clock, Millis step = Millis(10)) {
  return vusk::test::detail::finish<T>(std::move(task), std::chrono::seconds(30), [&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(1000);
    clock.advance(step);
    return true;
  });
}

void runFor(VirtualClock& clock, Millis span, const std::function<bool()>& until = {}) {
  for (Millis t{0}; t < span && !(until && until()); t += Millis(10)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(500);
    clock.advance(Millis(10));
  }
}

// The HTTP client tries a reset GET once more by itself, so the direct road needs two resets.
Fault resetTwice() {
  Fault f = Fault::connectionReset();
  f.times = 2;
  return f;
}

class SourceClientTest : public ::testing::Test {
 protected:
  SourceClientTest() : storage("k") {
    http = storage.addHttp();
    storage.putPlain("/cfg.json", nlohmann::json{{"panels", nlohmann::json::object()}});
  }
  QString url(const std::string& key = "/cfg.json") const {
    return QString::fromStdString(http.baseUrl() + key);
  }
  SimpleHttpClient client(std::optional<QString> proxy) {
    return SimpleHttpClient(clock, [this, proxy]() -> QCoro::Task<std::optional<QString>> {
      ++proxyAsked;
      co_return proxy;
    });
  }

  StorageServer storage;
  testbed::ListenerInfo http;
  VirtualClock clock;
  int proxyAsked = 0;
};

TEST_F(SourceClientTest, DirectAnswerWithinGraceNeverAsksTheProxy) {
  auto c = client(QStringLiteral("socks5://127.0.0.1:1"));
  const auto text = awaitHttpVirtual(c.fetchTextDirectOrViaProxy(url(), Millis(5000)), clock);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->contains(QStringLiteral("panels")));
  EXPECT_EQ(proxyAsked, 0);
  EXPECT_EQ(storage.log().last("/cfg.json")->header("cache-control"), "no-cache");
}

TEST_F(SourceClientTest, RefusedStatusAnswersNoneWithoutTheProxy) {
  auto c = client(QStringLiteral("socks5://127.0.0.1:1"));
  test::LogCapture log;
  EXPECT_EQ(awaitHttpVirtual(c.fetchTextDirectOrViaProxy(url("/none.json"), Millis(5000)), clock),
            std::nullopt);
  EXPECT_EQ(proxyAsked, 0);
  EXPECT_TRUE(log.contains(
      QStringLiteral("[SimpleHttpClient] 响应体: NoSuchKey The specified key does not exist.")));
}

TEST_F(SourceClientTest, ErrorBodiesAreLoggedByCodeOrLength) {
  auto c = client(std::nullopt);
  storage.setFault("/denied.json", Fault::text(403, "<Error><Code>AccessDenied</Code></Error>"));
  storage.setFault("/html.json", Fault::html(403));
  test::LogCapture log;
  EXPECT_EQ(awaitHttpVirtual(c.simpleHttpGet(url("/denied.json"), Millis(5000)), clock),
            std::nullopt);
  EXPECT_TRUE(log.contains(QStringLiteral("[SimpleHttpClient] 响应体: AccessDenied ")));
  EXPECT_EQ(awaitHttpVirtual(c.simpleHttpGet(url("/html.json"), Millis(5000)), clock),
            std::nullopt);
  EXPECT_TRUE(log.contains(QStringLiteral(" 字节,非 OSS 错误格式)")));
}

TEST_F(SourceClientTest, BrokenDirectConnectionGoesThroughTheBuiltInProxy) {
  testbed::SocksServer socks({.username = "user", .password = "p@ss"});
  storage.setFault("/cfg.json", resetTwice());
  auto c =
      client(QStringLiteral("socks5://user:p%40ss@127.0.0.1:") + QString::number(socks.port()));
  test::LogCapture log;
  const auto text = awaitHttpVirtual(c.fetchTextDirectOrViaProxy(url(), Millis(5000)), clock);
  ASSERT_TRUE(text);
  EXPECT_EQ(proxyAsked, 1);
  EXPECT_GE(socks.tunnelCount(), 1u);
  EXPECT_TRUE(log.contains(QStringLiteral("直连不通,同时从内置代理取")));
  EXPECT_TRUE(log.contains(QStringLiteral("经内置代理取到了")));
}

TEST_F(SourceClientTest, SilentDirectRequestStartsTheProxiedOneAfterThreeSeconds) {
  testbed::SocksServer socks;
  storage.setFault("/cfg.json", Fault::delayed(std::chrono::seconds(30)).once());
  auto c = client(socks.url() == "" ? std::nullopt
                                    : std::optional<QString>(QString::fromStdString(socks.url())));
  test::LogCapture log;
  const auto text = awaitHttpVirtual(c.fetchTextDirectOrViaProxy(url(), Millis(8000)), clock);
  ASSERT_TRUE(text);
  EXPECT_TRUE(log.contains(QStringLiteral("直连迟迟没结果,同时从内置代理取")));
  EXPECT_EQ(socks.tunnelCount(), 1u);
  // The direct request ends by its own time limit.
  runFor(clock, Millis(10000), [&] { return log.contains(QStringLiteral("请求超时 (8s)")); });
  EXPECT_TRUE(log.contains(QStringLiteral("请求超时 (8s)")));
}

TEST_F(SourceClientTest, UntrustedCertificateIsAuditedAndFailsLikeAConnectionError) {
  const auto tls = storage.addHttps("tls");
  // Seen from far in the future the leaf has expired: an expired certificate is what the
  // sources' channel audits (an unknown root alone is counted as expected without a trust store).
  clock.setNow(QDateTime::currentDateTimeUtc().addYears(500));
  installPanelCertificateAudit(clock, nullptr);
  auto c = client(std::nullopt);
  const QString u = QString::fromStdString(tls.baseUrlFor("localhost") + "/cfg.json");
  EXPECT_EQ(awaitHttpVirtual(c.fetchTextDirectOrViaProxy(u, Millis(5000)), clock), std::nullopt);
  EXPECT_EQ(proxyAsked, 1);  // the proxy was asked for, and there was none
  // Audited once on the sources' channel, with the trust store counted as empty, and still
  // refused.
  EXPECT_TRUE(panelCertificateAudit().audited(
      tlsAuditKey(QStringLiteral("oss"), QStringLiteral("expired"), true)));
  EXPECT_FALSE(storage.log().last("/cfg.json")) << "no request passed the handshake";
  installPanelCertificateAudit(systemClock(), nullptr);
}

TEST_F(SourceClientTest, NoBuiltInProxyLeavesTheDirectResult) {
  storage.setFault("/cfg.json", resetTwice());
  auto c = client(QStringLiteral("not a socks url"));
  EXPECT_EQ(awaitHttpVirtual(c.fetchTextDirectOrViaProxy(url(), Millis(5000)), clock),
            std::nullopt);
  EXPECT_EQ(proxyAsked, 1);
  EXPECT_EQ(awaitHttpVirtual(firstNonNullResult({}), clock), std::nullopt);
}

}  // namespace
}  // namespace vusk::board
