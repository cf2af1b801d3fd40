// Downloads through the subscribe URL pool against the stand-in panel (one listener per
// address) and the stand-in SOCKS5 proxy: the route choice of one pool URL and its content
// checks, the staggered race, the serial failover with its forced re-discover, the refresh of a
// stored profile (a refused body leaves the stored file as it was), and the candidates on
// custom origins.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTimer>
#include <deque>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "platform/credential_store.h"
#include "run_fast.h"
#include "subscription/content_checks.h"
#include "subscription/download_error.h"
#include "subscription/profile_files.h"
#include "subscription/subscribe_url_pool.h"
#include "subscription/subscription_downloader.h"
#include "subscription/subscription_settings.h"
#include "support/await.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"
#include "testbed/socks/socks_server.h"

namespace vusk {
namespace {

using testbed::Fault;

// Runs the loop and moves virtual time `perTick` for every millisecond of real time, so the
// race's 1.5 s stagger and 55 s limit pass quickly while loopback requests stay short.
template <typename T>
T runPerTick(QCoro::Task<T> task, VirtualClock& clock, Millis perTick = Millis(10)) {
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] { clock.advance(perTick); });
  tick.start();
  return test::detail::finish<T>(std::move(task), std::chrono::seconds(60), [] {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return true;
  });
}

const char* kPoolEmail = "pool@example.com";

