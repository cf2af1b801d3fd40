// The import's download against the stand-in panel: a configuration stored under the answer's
// file name, a refused token kept as an invalid answer (nothing written), a dead address
// mapped to one "网络连接失败: " error, and an enciphered URL taking the enciphered flow.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTimer>

#include "net/download_backoff.h"
#include "platform/credential_store.h"
#include "run_fast.h"
#include "subscription/download_error.h"
#include "subscription/download_orchestration.h"
#include "subscription/encrypted_subscription_service.h"
#include "subscription/profile_files.h"
#include "subscription/subscription_downloader.h"
#include "subscription/subscription_settings.h"
#include "support/await.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"

namespace vusk {
namespace {

using test::runFast;

class Orchestration : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    SubscriptionSettings s;
    s.buildKey = QString::fromStdString(panel.xorKey());
    installSubscriptionSettings(s);
    panel.addHttp();
    base = panel.listener("http").baseUrl();
    testbed::UserSeed seed;
    seed.email = "o@example.com";
    seed.password = "pw";
    seed.subscriptionName = "My Plan";
    panel.addUser(seed);
    url = QString::fromStdString(panel.subscribeUrl(seed.email, base));
    token = QString::fromStdString(panel.subscriptionToken(seed.email));
    section = SubscriptionSection::fromJson(panel.remoteSubscriptionSection(base));
    EncryptedSubscriptionEnvironment env;
    env.encryptedFlowWanted = [] { return true; };
    env.subscriptionConfig = [this] { return std::optional(section); };
    encrypted = std::make_unique<EncryptedSubscriptionService>(clock, downloader, files, env);
    orchestrator = std::make_unique<DownloadOrchestrator>(clock, downloader, files, encrypted.get(),
                                                          ImportDownloadContext{});
  }
  void TearDown() override {
    test::endDownloads(downloader);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    panel.stop();
    installSubscriptionSettings({});
  }
  std::size_t storedFiles() {
    std::size_t n = 0;
    if (!std::filesystem::exists(files.profilesDirectory())) return 0;
    for (const auto& e : std::filesystem::directory_iterator(files.profilesDirectory())) {
      if (e.is_regular_file() && e.file_size() > 0) ++n;
    }
    return n;
  }

  testbed::PanelServer panel;
  std::string base;
  QString url, token;
  SubscriptionSection section;
  VirtualClock clock;
  DownloadBackoff backoff{clock};
  SubscriptionDownloader downloader{clock, backoff};
  platform::MemoryCredentialStore creds;
  ProfileFileStore files{tempPath("support"), creds, clock};
  std::unique_ptr<EncryptedSubscriptionService> encrypted;
  std::unique_ptr<DownloadOrchestrator> orchestrator;
};

TEST_F(Orchestration, PlainConfigurationIsStoredUnderItsFileName) {
  const Profile p = runFast(orchestrator->downloadSubscription(url), clock);
  EXPECT_EQ(p.label, "My Plan");
  EXPECT_EQ(p.url, url.toStdString());
  EXPECT_TRUE(p.subscriptionInfo.has_value());
  EXPECT_EQ(
      files.readProfileFileText(files.profileFilePath(QString::fromStdString(p.id))).toStdString(),
      testbed::PanelServer::demoSubscriptionYaml());
}

TEST_F(Orchestration, RefusedTokenIsInvalidAndWritesNothing) {
  const QString bad =
      QString::fromStdString(base) + QStringLiteral("/api/v1/client/subscribe?token=not-a-token");
  try {
    runFast(orchestrator->downloadSubscription(bad), clock);
    ADD_FAILURE() << "expected a failure";
  } catch (const DownloadError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("下载配置失败: ")))
        << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("Subscription format error")));
  }
  EXPECT_EQ(storedFiles(), 0u);
}

TEST_F(Orchestration, DeadAddressBecomesOneNetworkError) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  const QString dead = QStringLiteral("http://127.0.0.1:%1/s?token=x").arg(port);
  try {
    runFast(orchestrator->downloadSubscription(dead), clock);
    ADD_FAILURE() << "expected a failure";
  } catch (const DownloadError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("网络连接失败: ")) ||
                e.message().startsWith(QStringLiteral("下载超时: ")))
        << e.message().toStdString();
  }
}

TEST_F(Orchestration, EncipheredUrlTakesTheEncipheredFlow) {
  const QString enc =
      QString::fromStdString(base) + QStringLiteral("/api/v1/vusk/subscribe-encrypt/") + token;
  const Profile p = runFast(orchestrator->downloadSubscription(enc), clock);
  EXPECT_EQ(panel.log().count("/vusk/subscribe-encrypt/" + token.toStdString()), 1u);
  EXPECT_EQ(panel.log().count("/client/subscribe"), 0u);
  EXPECT_EQ(
      files.readProfileFileText(files.profileFilePath(QString::fromStdString(p.id))).toStdString(),
      testbed::PanelServer::demoSubscriptionYaml());
}

}  // namespace
}  // namespace vusk
