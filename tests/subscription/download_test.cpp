// Subscription downloads against the stand-in panel and the stand-in SOCKS5 proxy on loopback:
// the single GET, the retry loop, the routes with the back-off table, the limits, and what a
// bad download does to a stored profile (nothing).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "foundation/started_task.h"
#include "platform/credential_store.h"
#include "run_fast.h"
#include "subscription/content_checks.h"
#include "subscription/profile_files.h"
#include "subscription/subscription_downloader.h"
#include "subscription/subscription_settings.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"
#include "testbed/socks/socks_server.h"

namespace vusk {
namespace {

using test::awaitTask;
using testbed::Fault;

// Runs the loop and moves virtual time 6 ms for every 2 ms of real time, so the downloader's
// pauses and limits pass three times faster than real time while a loopback request (a few
// milliseconds) stays far inside even the shortest limit. The loop itself blocks until the
// next event, as the application's does.
template <typename T>
T runVirtual(QCoro::Task<T> task, VirtualClock& clock, Millis maxVirtual = Millis(400'000)) {
  const auto start = clock.monotonic();
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(2);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (clock.monotonic() - start < maxVirtual) clock.advance(Millis(6));
  });
  tick.start();
  return test::detail::finish<T>(std::move(task), std::chrono::seconds(120), [] {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return true;
  });
}

class Downloads : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    installSubscriptionSettings({});
    panel.addHttp();
    base = panel.listener("http").baseUrl();
    testbed::UserSeed seed;
    seed.email = "a@example.com";
    seed.password = "pw";
    seed.upload = 11;
    seed.download = 22;
    seed.transferEnable = 1000;
    seed.expiredAt = 1'900'000'000;
    seed.subscriptionName = "../../Demo Plan";
    panel.addUser(seed);
    url = QString::fromStdString(panel.subscribeUrl("a@example.com", base));
  }
  void TearDown() override {
    test::endDownloads(downloader);
    // Release the clients the downloads left for deletion, so their connections close before
    // the stand-ins stop.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    panel.stop();
    socks.stop();
    installSubscriptionSettings({});
  }
  std::size_t subscribeRequests() { return panel.log().count("/client/subscribe"); }
  // True once the downloader's settled() resumed.
  QCoro::Task<bool> startedSettled() {
    co_await downloader.settled();
    co_return true;
  }
  QString proxyUrl() const { return QString::fromStdString(socks.url()); }

  testbed::PanelServer panel;
  testbed::SocksServer socks;
  std::string base;
  QString url;
  VirtualClock clock;
  DownloadBackoff backoff{clock};
  SubscriptionDownloader downloader{clock, backoff};
};

TEST_F(Downloads, DirectGetReadsBodyUsageFileNameAndSendsFlagAndAgent) {
  SubscriptionSettings s;
  s.userAgent = [] { return QStringLiteral("Vusk\tTest"); };
  installSubscriptionSettings(s);
  const DownloadResponse r =
      awaitTask(downloader.httpDownloadTask(url, newCancelToken(), std::nullopt, false));
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.text.contains(u"proxies:"));
  EXPECT_EQ(r.bytes, r.text.toUtf8());
  ASSERT_TRUE(r.subscriptionInfo);
  EXPECT_EQ(*r.subscriptionInfo, (SubscriptionInfo{11, 22, 1000, 1'900'000'000}));
  EXPECT_EQ(r.fileName, QStringLiteral("Demo Plan"));  // only the last path segment
  const auto req = panel.log().last("/client/subscribe");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->queryValue("flag"), "vusk");
  EXPECT_EQ(req->header("user-agent"), "Vusk?Test");
}

TEST_F(Downloads, ForbiddenIsReturnedOtherStatusesFail) {
  panel.setFault("/client/subscribe", Fault::text(403, "plan has ended"));
  const DownloadResponse r =
      awaitTask(downloader.httpDownloadTask(url, newCancelToken(), std::nullopt, false));
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.text, QStringLiteral("plan has ended"));
  EXPECT_EQ(decideExpiredResponse(r.text, r.status, std::nullopt, r.subscriptionInfo, 0),
            SubResponseType::expired);
  for (int status : {404, 500, 502}) {
    panel.setFault("/client/subscribe", Fault::text(status, "x"));
    try {
      awaitTask(downloader.httpDownloadTask(url, newCancelToken(), std::nullopt, false));
      FAIL() << status;
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.kind(), DownloadErrorKind::http);
      EXPECT_EQ(e.message(), QStringLiteral("HTTP ") + QString::number(status));
    }
  }
}