class PoolDownloads : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    SubscriptionSettings s;
    s.buildKey = QString::fromStdString(panel.xorKey());
    installSubscriptionSettings(s);
    for (const char* h : {"127.0.0.1", "127.0.0.2", "127.0.0.3"}) {
      const std::string name = std::string("l") + h;
      panel.addHttp(name, h);
      bases.push_back(panel.listener(name).baseUrl());
    }
    testbed::UserSeed seed;
    seed.email = kPoolEmail;
    seed.password = "pw";
    seed.subscriptionName = "Pool Plan";
    panel.addUser(seed);
    for (const auto& b : bases) urls << QString::fromStdString(panel.subscribeUrl(kPoolEmail, b));
    QTcpServer closed;
    EXPECT_TRUE(closed.listen(QHostAddress::LocalHost));
    dead = QStringLiteral("http://127.0.0.1:%1/api/v1/client/subscribe?token=%2")
               .arg(closed.serverPort())
               .arg(QString::fromStdString(panel.subscriptionToken(kPoolEmail)));
    closed.close();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
  }
  void TearDown() override {
    test::endDownloads(http);
    // Let cancelled losers end and release their clients before the stand-ins stop.
    // Candidates still waiting on a scripted delay wake up, find their token cancelled and end.
    clock.advance(Millis(300'000));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pool.reset();
    panel.stop();
    socks.stop();
    installSubscriptionSettings({});
  }

  // Waits the URL's scripted virtual delay, then downloads it for real.
  QCoro::Task<PoolDownloadResult> scriptedFetch(QString url, DownloadCancelTokenPtr token,
                                                std::optional<QString> proxy) {
    ++fetches[url];
    tokens[url].push_back(token);
    if (auto d = delays.find(url); d != delays.end()) {
      co_await clock.sleep(d->second);
      if (token->cancelled()) throw PoolDownloadCancelled();
    }
    PoolDownloadResult r = co_await poolDl.downloadPoolUrl(url, token, proxy);
    co_return r;
  }
  SubscribeUrlPool& makePool(QStringList seed, SubscribeUrlPool::OriginsSource origins = {}) {
    pool = std::make_unique<SubscribeUrlPool>(
        clock, *prefs,
        [this]() -> QCoro::Task<QString> {
          ++discoverAsks;
          QString next;
          if (!answers.empty()) {
            next = answers.front();
            answers.pop_front();
          }
          co_return next;
        },
        std::move(origins),
        [this](QString u, DownloadCancelTokenPtr t, std::optional<QString> p) {
          return scriptedFetch(std::move(u), std::move(t), std::move(p));
        });
    for (const QString& u : seed) pool->seedSubscribePool(u);
    return *pool;
  }
  // A pool that discovered just now (the panel gives the seed URLs), so no download starts a
  // discover of its own.
  SubscribeUrlPool& makeFreshPool(QStringList seed) {
    auto& p = makePool(seed);
    answers.assign(seed.begin(), seed.end());
    for (int i = 0; i < 5; ++i) answers.push_back(seed.last());
    runPerTick(p.discoverSubscriptionUrls(), clock);
    answers.clear();
    EXPECT_FALSE(p.isUrlPoolStale());
    return p;
  }
  std::size_t subscribeRequests() { return panel.log().count("/client/subscribe"); }

  testbed::PanelServer panel;
  testbed::SocksServer socks;
  std::vector<std::string> bases;
  QStringList urls;
  QString dead;
  VirtualClock clock;
  DownloadBackoff backoff{clock};
  SubscriptionDownloader http{clock, backoff};
  platform::MemoryCredentialStore creds;
  ProfileFileStore files{tempPath("support"), creds, clock};
  PoolUrlDownloader poolDl{clock, http, files};
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<SubscribeUrlPool> pool;
  std::map<QString, Millis> delays;
  std::map<QString, int> fetches;
  std::map<QString, std::vector<DownloadCancelTokenPtr>> tokens;
  std::deque<QString> answers;
  int discoverAsks = 0;
};

// ---- one pool URL ----------------------------------------------------------------------------

TEST_F(PoolDownloads, OneUrlReadsContentNameAndUsage) {
  const PoolDownloadResult r =
      runPerTick(poolDl.downloadPoolUrl(urls[0], newCancelToken(), {}), clock);
  EXPECT_EQ(r.url, urls[0]);
  EXPECT_EQ(r.text.toStdString(), testbed::PanelServer::demoSubscriptionYaml());
  EXPECT_EQ(r.bytes, r.text.toUtf8());
  EXPECT_EQ(r.fileName, QStringLiteral("Pool Plan"));
  EXPECT_TRUE(r.subscriptionInfo);
  EXPECT_EQ(socks.tunnelCount(), 0u);
}

TEST_F(PoolDownloads, EncipheredBodyIsDecipheredBytesKeptAsReceived) {
  panel.setEncryptedAnswerAsJson(false);
  std::string path = panel.encryptedSubscriptionPath();
  path.replace(path.find("{token}"), 7, panel.subscriptionToken(kPoolEmail));
  const QString enc = QString::fromStdString(bases[0] + path);
  const PoolDownloadResult r = runPerTick(poolDl.downloadPoolUrl(enc, newCancelToken(), {}), clock);
  EXPECT_EQ(r.text.toStdString(), testbed::PanelServer::demoSubscriptionYaml());
  EXPECT_NE(r.bytes, r.text.toUtf8());
}

TEST_F(PoolDownloads, UnusableBodiesAreRefusedWithTheirReason) {
  const std::string noNodes =
      "proxies: []\nproxy-groups: []\nrules:\n  - MATCH,DIRECT\n# a configuration that is long "
      "enough to be read as one, but holds no node at all\n";
  struct Case {
    std::string body;
    QString message;
  };
  const Case cases[] = {
      {noNodes, QStringLiteral("订阅返回的配置无有效节点(该地址)")},
      {"hello", validateSubscriptionBody(QStringLiteral("hello"))},
      {"<html><body>blocked</body></html>",
       validateSubscriptionBody(QStringLiteral("<html><body>blocked</body></html>"))},
  };
  for (const Case& c : cases) {
    panel.setSubscriptionYaml(kPoolEmail, c.body);
    try {
      runPerTick(poolDl.downloadPoolUrl(urls[0], newCancelToken(), {}), clock);
      ADD_FAILURE() << c.body;
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.kind(), DownloadErrorKind::general);
      EXPECT_EQ(e.message(), c.message) << c.body;
    }
  }
}

