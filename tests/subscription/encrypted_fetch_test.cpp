// The enciphered subscription fetch against the stand-in panel's server-extension endpoints:
// deciphered with the shared key and stored, 404 final at once, 502 retried after 2 s and 4 s,
// three time-outs ending in one routed download, and a payload that does not decipher never
// followed by a plain fetch.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "net/download_backoff.h"
#include "platform/credential_store.h"
#include "run_fast.h"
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

using testbed::Fault;

class EncryptedFetch : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    SubscriptionSettings s;
    s.buildKey = QString::fromStdString(panel.xorKey());
    installSubscriptionSettings(s);
    panel.addHttp();
    base = panel.listener("http").baseUrl();
    testbed::UserSeed seed;
    seed.email = "enc@example.com";
    seed.password = "pw";
    seed.upload = 5;
    seed.download = 6;
    seed.transferEnable = 1000;
    seed.expiredAt = 1'900'000'000;
    panel.addUser(seed);
    token = QString::fromStdString(panel.subscriptionToken(seed.email));
    subscribeUrl = QString::fromStdString(panel.subscribeUrl(seed.email, base));
    section = SubscriptionSection::fromJson(panel.remoteSubscriptionSection(base));
    env.encryptedFlowWanted = [] { return true; };
    env.subscriptionConfig = [this] { return std::optional(section); };
    env.loginSubscribeUrl = [this]() -> QCoro::Task<QString> { co_return subscribeUrl; };
  }
  void TearDown() override {
    test::endDownloads(downloader);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    panel.stop();
    installSubscriptionSettings({});
  }
  std::string encPath() const { return "/vusk/subscribe-encrypt/" + token.toStdString(); }
  std::size_t encRequests() { return panel.log().count(encPath()); }
  std::size_t plainRequests() {
    return panel.log().count("/vusk/subscribe/" + token.toStdString());
  }
  EncryptedSubscriptionService service() {
    return EncryptedSubscriptionService(clock, downloader, files, env);
  }

  testbed::PanelServer panel;
  std::string base;
  QString token;
  QString subscribeUrl;
  SubscriptionSection section;
  EncryptedSubscriptionEnvironment env;
  VirtualClock clock;
  DownloadBackoff backoff{clock};
  SubscriptionDownloader downloader{clock, backoff};
  platform::MemoryCredentialStore creds;
  ProfileFileStore files{tempPath("support"), creds, clock};
};

TEST_F(EncryptedFetch, SignedInUserTokenDeciphersAndStoresTheProfile) {
  auto svc = service();
  const Profile p = runFast(svc.downloadEncryptedSubscription(subscribeUrl), clock);
  EXPECT_EQ(encRequests(), 1u);
  EXPECT_EQ(plainRequests(), 0u);
  const QString text =
      files.readProfileFileText(files.profileFilePath(QString::fromStdString(p.id)));
  EXPECT_EQ(text.toStdString(), testbed::PanelServer::demoSubscriptionYaml());
  ASSERT_TRUE(p.subscriptionInfo.has_value());
  EXPECT_EQ(p.subscriptionInfo->upload, 5);
  EXPECT_EQ(p.subscriptionInfo->total, 1000);
  EXPECT_FALSE(p.label.has_value());
}

TEST_F(EncryptedFetch, NotFoundIsFinalAtOnce) {
  auto svc = service();
  const auto r = runFast(
      svc.fetchSubscriptionWithToken(QStringLiteral("0123456789abcdef0000"), false, true), clock);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.error, QStringLiteral("HTTP请求失败: 404"));
  EXPECT_EQ(panel.log().count("/vusk/subscribe-encrypt/0123456789abcdef0000"), 1u);
}

TEST_F(EncryptedFetch, BadGatewayThreeTimesWaitsTwoAndFourSecondsWithoutFallback) {
  panel.setFault(encPath(), Fault::text(502, "bad gateway"));
  auto svc = service();
  const auto start = clock.monotonic();
  const auto r = runFast(svc.fetchSubscriptionWithToken(token, false, true), clock);
  const Millis elapsed = clock.monotonic() - start;
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.error, QStringLiteral("HTTP请求失败: 502"));
  EXPECT_EQ(encRequests(), 3u);  // no routed fallback for a status
  EXPECT_GE(elapsed, Millis(6'000));
  EXPECT_LT(elapsed, Millis(9'000));
}

TEST_F(EncryptedFetch, ThreeTimeoutsEndInOneRoutedDownload) {
  Fault hang = Fault::delayed(std::chrono::seconds(60));
  hang.times = 3;
  panel.setFault(encPath(), hang);
  auto svc = service();
  const auto r = runFast(svc.fetchSubscriptionWithToken(token, false, true), clock);
  EXPECT_TRUE(r.success) << r.error.value_or("").toStdString();
  EXPECT_TRUE(r.encrypted);
  EXPECT_EQ(r.content.value_or("").toStdString(), testbed::PanelServer::demoSubscriptionYaml());
  // The routed download keeps the usage figures too.
  EXPECT_TRUE(r.usageHeader.value_or("").startsWith("upload=5; download=6; total=1000; expire="))
      << r.usageHeader.value_or("<none>").toStdString();
  // Stopping wakes the three held requests, which are logged when they end.
  panel.stop();
  EXPECT_EQ(encRequests(), 4u);  // three timed out, one routed download
}

TEST_F(EncryptedFetch, DecipherFailureTriggersNoPlainFetch) {
  panel.setXorKey("another-key-entirely");
  auto svc = service();
  bool threw = false;
  try {
    runFast(svc.downloadEncryptedSubscription(subscribeUrl), clock);
  } catch (const DownloadError& e) {
    threw = true;
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("加密订阅处理失败: ")))
        << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("Decryption failed: ")));
  }
  EXPECT_TRUE(threw);
  EXPECT_GE(encRequests(), 1u);
  EXPECT_EQ(plainRequests(), 0u);
  EXPECT_FALSE(std::filesystem::exists(files.profilesDirectory()) &&
               !std::filesystem::is_empty(files.profilesDirectory()));
}

