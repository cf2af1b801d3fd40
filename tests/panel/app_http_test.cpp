// The application's proxy rule and the image fetch with its fallback through the local inbound,
// against the stand-in object host and the stand-in SOCKS5 proxy.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTcpSocket>

#include "foundation/clock.h"
#include "net/download_backoff.h"
#include "panel/app_http.h"
#include "net/download_backoff.h"
#include "support/await.h"
#include "testbed/socks/socks_server.h"
#include "testbed/storage/storage_server.h"

namespace vusk::board {
namespace {

using testbed::SocksMode;
using testbed::SocksServer;
using testbed::StorageServer;

// Checks which proxy the application's HTTP traffic is given, and how an image download moves
// between the direct road and the local inbound. The table test calls the rule as a plain
// function; the others install it for the whole process or build an ImageFetcher over a local
// storage server and a SOCKS server. The fetcher asks for the inbound address through a callback
// that reads a fixture member, so a test changes the road by assigning that member. The backoff
// record is shared between fixture and fetcher, which lets a test see which host is marked as
// failing directly.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A port nobody listens on.
int closedPort() {
  QTcpServer s;
  // Port 0 lets the system choose a free port. The number has to be read while the server lives,
  // because its destructor closes the listener and so leaves the port without one.
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

TEST(AppProxyRule, Table) {
  const AppProxyRuleInputs off{false, 7890, std::nullopt};
  const AppProxyRuleInputs on{true, 7890, std::nullopt};
  // The third input wins over the second when it is set: 7890 with 7893 gives a rule for port
  // 7893.
  const AppProxyRuleInputs moved{true, 7890, 7893};
  struct Case {
    const char* url;
    AppProxyRuleInputs in;
    const char* rule;
  } cases[] = {
      {"https://img.example/a.png", off, "DIRECT"},
      {"https://img.example/a.png", on, "PROXY localhost:7890"},
      {"https://img.example/a.png", moved, "PROXY localhost:7893"},
      {"http://127.0.0.1:9090/version", on, "DIRECT"},
      {"http://localhost:9090/version", on, "PROXY localhost:7890"},
      {"https://img.example/a.png", {true, 0, std::nullopt}, "DIRECT"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(appHttpProxyRule(QUrl(QString::fromLatin1(c.url)), c.in), QString::fromLatin1(c.rule))
        << c.url;
  EXPECT_EQ(proxyOfRule("DIRECT").type(), QNetworkProxy::NoProxy);
  EXPECT_EQ(proxyOfRule("PROXY localhost:7890").type(), QNetworkProxy::HttpProxy);
  EXPECT_EQ(proxyOfRule("PROXY localhost:7890").port(), 7890);
  // 99999 does not fit a 16-bit port. It must end as no proxy and not be cut down to 34463 (99999
  // - 65536), which would send traffic to an unrelated port.
  EXPECT_EQ(proxyOfRule("PROXY localhost:99999").type(), QNetworkProxy::NoProxy);
  // An IPv4 address wins even when it comes second in the list; with IPv6 alone, that address is
  // still returned.
  EXPECT_EQ(pickIpv4First({QHostAddress("::1"), QHostAddress("10.0.0.1")}),
            QHostAddress("10.0.0.1"));
  EXPECT_EQ(pickIpv4First({QHostAddress("::1")}), QHostAddress("::1"));
}

// A fetcher made here holds pointers to the clock and the backoff record and a callback into the
// fixture, so it must not outlive the test body.
class ImageFetchTest : public ::testing::Test {
 protected:
  ImageFetchTest() {
    http = storage.addHttp();
    storage.putRaw("/a.png", "PNGDATA", "image/png");
    // The key ends in .png but both the content type and the body are HTML, as when a network
    // answers an image request with a page of its own.
    storage.putRaw("/page.png", "<!doctype html><html><body>blocked</body></html>", "text/html");
  }
  // The rule is process-wide. Clearing it here keeps a lambda installed by one test from deciding
  // the proxies of the next.
  ~ImageFetchTest() override { installAppHttpProxyRule(nullptr); }
  ImageFetcher fetcher(QNetworkAccessManager& inner, QString inbound) {
    ImageFetchDeps deps;
    deps.clock = &clock;
    deps.inner = &inner;
    deps.backoff = &backoff;
    inboundUrl = inbound;
    // The address is read when the callback runs, not when the fetcher is built. The optional is
    // engaged on every call, so "no inbound" is expressed by an empty text and not by nullopt.
    deps.inboundProxyUrl = [this]() -> QCoro::Task<std::optional<QString>> {
      co_return std::optional<QString>(inboundUrl);
    };
    return ImageFetcher(std::move(deps));
  }
  ImageRequestSpec get(const std::string& key) const {
    ImageRequestSpec r;
    r.url = QUrl(q(http.baseUrl() + key));
    return r;
  }
  QString imageKey() const { return QStringLiteral("img|127.0.0.1:") + QString::number(http.port); }

  StorageServer storage;
  testbed::ListenerInfo http;
  SocksServer socks;
  VirtualClock clock;
  // Takes the clock by reference, so the clock has to be declared before it.
  DownloadBackoff backoff{clock};
  QString inboundUrl;
};

TEST_F(ImageFetchTest, OrdinaryClientsNeverSendLoopbackAddressesThroughTheMixedPort) {
  // The rule points at a port that refuses connections and the fetcher has no inbound to fall back
  // on. The body can therefore arrive only if the loopback address skipped the rule.
  const int dead = closedPort();
  installAppHttpProxyRule([dead] { return AppProxyRuleInputs{true, dead, std::nullopt}; });
  QNetworkAccessManager inner;
  auto f = fetcher(inner, QString());
  const ImageAnswer a = vusk::test::awaitTask(f.fetchImageWithFallback(get("/a.png")));
  EXPECT_EQ(a.body, QByteArray("PNGDATA"));
  // Any other host follows the rule to the mixed port; the rule follows the core's state.
  const QList<QNetworkProxy> viaCore =
      QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl("https://img.example/a.png")));
  ASSERT_FALSE(viaCore.isEmpty());
  EXPECT_EQ(viaCore.front().type(), QNetworkProxy::HttpProxy);
  EXPECT_EQ(viaCore.front().hostName(), QStringLiteral("localhost"));
  EXPECT_EQ(viaCore.front().port(), dead);
  installAppHttpProxyRule([] { return AppProxyRuleInputs{false, 7890, std::nullopt}; });
  // On an empty list value(0) gives a default proxy, whose type is not NoProxy, so the check fails
  // cleanly where front() would be undefined.
  EXPECT_EQ(QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl("https://img.example/")))
                .value(0)
                .type(),
            QNetworkProxy::NoProxy);
}

TEST_F(ImageFetchTest,
       HostThatFailsDirectIsFetchedThroughTheInboundThenStaysThereUntilADirectSuccess) {
  // The direct road is blocked: the ordinary client meets a proxy that hangs up at once.
  QTcpServer blocker;
  ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
  int directTries = 0;
  QObject::connect(&blocker, &QTcpServer::newConnection, [&] {
    // Takes every waiting connection, as several may have queued up. deleteLater is used because
    // the loop runs inside a signal of the server that owns the sockets.
    while (QTcpSocket* c = blocker.nextPendingConnection()) {
      ++directTries;
      c->abort();
      c->deleteLater();
    }
  });
  QNetworkAccessManager inner;
  // A proxy set on the manager itself takes the place of the application-wide rule, so even the
  // loopback storage address is sent to the blocker.
  inner.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", blocker.serverPort()));
  auto f = fetcher(inner, q(socks.url()));
  ImageAnswer a = vusk::test::awaitTask(f.fetchImageWithFallback(get("/a.png")));
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, QByteArray("PNGDATA"));
  EXPECT_EQ(socks.tunnelCount(), 1u);
  // The network client may reconnect by itself, so the exact number of tries is not fixed. That is
  // also why the count is saved below and compared afterwards.
  EXPECT_GE(directTries, 1);
  EXPECT_TRUE(backoff.isDownloadBackedOff(imageKey(), false));
  const int triedBefore = directTries;