TEST_F(PoolDownloads, RouteChoiceByStatusAndBackoff) {
  const QString proxy = QString::fromStdString(socks.url());
  const QString host = *downloadHostKey(urls[0]);
  // 404: final, no proxy attempt.
  panel.setFault("/client/subscribe", Fault::text(404, "gone").once());
  EXPECT_THROW(runPerTick(poolDl.downloadPoolUrl(urls[0], newCancelToken(), proxy), clock),
               DownloadError);
  EXPECT_EQ(socks.tunnelCount(), 0u);
  // 502 on the direct route: the proxy route follows and the host is recorded as failing.
  panel.setFault("/client/subscribe", Fault::text(502, "bad gateway").once());
  runPerTick(poolDl.downloadPoolUrl(urls[0], newCancelToken(), proxy), clock);
  EXPECT_EQ(socks.tunnelCount(), 1u);
  EXPECT_EQ(backoff.streakOf(host), 1);
  // Now the host is backed off: the proxy goes first; a refusing proxy falls back to direct
  // and clears the host's entry.
  socks.resetCounters();
  runPerTick(poolDl.downloadPoolUrl(urls[0], newCancelToken(), proxy), clock);
  EXPECT_EQ(socks.tunnelCount(), 1u);
  backoff.recordDownloadFailure(host);
  socks.setMode(testbed::SocksMode::RefuseConnect);
  socks.resetCounters();
  const std::size_t direct = subscribeRequests();
  runPerTick(poolDl.downloadPoolUrl(urls[0], newCancelToken(), proxy), clock);
  EXPECT_GE(socks.connectionCount(), 1u);
  EXPECT_EQ(socks.tunnelCount(), 0u);
  EXPECT_EQ(subscribeRequests(), direct + 1);
  EXPECT_FALSE(backoff.isDownloadBackedOff(host, false));
  // A proxy URL that is not SOCKS5 is not used at all.
  socks.setMode(testbed::SocksMode::Normal);
  socks.resetCounters();
  backoff.recordDownloadFailure(host);
  runPerTick(
      poolDl.downloadPoolUrl(urls[0], newCancelToken(), QStringLiteral("http://1.2.3.4:8080")),
      clock);
  EXPECT_EQ(socks.connectionCount(), 0u);
}

TEST_F(PoolDownloads, SocksEndpointForms) {
  const auto full = socksEndpointOf(QStringLiteral("socks5h://u:p%40ss@proxy.test:1080"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->at(QStringLiteral("host")), QStringLiteral("proxy.test"));
  EXPECT_EQ(full->at(QStringLiteral("port")), QStringLiteral("1080"));
  EXPECT_EQ(full->at(QStringLiteral("password")), QStringLiteral("p@ss"));
  const auto bare = socksEndpointOf(QStringLiteral("socks5://127.0.0.1:7890"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->count(QStringLiteral("username")), 0u);
  for (const char* bad : {"http://127.0.0.1:7890", "socks5://127.0.0.1", "socks5://h:0",
                          "socks5://h:70000", "", "127.0.0.1:7890"})
    EXPECT_FALSE(socksEndpointOf(QString::fromUtf8(bad))) << bad;
}

TEST_F(PoolDownloads, CancelledTokenEndsTheAttempt) {
  auto token = newCancelToken();
  token->cancel();
  EXPECT_THROW(runPerTick(poolDl.downloadPoolUrl(urls[0], token, {}), clock),
               PoolDownloadCancelled);
  EXPECT_EQ(subscribeRequests(), 0u);
}

// ---- the race --------------------------------------------------------------------------------

TEST_F(PoolDownloads, TwoCallersShareOneRaceAndTheWinnerMovesToTheFront) {
  auto& p = makeFreshPool({urls[0], urls[1]});
  delays[urls[0]] = Millis(30'000);  // the first candidate is slow: the second starts at 1.5 s
  auto both = [&]() -> QCoro::Task<std::pair<QString, QString>> {
    const std::optional<QString> none;
    auto a = startTask<PoolDownloadResult>(p.raceOrReuse(none));
    auto b = startTask<PoolDownloadResult>(p.raceOrReuse(none));
    PoolDownloadResult ra = co_await resultOf<PoolDownloadResult>(a);
    PoolDownloadResult rb = co_await resultOf<PoolDownloadResult>(b);
    co_return std::pair{ra.url, rb.url};
  };
  const auto [first, second] = runPerTick(both(), clock);
  EXPECT_EQ(first, urls[1]);
  EXPECT_EQ(second, urls[1]);
  EXPECT_EQ(fetches[urls[0]], 1);
  EXPECT_EQ(fetches[urls[1]], 1);
  ASSERT_EQ(tokens[urls[0]].size(), 1u);
  EXPECT_TRUE(tokens[urls[0]][0]->cancelled());  // the loser was cancelled
  EXPECT_FALSE(tokens[urls[1]][0]->cancelled());
  EXPECT_EQ(p.urls(), (QStringList{urls[1], urls[0]}));
  EXPECT_FALSE(p.raceInFlight());
}

TEST_F(PoolDownloads, FirstCandidateFailingStartsTheOthersAtOnce) {
  auto& p = makeFreshPool({dead, urls[0], urls[1]});
  // No virtual time passes: only the first failure can start the others.
  const PoolDownloadResult r = test::awaitTask(p.raceOrReuse(std::nullopt));
  EXPECT_TRUE(r.url == urls[0] || r.url == urls[1]);
  EXPECT_EQ(p.urls().first(), r.url);
  EXPECT_TRUE(p.urls().contains(dead));  // a failed candidate is not demoted by the race
}

TEST_F(PoolDownloads, EveryCandidateFailingListsEachOne) {
  auto& p = makeFreshPool({urls[0], dead});
  panel.setFault("/client/subscribe", Fault::text(404, "gone"));
  try {
    runPerTick(p.raceOrReuse(std::nullopt), clock);
    ADD_FAILURE() << "expected a failure";
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadErrorKind::general);
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("所有订阅源均不可达 (尝试 2 个)\n  - ")))
        << e.message().toStdString();
    EXPECT_EQ(e.message().count(QStringLiteral("\n  - ")), 2);
    EXPECT_TRUE(e.message().contains(QStringLiteral("HTTP 404")));
    EXPECT_FALSE(e.message().contains(panel.subscriptionToken(kPoolEmail).c_str()));
  }
  EXPECT_FALSE(p.raceInFlight());
}

