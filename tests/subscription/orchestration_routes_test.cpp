// The import's pool race and its fallbacks, the custom origins of the plain download, and the
// update's download of a stored profile, against the stand-in panel on several addresses (one
// listener per origin). A refused or failed download never touches the stored profile file.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTimer>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "net/download_backoff.h"
#include "platform/credential_store.h"
#include "run_fast.h"
#include "subscription/download_error.h"
#include "subscription/download_orchestration.h"
#include "subscription/node_change_watcher.h"
#include "subscription/profile_files.h"
#include "subscription/subscribe_url_pool.h"
#include "subscription/subscription_downloader.h"
#include "subscription/subscription_origins.h"
#include "subscription/subscription_settings.h"
#include "support/await.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"

namespace vusk {
namespace {

using testbed::Fault;

template <typename T>
T runTenMs(QCoro::Task<T> task, VirtualClock& clock) {
  return test::runFast(std::move(task), clock, Millis(10));
}

const char* kEmail = "routes@example.com";
const QString kFp = QStringLiteral("vuskfp1:3-") + QString(40, u'b');

class Routes : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    resetSubscriptionOriginHooks();
    installSubscriptionOriginHooks([this] { return origins; });
    SubscriptionSettings s;
    s.buildKey = QString::fromStdString(panel.xorKey());
    installSubscriptionSettings(s);
    for (const char* h : {"127.0.0.1", "127.0.0.2", "127.0.0.3"}) {
      const auto l = panel.addHttp(h, h);
      originOf.push_back(QString::fromStdString(l.baseUrl()));
    }
    testbed::UserSeed seed;
    seed.email = kEmail;
    seed.password = "pw";
    seed.subscriptionName = "Route Plan";
    panel.addUser(seed);
    for (const QString& o : originOf)
      urls << QString::fromStdString(panel.subscribeUrl(kEmail, o.toStdString()));
    QTcpServer closed;
    EXPECT_TRUE(closed.listen(QHostAddress::LocalHost));
    deadOrigin = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    deadUrl = *rebaseUrlOnOrigins(urls[0], {deadOrigin}).begin();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
    NodeWatcherHooks h;
    h.fetch = [](std::optional<QString>) -> QCoro::Task<NodesFingerprintAnswer> {
      co_return NodesFingerprintAnswer{true, kFp};
    };
    watcher = std::make_unique<NodeChangeWatcher>(clock, h);
    context.prefs = prefs.get();
    context.watcher = watcher.get();
  }
  void TearDown() override {
    test::endDownloads(http);
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pool.reset();
    panel.stop();
    installSubscriptionSettings({});
    resetSubscriptionOriginHooks();
  }
  DownloadOrchestrator& orchestrator() {
    orch = std::make_unique<DownloadOrchestrator>(clock, http, files, nullptr, context);
    return *orch;
  }
  // A pool that has just discovered `seed` (so the race starts no discover of its own).
  void usePool(QStringList seed) {
    pool = std::make_unique<SubscribeUrlPool>(
        clock, *prefs, [seed]() -> QCoro::Task<QString> { co_return QString(seed.first()); },
        [this] { return origins; },
        [this](QString u, DownloadCancelTokenPtr t, std::optional<QString> p) {
          return poolDl.downloadPoolUrl(std::move(u), std::move(t), std::move(p));
        });
    runTenMs(pool->discoverSubscriptionUrls(), clock);
    context.pool = pool.get();
  }
  std::size_t requestsOn(const QString& origin) {
    std::size_t n = 0;
    for (const auto& r : panel.log().forPath("/client/subscribe"))
      if (QString::fromStdString(panel.listener(r.listener).baseUrl()) == origin) ++n;
    return n;
  }
  std::string fileOf(const Profile& p) {
    return files.readProfileFileText(files.profileFilePath(QString::fromStdString(p.id)))
        .toStdString();
  }

  testbed::PanelServer panel;
  QStringList originOf, urls, origins;
  QString deadOrigin, deadUrl;
  VirtualClock clock;
  DownloadBackoff backoff{clock};
  SubscriptionDownloader http{clock, backoff};
  platform::MemoryCredentialStore creds;
  ProfileFileStore files{tempPath("support"), creds, clock};
  PoolUrlDownloader poolDl{clock, http, files};
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<NodeChangeWatcher> watcher;
  std::unique_ptr<SubscribeUrlPool> pool;
  ImportDownloadContext context;
  std::unique_ptr<DownloadOrchestrator> orch;
};

TEST_F(Routes, ImportRacesThroughThePoolAndTakesTheFingerprint) {
  usePool({urls[0]});
  const Profile p = runTenMs(orchestrator().downloadSubscription(urls[0]), clock);
  EXPECT_EQ(p.label, "Route Plan");
  EXPECT_EQ(p.url, urls[0].toStdString());
  EXPECT_EQ(fileOf(p), testbed::PanelServer::demoSubscriptionYaml());
  EXPECT_EQ(panel.log().count("/client/subscribe"), 1u);  // the race alone
  EXPECT_EQ(watcher->knownFingerprint(), kFp);
  EXPECT_FALSE(watcher->pendingFingerprint());
}