TEST_F(Downloads, UntrustedCertificateIsAHandshakeError) {
  const auto tls = panel.addHttps("tls");
  const QString tlsUrl = QString::fromStdString(panel.subscribeUrl("a@example.com", tls.baseUrl()));
  try {
    awaitTask(downloader.httpDownloadTask(tlsUrl, newCancelToken(), std::nullopt, false));
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadErrorKind::tls);
    EXPECT_TRUE(isRetryableDownloadError(e));
    EXPECT_FALSE(e.text().contains(u"token=")) << e.text().toStdString();
  }
}

// The built-in proxy's host as the downloads use it: a literal stands as it is, a name is looked
// up (the clock stands still here, so only the lookup's own answer can end the wait), and an
// empty host is refused at once.
TEST(ProxyHost, ResolvesLiteralsAndNamesAndRefusesAnEmptyHost) {
  VirtualClock still;
  struct Case {
    const char* host;
    QStringList accepted;  // empty: a socket error
  };
  const Case cases[] = {
      {"127.0.0.1", {"127.0.0.1"}},
      {" [::1] ", {"::1"}},
      {"localhost", {"127.0.0.1", "::1"}},
      {"", {}},
      {"[]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    try {
      const QString got = awaitTask(resolveDownloadProxyHost(QString::fromUtf8(c.host), still),
                                    std::chrono::seconds(10));
      EXPECT_TRUE(c.accepted.contains(got)) << got.toStdString();
    } catch (const DownloadError& e) {
      EXPECT_TRUE(c.accepted.isEmpty()) << e.what();
    }
  }
}

TEST_F(Downloads, ThroughSocksProxy) {
  socks.setCredentials("u", "p@ss");
  const QString proxy =
      QStringLiteral("socks5://u:p%40ss@127.0.0.1:") + QString::number(socks.port());
  const DownloadResponse r =
      awaitTask(downloader.httpDownloadTask(url, newCancelToken(), proxy, true));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(socks.tunnelCount(), 1u);
  EXPECT_EQ(socks.targets().at(0).username, "u");
}