  // Sticky: the next fetch goes through the inbound first (no direct attempt is needed).
  a = vusk::test::awaitTask(f.fetchImageWithFallback(get("/a.png")));
  EXPECT_EQ(a.body, QByteArray("PNGDATA"));
  EXPECT_EQ(directTries, triedBefore);

  // The inbound (now another one) stops working and the direct road is back: the mark goes,
  // direct wins.
  SocksServer refusing;
  refusing.setMode(SocksMode::RefuseConnect);
  inboundUrl = q(refusing.url());
  inner.setProxy(QNetworkProxy::NoProxy);
  a = vusk::test::awaitTask(f.fetchImageWithFallback(get("/a.png")));
  EXPECT_EQ(a.body, QByteArray("PNGDATA"));
  EXPECT_FALSE(backoff.isDownloadBackedOff(imageKey(), false));
  EXPECT_GE(refusing.connectionCount(), 1u);
  // One client was built for the first inbound and reused by the second fetch; the changed address
  // caused the second build.
  EXPECT_EQ(f.proxyClientBuilds(), 2);
}

TEST_F(ImageFetchTest, WebPageIsNeverHandedOnAsAnImage) {
  QNetworkAccessManager inner;
  struct Case {
    const char* name;
    bool withInbound;
  } cases[] = {{"direct only", false}, {"inbound as well", true}};
  for (const Case& c : cases) {
    auto f = fetcher(inner, c.withInbound ? q(socks.url()) : QString());
    inboundUrl = c.withInbound ? q(socks.url()) : QString();
    try {
      vusk::test::awaitTask(f.fetchImageWithFallback(get("/page.png")));
      // FAIL returns from the test and throws nothing, so the catch below does not swallow it.
      FAIL() << c.name;
    } catch (const ImageFetchError& e) {
      EXPECT_EQ(e.kind(), ImageFetchError::Kind::webPage) << c.name;
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("要的是图片,回来的是网页")));
    }
    // A web page means that the direct road did answer, so the host gets no mark and later fetches
    // still start direct.
    EXPECT_FALSE(backoff.isDownloadBackedOff(imageKey(), false)) << c.name;
  }
  EXPECT_EQ(socks.tunnelCount(), 1u);  // only the case with an inbound tried it
}