TEST_F(Routes, RaceFailureFallsBackToThePlainDownload) {
  // A refusal is no configuration for the race, but the plain download reads it as the end of
  // the plan and stores the hint profile.
  panel.setFault("/client/subscribe", Fault::text(403, "plan has ended"));
  usePool({urls[0]});
  const Profile p = runTenMs(orchestrator().downloadSubscription(urls[0]), clock);
  EXPECT_EQ(p.label, "Plan expired");
  EXPECT_EQ(panel.log().count("/client/subscribe"), 2u);
  EXPECT_EQ(watcher->knownFingerprint(), kFp);
}

TEST_F(Routes, NetworkFailureTriesTheOtherCustomOrigins) {
  origins = {deadOrigin, originOf[1]};
  const Profile p = runTenMs(orchestrator().downloadSubscription(deadUrl), clock);
  EXPECT_EQ(p.url, urls[1].toStdString());
  EXPECT_EQ(fileOf(p), testbed::PanelServer::demoSubscriptionYaml());

  // Every address dead: the first failure's mapping, and the watcher forgets its pending value.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString dead2 = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  origins = {deadOrigin, dead2};
  try {
    runTenMs(orchestrator().downloadSubscription(deadUrl), clock);
    ADD_FAILURE() << "expected a failure";
  } catch (const DownloadError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("网络连接失败: ")))
        << e.message().toStdString();
  }
  EXPECT_FALSE(watcher->pendingFingerprint());
  EXPECT_EQ(fileOf(p), testbed::PanelServer::demoSubscriptionYaml());
}

TEST_F(Routes, UpdateTakesThePanelsCurrentAddressAndKeepsTheOldFileOnRefusal) {
  context.fetchSubscribeUrl = [this]() -> QCoro::Task<QString> { co_return QString(urls[2]); };
  Profile old;
  old.id = "stored";
  old.url = urls[0].toStdString();
  old.label = "Mine";
  const auto file = files.profileFileFor(old);
  const QString oldText = QString::fromStdString(testbed::PanelServer::demoSubscriptionYaml("Old"));
  runTenMs(files.writeProfileFileText(file, oldText), clock);
  const Profile fresh = runTenMs(orchestrator().downloadProfileSubscription(old), clock);
  EXPECT_EQ(fresh.url, urls[2].toStdString());
  EXPECT_EQ(fresh.label, "Mine");
  EXPECT_EQ(requestsOn(originOf[2]), 1u);
  EXPECT_EQ(fileOf(fresh), testbed::PanelServer::demoSubscriptionYaml());

  // A body without nodes, and a malformed one: refused, the stored file stays as it was.
  const QString stored = files.readProfileFileText(file);
  for (const std::string& body :
       {std::string("proxies: []\nproxy-groups: []\nrules:\n  - MATCH,DIRECT\n"),
        std::string("proxies: [ {name: a, type: ss\n  ::: not yaml")}) {
    panel.setSubscriptionYaml(kEmail, body);
    EXPECT_ANY_THROW(runTenMs(orchestrator().downloadProfileSubscription(fresh), clock)) << body;
    EXPECT_EQ(files.readProfileFileText(file), stored);
  }
}

TEST_F(Routes, UpdateRefusesAWithdrawnOriginBeforeAnyRequest) {
  origins = {originOf[1]};
  Profile p;
  p.id = "w";
  p.url = urls[1].toStdString();
  runTenMs(orchestrator().downloadProfileSubscription(p), clock);  // origin seen
  origins = {};
  const std::size_t before = panel.log().count("/client/subscribe");
  try {
    runTenMs(orchestrator().downloadProfileSubscription(p), clock);
    ADD_FAILURE() << "expected a refusal";
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadErrorKind::socket);
    EXPECT_EQ(e.message(), QStringLiteral("订阅地址已被机场撤下,等面板给出新地址"));
  }
  EXPECT_EQ(panel.log().count("/client/subscribe"), before);
}

TEST_F(Routes, UpdateSkipsABackedOffHostInTheQuickPassAndRemembersTheOrigin) {
  origins = {originOf[0], originOf[1], originOf[2]};
  backoff.recordDownloadFailure(*downloadHostKey(urls[0]));
  Profile p;
  p.id = "c";
  p.url = urls[0].toStdString();
  const Profile fresh = runTenMs(orchestrator().downloadProfileSubscription(p), clock);
  EXPECT_EQ(fresh.url, urls[1].toStdString());
  EXPECT_EQ(requestsOn(originOf[0]), 0u);
  const auto last = test::awaitTask(prefs->prefsGetString(QString::fromLatin1(kLastGoodOriginKey)));
  EXPECT_EQ(last, subscriptionOrigin(urls[1]));
  // The next update starts on the remembered origin even without the back-off.
  backoff.clearAll();
  runTenMs(orchestrator().downloadProfileSubscription(p), clock);
  EXPECT_EQ(requestsOn(originOf[0]), 0u);
  EXPECT_EQ(requestsOn(originOf[1]), 2u);
}

}  // namespace
}  // namespace vusk
