// The node change watcher against the stand-in panel: the fingerprint answer and its strict
// form, the server-list signature where the panel has no fingerprint endpoint (and the 24-hour
// mark), the rate limit, the pause after three failed asks, re-pulls only on a change (and
// again after a failed re-pull), the fingerprint taken around a download, and the DNS flush
// limit.

#include <gtest/gtest.h>

#include <qcoro/qcoronetworkreply.h>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "subscription/node_change_watcher.h"
#include "support/await.h"
#include "testbed/panel/panel_server.h"

namespace vusk {
namespace {

using test::awaitTask;
using testbed::Fault;

TEST(NodesFingerprint, OnlyTheStrictFormIsAccepted) {
  const std::string hex40 = std::string(40, 'a');
  struct Case {
    Json answer;
    std::optional<std::string> fp;
  };
  const Case cases[] = {
      {Json{{"data", {{"fp", "vuskfp1:12-" + hex40}}}}, "vuskfp1:12-" + hex40},
      {Json{{"data", {{"fp", "vuskfp1:12-" + std::string(40, 'A')}}}}, std::nullopt},
      {Json{{"data", {{"fp", "vuskfp1:12-" + hex40 + "0"}}}}, std::nullopt},
      {Json{{"data", {{"fp", "vuskfp1:-" + hex40}}}}, std::nullopt},
      {Json{{"data", {{"fp", 5}}}}, std::nullopt},
      {Json{{"data", "vuskfp1:12-" + hex40}}, std::nullopt},
      {Json{{"fp", "vuskfp1:12-" + hex40}}, std::nullopt},
      {Json::array(), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = parseNodesFingerprint(c.answer);
    if (c.fp) {
      EXPECT_EQ(got, QString::fromStdString(*c.fp)) << c.answer.dump();
    } else {
      EXPECT_FALSE(got) << c.answer.dump();
    }
  }
}

TEST(NodesFingerprint, ServerListSignature) {
  // The hash in its signed form: FNV-1a 64 of "" is 0xcbf29ce484222325 (top bit set).
  EXPECT_EQ(fnv1a64SignedHex(QByteArray()), QStringLiteral("-340d631b7bdddcdb"));
  EXPECT_EQ(fnv1a64SignedHex(QByteArrayLiteral("a")), QStringLiteral("-509c23b379fe1374"));
  const QString one = QStringLiteral(
      R"({"data":[{"id":1,"type":"vmess","name":"A","rate":"1","tags":["x"],"version":2}]})");
  const auto sig = nodesSignatureFromServerList(one);
  ASSERT_TRUE(sig);
  const QString line = QStringLiteral(R"([1,"vmess","A","1",["x"],2])");
  EXPECT_EQ(*sig, QStringLiteral("nodes2:1-") + fnv1a64SignedHex(line.toUtf8()));
  // Missing keys are null; reordering the list changes the signature.
  const QString ab = QStringLiteral(R"({"data":[{"id":1,"name":"A"},{"id":2,"name":"B"}]})");
  const QString ba = QStringLiteral(R"({"data":[{"id":2,"name":"B"},{"id":1,"name":"A"}]})");
  ASSERT_TRUE(nodesSignatureFromServerList(ab));
  EXPECT_NE(nodesSignatureFromServerList(ab), nodesSignatureFromServerList(ba));
  EXPECT_EQ(nodesSignatureFromServerList(ab)->left(9), QStringLiteral("nodes2:2-"));
  for (const char* bad : {"", "not json", R"({"data":{}})", R"({"data":[{"name":"A"}]})",
                          R"({"data":[{"id":null}]})", R"({"data":[5]})", "[]"})
    EXPECT_FALSE(nodesSignatureFromServerList(QString::fromUtf8(bad))) << bad;
  EXPECT_FALSE(nodesSignatureFromServerList(std::nullopt));
}

// A request failure with the HTTP status the panel answered.
struct PanelHttpError : std::runtime_error {
  explicit PanelHttpError(int s) : std::runtime_error("HTTP " + std::to_string(s)), status(s) {}
  int status;
};

class Watcher : public ::testing::Test {
 protected:
  void SetUp() override {
    panel.addHttp();
    base = QString::fromStdString(panel.listener("http").baseUrl());
    testbed::UserSeed seed;
    seed.email = "w@example.com";
    seed.password = "pw";
    panel.addUser(seed);
    auth = QString::fromStdString(panel.issueAuth(seed.email));
    requests.getFingerprint = [this] { return getJson(QStringLiteral("/user/vusk/nodes-fp")); };
    requests.fetchServerList = [this] { return serverList(); };
    requests.httpStatusOf = [](std::exception_ptr e) -> std::optional<int> {
      try {
        std::rethrow_exception(e);
      } catch (const PanelHttpError& h) {
        return h.status;
      } catch (...) {
      }
      return std::nullopt;
    };
  }
  void TearDown() override {
    nam.clearConnectionCache();  // closes kept-alive connections so the stand-in stops at once
    QCoreApplication::processEvents();
    panel.stop();
  }

  QCoro::Task<QNetworkReply*> get(QString path) {
    QNetworkRequest request(QUrl(base + QString::fromStdString(panel.apiPrefix()) + path));
    request.setRawHeader("Authorization", auth.toUtf8());
    QNetworkReply* reply = nam.get(request);
    co_await qCoro(reply).waitForFinished();
    reply->deleteLater();
    co_return reply;
  }
  QCoro::Task<Json> getJson(QString path) {
    QNetworkReply* reply = co_await get(path);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) throw PanelHttpError(status);
    co_return Json::parse(reply->readAll().toStdString());
  }
  QCoro::Task<ServerListAnswer> serverList() {
    QNetworkReply* reply = co_await get(QStringLiteral("/user/server/fetch"));
    ServerListAnswer out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (out.status >= 400) throw PanelHttpError(out.status);
    out.body = QString::fromUtf8(reply->readAll());
    out.etag = QString::fromUtf8(reply->rawHeader("etag"));
    co_return out;
  }
  std::size_t fpAsks() { return panel.log().count("/user/vusk/nodes-fp"); }

  NodeWatcherHooks hooks() {
    NodeWatcherHooks h;
    h.fetch = [this](std::optional<QString> known) -> QCoro::Task<NodesFingerprintAnswer> {
      ++fetches;
      if (failFetch) throw std::runtime_error("panel unreachable");
      return fetchNodesFingerprint(requests, mark, clock, std::move(known));
    };
    h.repullSubscriptionOnce = [this]() -> QCoro::Task<bool> {
      ++repulls;
      co_return repullSucceeds;
    };
    h.refreshIfSubscriptionStale = [this]() -> QCoro::Task<bool> {
      ++staleRefreshes;
      co_return false;
    };
    h.randomUpTo = [this](int max) {
      lastRandomMax = max;
      return 1'000;
    };
    return h;
  }
  // Virtual time runs 10 ms per millisecond of real time while the check waits for the panel.
  bool check(NodeChangeWatcher& w) {
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [this] { clock.advance(Millis(10)); });
    tick.start();
    return test::detail::finish<bool>(w.checkNodesFingerprint(), std::chrono::seconds(20), [] {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      return true;
    });
  }
  void setNodes(const Json& servers) { panel.setServerList(servers); }