TEST_F(ImageFetchTest, ProxyClientIsSharedPerInboundAndRebuiltWhenItChanges) {
  QNetworkAccessManager inner;
  auto f = fetcher(inner, q(socks.url()));
  // Both tasks are created before either is awaited, so the calls may overlap and must still share
  // a single build.
  auto first = f.imageProxyClient();
  auto second = f.imageProxyClient();
  auto c1 = vusk::test::awaitTask(std::move(first));
  auto c2 = vusk::test::awaitTask(std::move(second));
  EXPECT_EQ(c1, c2);
  EXPECT_EQ(f.proxyClientBuilds(), 1);
  SocksServer other;
  inboundUrl = q(other.url());
  auto c3 = vusk::test::awaitTask(f.imageProxyClient());
  EXPECT_NE(c3, c1);
  EXPECT_EQ(f.proxyClientBuilds(), 2);
  // With the address gone the answer is null; the client built for the former inbound is not
  // handed out again.
  inboundUrl.clear();
  EXPECT_EQ(vusk::test::awaitTask(f.imageProxyClient()), nullptr);
}

TEST_F(ImageFetchTest, OtherMethodsGetOneDirectAttemptOnly) {
  QNetworkAccessManager inner;
  // The direct road fails at a closed port while the SOCKS server works, so a fallback would have
  // succeeded. Zero connections there shows that HEAD did not try one.
  inner.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", quint16(closedPort())));
  auto f = fetcher(inner, q(socks.url()));
  ImageRequestSpec head = get("/a.png");
  head.method = "HEAD";
  EXPECT_THROW(vusk::test::awaitTask(f.fetchImageWithFallback(head)), ImageFetchError);
  EXPECT_EQ(socks.connectionCount(), 0u);
}

}  // namespace
}  // namespace vusk::board