TEST_F(Downloads, RetriesThroughProxy404OnceAnd502ThreeTimes) {
  panel.setFault("/client/subscribe", Fault::text(404, "gone"));
  {
    DownloadDeadline deadline(clock, Millis(80'000));
    EXPECT_THROW(runVirtual(downloader.runDownloadTaskWithRetries(url, deadline, newCancelToken(),
                                                                  proxyUrl()),
                            clock),
                 DownloadError);
  }
  EXPECT_EQ(subscribeRequests(), 1u);
  panel.log().clear();
  panel.setFault("/client/subscribe", Fault::text(502, "bad gateway"));
  const auto start = clock.monotonic();
  {
    DownloadDeadline deadline(clock, Millis(80'000));
    try {
      runVirtual(downloader.runDownloadTaskWithRetries(url, deadline, newCancelToken(), proxyUrl()),
                 clock);
      FAIL();
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("HTTP 502"));
    }
  }
  EXPECT_EQ(subscribeRequests(), 3u);
  EXPECT_GE(clock.monotonic() - start, Millis(4'000));  // two 2 s pauses
}

TEST_F(Downloads, DirectFailureThenProxySuccessBlocksHostAndNextGoesProxyFirst) {
  panel.setFault("/client/subscribe", Fault::text(502, "bad gateway").once());
  const DownloadResult first = runVirtual(downloader.downloadDirectFirst(url, proxyUrl()), clock);
  EXPECT_FALSE(first.bytes.isEmpty());
  EXPECT_EQ(socks.tunnelCount(), 1u);
  const QString key = *downloadHostKey(url);
  EXPECT_TRUE(backoff.isDownloadBackedOff(key, false));
  EXPECT_EQ(backoff.streakOf(key), 1);
  const Json table = backoff.serializeDownloadBackoff();
  // Five minutes from the failure (virtual time has moved on a little since).
  const qint64 left = table[key.toStdString()]["until"].get<qint64>() - clock.nowMs();
  EXPECT_LE(left, 5 * 60'000);
  EXPECT_GT(left, 5 * 60'000 - 5'000);

  panel.log().clear();
  socks.resetCounters();
  runVirtual(downloader.downloadDirectFirst(url, proxyUrl()), clock);
  EXPECT_EQ(socks.tunnelCount(), 1u);  // proxy first
  EXPECT_EQ(subscribeRequests(), 1u);  // and no direct attempt
}

TEST_F(Downloads, DirectFailureWithoutProxyFailsWithThatError) {
  panel.setFault("/client/subscribe", Fault::text(404, "no"));
  try {
    runVirtual(downloader.downloadDirectFirst(url, std::nullopt), clock);
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("HTTP 404"));
  }
  EXPECT_EQ(subscribeRequests(), 1u);
}

TEST_F(Downloads, CutDirectIsRetriedDirectly) {
  // The HTTP client itself sends a request once more after a reset connection; two resets in a
  // row reach the downloader, whose direct retry then succeeds.
  Fault reset = Fault::connectionReset();
  reset.times = 2;
  panel.setFault("/client/subscribe", reset);
  const DownloadResult r = runVirtual(downloader.downloadDirectFirst(url, std::nullopt), clock);
  EXPECT_FALSE(r.bytes.isEmpty());
  EXPECT_EQ(subscribeRequests(), 3u);
}

TEST_F(Downloads, HeadTimeoutOnTheInjectedClock) {
  panel.setFault("/client/subscribe", Fault::delayed(std::chrono::seconds(20)));
  try {
    runVirtual(
        downloader.httpDownloadTask(url, newCancelToken(), std::nullopt, false, Millis(10'000)),
        clock);
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadErrorKind::timeout);
    EXPECT_EQ(e.message(), QStringLiteral("下载超时"));
    EXPECT_EQ(e.duration(), Millis(10'000));
  }
}

TEST_F(Downloads, DeadlineCancelsTheAttempt) {
  panel.setFault("/client/subscribe", Fault::delayed(std::chrono::seconds(20)));
  DownloadDeadline deadline(clock, Millis(3'000));
  auto self = &downloader;
  const QString u = url;
  try {
    runVirtual(downloader.runWithDownloadDeadline(deadline,
                                                  [self, u](DownloadCancelTokenPtr t) {
                                                    return self->httpDownloadTask(
                                                        u, t, std::nullopt, false);
                                                  }),
               clock);
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("下载总时间用完"));
    EXPECT_EQ(e.duration(), Millis(3'000));
  }
  // Used up: the next attempt is refused at once.
  clock.advance(Millis(1'000));
  EXPECT_THROW(awaitTask(downloader.runWithDownloadDeadline(deadline,
                                                            [self, u](DownloadCancelTokenPtr t) {
                                                              return self->httpDownloadTask(
                                                                  u, t, std::nullopt, false);
                                                            })),
               DownloadError);
}

TEST_F(Downloads, CancelledTokenFailsAtOnce) {
  auto token = newCancelToken();
  token->cancel();
  try {
    awaitTask(downloader.httpDownloadTask(url, token, std::nullopt, false));
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Exception: 任务已取消"));
  }
  EXPECT_EQ(subscribeRequests(), 0u);
}

TEST_F(Downloads, CloseEndsTheDownloadsInFlightAndLaterOnesAndSettledWaitsForTheirEnd) {
  EXPECT_TRUE(awaitTask(startedSettled(), std::chrono::milliseconds(500))) << "nothing runs";
  panel.setFault("/client/subscribe", Fault::delayed(std::chrono::seconds(20)));
  // The whole road (direct first, then the fallbacks) and a single candidate GET, both waiting
  // on the answer; virtual time stands still, so only the close can end them.
  auto road = startTask<DownloadResult>(downloader.downloadDirectFirst(url, std::nullopt));
  auto candidate = startTask<DownloadResult>(downloader.downloadCandidate(url));
  // The stand-in logs a request when it answers: both are out once it holds two at a time.
  vusk::test::waitUntil([&] { return panel.peakConcurrent("/client/subscribe") >= 2; }, 10000);
  ASSERT_EQ(panel.peakConcurrent("/client/subscribe"), 2);
  ASSERT_FALSE(road->done);
  ASSERT_FALSE(candidate->done);
  auto idle = startTask(downloader.settled());
  EXPECT_FALSE(idle->done) << "two downloads still run";

  downloader.close();
  for (const auto& started : {road, candidate}) {
    try {
      awaitTask(resultOf<DownloadResult>(started), std::chrono::seconds(5));
      ADD_FAILURE() << "a closed download gave an answer";
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.text(), QStringLiteral("Exception: 任务已取消"));
    }
  }
  EXPECT_TRUE(awaitTask(resultOf<bool>(idle), std::chrono::seconds(5)));
  EXPECT_EQ(clock.pendingTimers(), 0u) << "no limit of theirs is left on the clock";

  // Later downloads fail at once without a request (the stand-in now answers at once).
  panel.clearFault("/client/subscribe");
  EXPECT_THROW(awaitTask(downloader.downloadCandidate(url)), DownloadError);
  EXPECT_THROW(awaitTask(downloader.httpDownloadTask(url, newCancelToken(), std::nullopt, false)),
               DownloadError);
  // Nothing of theirs runs on (a request whose answer they awaited is logged before it is sent).
  EXPECT_TRUE(awaitTask(startedSettled(), std::chrono::milliseconds(500))) << "nothing runs";
  EXPECT_EQ(subscribeRequests(), 0u);
}

TEST_F(Downloads, BodyAboveTheCapIsFinal) {
  SubscriptionSettings s;
  s.maxBodyBytes = 4096;
  installSubscriptionSettings(s);
  panel.setFault("/client/subscribe", Fault::longText(100'000));
  try {
    runVirtual(downloader.downloadDirectFirst(url, proxyUrl()), clock);
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadErrorKind::tooLarge);
    EXPECT_FALSE(isRetryableDownloadError(e));
    EXPECT_FALSE(worthFallbackRoute(e));
  }
  EXPECT_EQ(subscribeRequests(), 1u);  // no other route tried
  EXPECT_EQ(socks.tunnelCount(), 0u);
}

// A peer that promises more body than it sends, then closes.
class TruncatingPeer {
 public:
  TruncatingPeer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      QTcpSocket* s = server_.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
        s->readAll();
        s->write(
            "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nContent-Type: text/plain\r\n\r\n"
            "proxies:\n  - {name: a, type: ss, server: 1.2.3.4, port: 1");
        s->flush();
        s->disconnectFromHost();
      });
    });
  }
  QString url() const {
    return QStringLiteral("http://127.0.0.1:%1/sub?token=t").arg(server_.serverPort());
  }

 private:
  QTcpServer server_;
};

TEST_F(Downloads, TruncatedDownloadFailsAndTheStoredProfileStays) {
  platform::MemoryCredentialStore creds;
  ProfileFileStore files(tempPath("support"), creds, clock);
  Profile profile{.id = "t1", .url = "x"};
  const QString good = QString::fromStdString(testbed::PanelServer::demoSubscriptionYaml());
  awaitTask(files.writeValidatedProfile(profile, good.toUtf8()));
  TruncatingPeer peer;
  try {
    runVirtual(downloader.httpDownloadTask(peer.url(), newCancelToken(), std::nullopt, false),
               clock);
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadErrorKind::socket);
    EXPECT_TRUE(isConnectionCutError(e));
    EXPECT_FALSE(e.text().contains(u"token=t")) << e.text().toStdString();
  }
  EXPECT_EQ(files.readProfileFileText(files.profileFilePath(QStringLiteral("t1"))), good);
}

TEST_F(Downloads, HtmlBodyFromServerNeverReplacesTheProfile) {
  platform::MemoryCredentialStore creds;
  ProfileFileStore files(tempPath("support"), creds, clock);
  Profile profile{.id = "h1", .url = url.toStdString()};
  const DownloadResult good = runVirtual(downloader.downloadDirectFirst(url, std::nullopt), clock);
  awaitTask(files.writeValidatedProfile(profile, good.bytes));
  panel.setFault("/client/subscribe", Fault::html(200));
  const DownloadResult page = runVirtual(downloader.downloadDirectFirst(url, std::nullopt), clock);
  EXPECT_EQ(validateSubscriptionBody(QString::fromUtf8(page.bytes)).left(30),
            validateSubscriptionBody(QStringLiteral("<html>") + QString(100, u' ')).left(30));
  EXPECT_THROW(awaitTask(files.writeValidatedProfile(profile, page.bytes)), ProfileContentError);
  EXPECT_EQ(files.readProfileFileBytes(files.profileFilePath(QStringLiteral("h1"))), good.bytes);
}

TEST_F(Downloads, TenThousandNodesDownloadAndStore) {
  std::string yaml = "proxies:\n";
  for (int i = 0; i < 10'000; ++i)
    yaml += "  - {name: node-" + std::to_string(i) +
            ", type: ss, server: 10.0.0.1, port: 8388, cipher: aes-128-gcm, password: pw}\n";
  yaml += "proxy-groups:\n  - {name: P, type: select, proxies: [node-0]}\nrules:\n  - MATCH,P\n";
  panel.setSubscriptionYaml("a@example.com", yaml);
  const DownloadResult r = awaitTask(downloader.downloadDirectFirst(url, std::nullopt));
  ASSERT_EQ(r.bytes.size(), qsizetype(yaml.size()));
  platform::MemoryCredentialStore creds;
  ProfileFileStore files(tempPath("support"), creds, clock);
  Profile profile{.id = "big", .url = "x"};
  awaitTask(files.writeValidatedProfile(profile, r.bytes));
  EXPECT_EQ(files.readProfileFileBytes(files.profileFilePath(QStringLiteral("big"))), r.bytes);
  const auto config = awaitTask(files.getProfileConfig(QStringLiteral("big")));
  EXPECT_EQ(config["proxies"].size(), 10'000u);
}

TEST_F(Downloads, LocalCorePortIsTheLastRoute) {
  // The stand-in SOCKS port is no HTTP proxy, so this route fails and the earlier failure is
  // what the caller sees.
  DownloadEnvironment env;
  env.localCoreMixedPort = [this] { return std::optional<int>(socks.port()); };
  SubscriptionDownloader withCore(clock, backoff, env);
  panel.setFault("/client/subscribe", Fault::connectionReset());
  try {
    runVirtual(withCore.downloadDirectFirst(url, std::nullopt), clock);
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadErrorKind::socket);
  }
  EXPECT_GE(socks.connectionCount(), 1u);
}

}  // namespace
}  // namespace vusk