TEST_F(EncryptedFetch, NoTokenAnywhereFailsWithMaskedUrl) {
  env.loginSubscribeUrl = []() -> QCoro::Task<QString> {
    throw std::runtime_error("SDK not ready");
    co_return QString();
  };
  auto svc = service();
  try {
    runFast(svc.downloadEncryptedSubscription(QStringLiteral("https://x.example/sub/short")),
            clock);
    ADD_FAILURE() << "expected a failure";
  } catch (const DownloadError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("加密订阅处理失败: ")));
    EXPECT_TRUE(e.message().contains(QStringLiteral("所有token获取方式都失败: ")));
  }
  EXPECT_EQ(panel.log().size(), 0u);
}

TEST(EncryptedPieces, PayloadExtraction) {
  EXPECT_EQ(extractEncryptedData(QStringLiteral("{\"data\":\"abc\"}"), std::nullopt).data,
            QStringLiteral("abc"));
  EXPECT_EQ(extractEncryptedData(QStringLiteral("{\"other\":1}"), std::nullopt).data,
            QStringLiteral("{\"other\":1}"));
  EXPECT_EQ(extractEncryptedData(QStringLiteral("raw text"), QStringLiteral("h")).data,
            QStringLiteral("raw text"));
  EXPECT_EQ(extractEncryptedData(QStringLiteral("{\"data\":5}"), std::nullopt).data,
            QStringLiteral("{\"data\":5}"));
}

TEST(EncryptedPieces, TokensAndEntryUrls) {
  installSubscriptionSettings({});
  EXPECT_EQ(subscriptionTokenFromUrl(QStringLiteral("https://a.example/s?token=T1")),
            QStringLiteral("T1"));
  EXPECT_EQ(subscriptionTokenFromUrl(QStringLiteral("https://a.example/s/0123456789abcdef")),
            QStringLiteral("0123456789abcdef"));
  EXPECT_FALSE(subscriptionTokenFromUrl(QStringLiteral("https://a.example/s/0123456789ABCDEF")));
  EXPECT_EQ(extractSubscriptionToken(QStringLiteral("https://a.example/s/abcdefghijklmnopqrst")),
            QStringLiteral("abcdefghijklmnopqrst"));
  EXPECT_FALSE(extractSubscriptionToken(QStringLiteral("https://a.example/s/short")));
  EXPECT_TRUE(
      isEncryptedSubscriptionUrl(QStringLiteral("https://a.example/x/Subscribe-Encrypt/t")));
  EXPECT_FALSE(isEncryptedSubscriptionUrl(QStringLiteral("https://a.example/x/subscribe/t")));

  SubscriptionSectionEntry entry{QStringLiteral("https://a.example/"),
                                 true,
                                 {{QStringLiteral("v1"), QStringLiteral("/p/{token}"), false},
                                  {QStringLiteral("v2"), QStringLiteral("/e/{token}"), true}}};
  EXPECT_EQ(subscriptionEntryUrl(entry, QStringLiteral("tok"), false),
            QStringLiteral("https://a.example/p/tok?flag=meta"));
  const QString enc = subscriptionEntryUrl(entry, QStringLiteral("tok"), true);
  EXPECT_TRUE(enc.startsWith(QStringLiteral("https://a.example/e/tok?flag="))) << enc.toStdString();
  // A token cannot add path segments or a query of its own.
  EXPECT_EQ(subscriptionEntryUrl(entry, QStringLiteral("a/../b?x"), false),
            QStringLiteral("https://a.example/p/a%2F..%2Fb%3Fx?flag=meta"));
  EXPECT_THROW(SubscriptionSection::fromJson(nlohmann::json::array()), std::invalid_argument);
}

}  // namespace
}  // namespace vusk