TEST_F(PoolDownloads, RaceGivesUpAfter55Seconds) {
  auto& p = makeFreshPool({urls[0], urls[1]});
  const std::size_t before = subscribeRequests();
  delays[urls[0]] = Millis(100'000);
  delays[urls[1]] = Millis(100'000);
  try {
    runPerTick(p.raceOrReuse(std::nullopt), clock, Millis(200));
    ADD_FAILURE() << "expected a failure";
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadErrorKind::timeout);
    EXPECT_EQ(e.message(), QStringLiteral("订阅竞速超时"));
    EXPECT_EQ(e.duration(), Millis(55'000));
  }
  EXPECT_TRUE(tokens[urls[0]].at(0)->cancelled());
  EXPECT_TRUE(tokens[urls[1]].at(0)->cancelled());
  EXPECT_EQ(subscribeRequests(), before);
}

TEST_F(PoolDownloads, RaceResultBecomesAProfile) {
  auto& p = makeFreshPool({urls[0]});
  PoolDownloadResult r = runPerTick(p.raceOrReuse(std::nullopt), clock);
  const Profile made = runPerTick(profileFromRace(r, files, clock), clock);
  EXPECT_EQ(made.url, urls[0].toStdString());
  EXPECT_EQ(made.label, "Pool Plan");
  EXPECT_EQ(made.lastUpdateDate, clock.now());
  EXPECT_EQ(files.readProfileFileText(files.profileFilePath(QString::fromStdString(made.id)))
                .toStdString(),
            testbed::PanelServer::demoSubscriptionYaml());
}

// ---- the serial failover ---------------------------------------------------------------------

TEST_F(PoolDownloads, SerialFailoverPromotesTheWinnerAndDemotesTheFailures) {
  auto& p = makePool({dead, urls[0]});
  answers = {dead, urls[0], dead, urls[0], urls[0], urls[0]};
  const PoolDownloadResult r = runPerTick(p.ensurePoolUrls(std::nullopt), clock);
  EXPECT_EQ(r.url, urls[0]);
  EXPECT_EQ(p.urls(), (QStringList{urls[0], dead}));
  EXPECT_EQ(fetches[dead], 1);
}

TEST_F(PoolDownloads, TotalFailureRediscoversAndTriesOnlyNewUrls) {
  auto& p = makePool({dead, urls[0]});
  panel.setFault("/client/subscribe", Fault::text(502, "down").once());
  // The stale pool discovers first (same two URLs), both fail, the re-discover finds urls[2].
  answers = {dead, urls[0], dead, dead, dead};
  answers.insert(answers.end(), {urls[2], dead, urls[0], urls[2], urls[2], urls[2]});
  const PoolDownloadResult r = runPerTick(p.ensurePoolUrls(std::nullopt), clock);
  EXPECT_EQ(r.url, urls[2]);
  EXPECT_EQ(fetches[dead], 1);
  EXPECT_EQ(fetches[urls[0]], 1);
  EXPECT_EQ(p.urls().first(), urls[2]);
}

TEST_F(PoolDownloads, NoNewUrlAfterTotalFailureKeepsTheFirstError) {
  auto& p = makePool({dead});
  answers = {dead, dead, dead, dead, dead, dead, dead, dead};
  try {
    runPerTick(p.ensurePoolUrls(std::nullopt), clock);
    ADD_FAILURE() << "expected a failure";
  } catch (const DownloadError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("所有订阅源均不可达: ")))
        << e.message().toStdString();
  }
  EXPECT_EQ(fetches[dead], 1);
}

TEST_F(PoolDownloads, EmptyPoolAfterDiscoverFails) {
  auto& p = makePool({});
  try {
    runPerTick(p.ensurePoolUrls(std::nullopt), clock);
    ADD_FAILURE() << "expected a failure";
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("未发现任何订阅 URL"));
  }
  EXPECT_THROW(runPerTick(p.raceOrReuse(std::nullopt), clock), DownloadError);
}