  testbed::PanelServer panel;
  QString base, auth;
  QNetworkAccessManager nam;
  VirtualClock clock;
  NodesFingerprintRequests requests;
  FingerprintEndpointMark mark;
  int fetches = 0, repulls = 0, staleRefreshes = 0, lastRandomMax = -1;
  bool failFetch = false, repullSucceeds = true;
};

TEST_F(Watcher, PanelFingerprintAndTheServerListSignatureFallback) {
  const auto first = awaitTask(fetchNodesFingerprint(requests, mark, clock, std::nullopt));
  ASSERT_TRUE(first.fingerprint);
  EXPECT_TRUE(first.fingerprint->startsWith(QStringLiteral("vuskfp1:")));
  EXPECT_TRUE(first.changed);
  const auto same = awaitTask(fetchNodesFingerprint(requests, mark, clock, first.fingerprint));
  EXPECT_FALSE(same.changed);
  EXPECT_FALSE(mark.unavailableUntil);

  // No fingerprint endpoint: the server-list signature serves, and the endpoint is left alone
  // for 24 hours.
  panel.setNodesFingerprintEnabled(false);
  const auto sig = awaitTask(fetchNodesFingerprint(requests, mark, clock, first.fingerprint));
  ASSERT_TRUE(sig.fingerprint);
  EXPECT_TRUE(sig.fingerprint->startsWith(QStringLiteral("nodes2:")));
  EXPECT_TRUE(sig.changed);
  ASSERT_TRUE(mark.unavailableUntil);
  const std::size_t asked = fpAsks();
  clock.advance(std::chrono::hours(23));
  awaitTask(fetchNodesFingerprint(requests, mark, clock, sig.fingerprint));
  EXPECT_EQ(fpAsks(), asked);
  clock.advance(std::chrono::hours(2));
  panel.setNodesFingerprintEnabled(true);
  const auto back = awaitTask(fetchNodesFingerprint(requests, mark, clock, sig.fingerprint));
  EXPECT_EQ(fpAsks(), asked + 1);
  EXPECT_TRUE(back.fingerprint->startsWith(QStringLiteral("vuskfp1:")));
  EXPECT_FALSE(mark.unavailableUntil);

  // An answer in the wrong form counts as no endpoint; other failures reach the caller.
  panel.setNodesFingerprint("VUSKFP1:1-" + std::string(40, 'A'));
  const auto odd = awaitTask(fetchNodesFingerprint(requests, mark, clock, std::nullopt));
  EXPECT_TRUE(odd.fingerprint->startsWith(QStringLiteral("nodes2:")));
  EXPECT_TRUE(mark.unavailableUntil);
  mark.unavailableUntil.reset();
  panel.setFault("/user/vusk/nodes-fp", Fault::json(500, "boom").once());
  EXPECT_THROW(awaitTask(fetchNodesFingerprint(requests, mark, clock, std::nullopt)),
               PanelHttpError);
  EXPECT_FALSE(mark.unavailableUntil);
}

TEST_F(Watcher, NoRequestBeforeThePanelSdkIsReady) {
  bool ready = false;
  auto fetch = watcherFetchFunction([&ready] { return ready; }, requests, mark, clock);
  const auto idle = awaitTask(fetch(QStringLiteral("known")));
  EXPECT_EQ(idle, (NodesFingerprintAnswer{false, QStringLiteral("known")}));
  EXPECT_EQ(fpAsks(), 0u);
  ready = true;
  const auto asked = awaitTask(fetch(QStringLiteral("known")));
  EXPECT_TRUE(asked.changed);
  EXPECT_EQ(fpAsks(), 1u);
}

TEST_F(Watcher, FirstCheckRecordsThenOnlyAChangeRepulls) {
  NodeChangeWatcher w(clock, hooks());
  EXPECT_FALSE(check(w));
  EXPECT_TRUE(w.knownFingerprint());
  EXPECT_EQ(repulls, 0);
  EXPECT_EQ(staleRefreshes, 1);
  EXPECT_EQ(lastRandomMax, 20'000);
  // 30 s later: rate-limited, no request.
  clock.advance(std::chrono::seconds(30));
  EXPECT_FALSE(check(w));
  EXPECT_EQ(fetches, 1);
  // Unchanged after a minute: the staleness path only.
  clock.advance(std::chrono::seconds(60));
  EXPECT_FALSE(check(w));
  EXPECT_EQ(repulls, 0);
  EXPECT_EQ(staleRefreshes, 2);
  // The provider changes the nodes; the re-pull fails, so the next check sees it again.
  setNodes(Json::array({{{"id", 9}, {"name", "New"}}}));
  const auto before = w.knownFingerprint();
  repullSucceeds = false;
  clock.advance(std::chrono::seconds(60));
  EXPECT_FALSE(check(w));
  EXPECT_EQ(repulls, 1);
  EXPECT_EQ(w.knownFingerprint(), before);
  repullSucceeds = true;
  w.setNodeFailureRepullCount(2);
  clock.advance(std::chrono::seconds(60));
  EXPECT_TRUE(check(w));
  EXPECT_EQ(repulls, 2);
  EXPECT_NE(w.knownFingerprint(), before);
  EXPECT_EQ(w.nodeFailureRepullCount(), 0);
}

TEST_F(Watcher, ThreeFailuresPauseForAnHour) {
  NodeChangeWatcher w(clock, hooks());
  failFetch = true;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(check(w));
    clock.advance(std::chrono::seconds(61));
  }
  ASSERT_TRUE(w.pausedUntil());
  EXPECT_EQ(w.consecutiveFailures(), 0);
  // During the pause: no asks, priming does nothing, checks run the staleness refresh.
  failFetch = false;
  awaitTask(w.primeNodesFingerprint());
  EXPECT_EQ(fetches, 3);
  EXPECT_FALSE(w.pendingFingerprint());
  const int stale = staleRefreshes;
  EXPECT_FALSE(check(w));
  EXPECT_EQ(fetches, 3);
  EXPECT_EQ(staleRefreshes, stale + 1);
  // After the hour the panel is asked again.
  clock.advance(std::chrono::minutes(61));
  EXPECT_FALSE(check(w));
  EXPECT_EQ(fetches, 4);
  EXPECT_FALSE(w.pausedUntil());
}

TEST_F(Watcher, DownloadTakesThePrimedFingerprint) {
  NodeChangeWatcher w(clock, hooks());
  awaitTask(w.primeNodesFingerprint());
  ASSERT_TRUE(w.pendingFingerprint());
  w.dropPendingNodesFingerprint();  // a failed download
  EXPECT_FALSE(w.pendingFingerprint());
  EXPECT_FALSE(w.knownFingerprint());
  awaitTask(w.primeNodesFingerprint());
  const auto primed = w.pendingFingerprint();
  w.commitPendingNodesFingerprint();  // a successful download
  EXPECT_EQ(w.knownFingerprint(), primed);
  // The next check sees no change, so the download is not pulled again.
  EXPECT_FALSE(check(w));
  EXPECT_EQ(repulls, 0);
  // A priming failure is swallowed.
  failFetch = true;
  awaitTask(w.primeNodesFingerprint());
  EXPECT_FALSE(w.pendingFingerprint());
}

TEST(NodeWatcherTimes, OlderThanOneHour) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'800'000'000);
  EXPECT_FALSE(isOlderThanOneHour(std::nullopt, t));
  EXPECT_FALSE(isOlderThanOneHour(t, t.addSecs(3599)));
  EXPECT_TRUE(isOlderThanOneHour(t, t.addSecs(3600)));
}

}  // namespace
}  // namespace vusk