TEST_F(PoolDownloads, RefreshStoresTheProfileOrKeepsTheOldFile) {
  auto& p = makePool({urls[0], urls[1]});
  answers = {urls[0], urls[1], urls[0], urls[1], urls[0], urls[1]};
  Profile old;
  old.id = "kept";
  old.url = "https://old.example/s?token=x";
  old.currentGroupName = "Proxy";
  const auto file = files.profileFileFor(old);
  runPerTick(files.writeProfileFileText(
                 file, QString::fromStdString(testbed::PanelServer::demoSubscriptionYaml("Old"))),
             clock);
  const Profile fresh = runPerTick(p.refreshViaUrlPool(old, files, std::nullopt), clock);
  EXPECT_EQ(fresh.id, "kept");
  EXPECT_EQ(fresh.url, urls[0].toStdString());
  EXPECT_EQ(fresh.label, "Pool Plan");
  EXPECT_EQ(fresh.currentGroupName, "Proxy");
  EXPECT_TRUE(fresh.subscriptionInfo);
  const QString stored = files.readProfileFileText(file);
  EXPECT_EQ(stored.toStdString(), testbed::PanelServer::demoSubscriptionYaml());

  // A body without nodes from every address: the refresh fails and the stored file stays.
  panel.setSubscriptionYaml(kPoolEmail,
                            "proxies: []\nproxy-groups: []\nrules:\n  - MATCH,DIRECT\n# padding so "
                            "that the text is long enough to be read as a configuration\n");
  answers = {urls[0], urls[1], urls[0], urls[1], urls[0], urls[1]};
  try {
    runPerTick(p.refreshViaUrlPool(fresh, files, std::nullopt), clock);
    ADD_FAILURE() << "expected a refusal";
  } catch (const DownloadError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("订阅返回的配置无有效节点(该地址)")))
        << e.message().toStdString();
  }
  EXPECT_EQ(files.readProfileFileText(file), stored);
}

// ---- custom origins --------------------------------------------------------------------------

TEST_F(PoolDownloads, CandidatesOnCustomOriginsAndWithdrawnOrigins) {
  const QString o1 =
      QStringLiteral("http://127.0.0.2:") + urls[1].section(u':', 2).section(u'/', 0, 0);
  const QString o2 =
      QStringLiteral("http://127.0.0.3:") + urls[2].section(u':', 2).section(u'/', 0, 0);
  QStringList origins{o1, o2};
  auto& p = makePool({}, [&origins] { return origins; });
  p.seedSubscribePool(urls[1]);  // on o1
  EXPECT_EQ(p.poolCandidateUrls(), (QStringList{urls[1], urls[2]}));
  // A pool URL on neither origin is replaced by its two rebased forms.
  pool->seedSubscribePool(urls[0]);
  EXPECT_EQ(p.poolCandidateUrls(), (QStringList{urls[1], urls[2]}));
  // The download (after a first discover that gives the same two URLs) goes to urls[1].
  answers = {urls[1], urls[0], urls[1], urls[0], urls[0], urls[0]};
  const PoolDownloadResult r = runPerTick(p.ensurePoolUrls(std::nullopt), clock);
  EXPECT_EQ(r.url, urls[1]);
  EXPECT_FALSE(p.isUrlPoolStale());
  // Withdrawing o1 drops the pool URL on it and makes the next download discover again.
  origins = {o2};
  EXPECT_EQ(p.poolCandidateUrls(), QStringList{urls[2]});
  EXPECT_EQ(p.urls(), QStringList{urls[0]});
  EXPECT_TRUE(p.isUrlPoolStale());
}

}  // namespace
}  // namespace vusk
