// Content checks, the expiry verdict, the hint profile, the panel payload codec and the import
// failure messages.

#include <gtest/gtest.h>

#include "l10n/app_locale.h"
#include "l10n/app_messages.h"
#include "subscription/content_checks.h"
#include "subscription/download_error.h"
#include "subscription/import_failures.h"
#include "subscription/panel_codec.h"
#include "subscription/subscription_settings.h"
#include "testbed/http/cipher.h"

namespace vusk {
namespace {

const char* kYaml =
    "proxies:\n  - {name: a, type: ss, server: 1.2.3.4, port: 1, cipher: aes-128-gcm, password: "
    "x}\nproxy-groups:\n  - {name: P, type: select, proxies: [a]}\nrules:\n  - MATCH,P\n";

class ContentChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    SubscriptionSettings s;
    s.buildKey = QStringLiteral("vusk-testbed-shared-key");
    s.clientFlag = QStringLiteral("vuskflag");
    installSubscriptionSettings(s);
  }
  void TearDown() override { installSubscriptionSettings({}); }
  static QString enciphered(const std::string& config, const std::string& key) {
    return QString::fromStdString(testbed::encipherSubscription(config, key));
  }
};

TEST_F(ContentChecks, ValidateBodyTable) {
  const auto& m = sharedAppMessages();
  const QString shareLinks = QString::fromLatin1(
      QByteArray("vless://uuid@h.example:443?security=tls#a\nss://YWVz@h:1#b\n").toBase64());
  const QString otherBase64 = QString::fromLatin1(QByteArray(60, 'z').toBase64());
  const QString payload = enciphered(kYaml, "another-key-entirely");
  const struct {
    QString body;
    QString expected;
  } cases[] = {
      {QString(), m.subRespEmpty()},
      {QString(39, u'x'), m.subRespTooShort(39)},
      {QString(60, u' '), m.subNotValidConfig(60)},
      {QStringLiteral("<!DocType HTML><html><body>blocked by the firewall</body></html>"),
       m.subRespHtml(64)},
      {shareLinks, m.subRespBase64Generic() + QStringLiteral(" (客户端 flag = vuskflag)")},
      {payload, m.subDecryptKeyMismatch()},
      {otherBase64, m.subDecryptKeyMismatch()},
      {QStringLiteral("rules:\n  - MATCH,DIRECT\nproxy-groups: []\nmode: rule\n"),
       m.subYamlNoProxies(52)},
      {QStringLiteral("mode: rule\nlog-level: info\nallow-lan: false\nipv6: x\n"),
       m.subNotValidConfig(52)},
      {QStringLiteral("this is a plain error text without any colon in it ok"),
       m.subNotValidConfig(53)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.left(40).toStdString());
    EXPECT_EQ(validateSubscriptionBody(c.body), c.expected);
  }
}

TEST_F(ContentChecks, HtmlAndProxiesSection) {
  EXPECT_TRUE(looksLikeHtml(QStringLiteral("  \n<!doctype html><p>")));
  EXPECT_TRUE(looksLikeHtml(QStringLiteral("<div><body>")));
  EXPECT_FALSE(looksLikeHtml(QString(300, u'a') + QStringLiteral("<body>")));
  EXPECT_FALSE(looksLikeHtml(QStringLiteral("   ")));
  EXPECT_FALSE(hasProxiesSection(QStringLiteral("proxies:")));
  EXPECT_TRUE(hasProxiesSection(QString::fromUtf8(kYaml)));
}

TEST_F(ContentChecks, PanelPayloadRoundTripAndFailures) {
  const QString payload = enciphered(kYaml, "vusk-testbed-shared-key");
  EXPECT_TRUE(looksLikeUndecipheredPayload(payload));
  EXPECT_EQ(decipherIfPanelPayload(payload + u'\n'), QString::fromUtf8(kYaml));
  const auto r = decryptPanelSubscription(payload + QStringLiteral("\r\n"));
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.message, QStringLiteral("解密成功"));
  // One more Base64 layer inside gives the innermost text.
  const QString layered = enciphered(testbed::base64Encode(kYaml), "vusk-testbed-shared-key");
  EXPECT_EQ(decryptPanelSubscription(layered).text, QString::fromUtf8(kYaml));
  // Decodes fine but is no configuration: key mismatch.
  const auto junk = decryptPanelSubscription(enciphered("hello world", "vusk-testbed-shared-key"));
  EXPECT_FALSE(junk.success);
  EXPECT_EQ(junk.message, QString::fromUtf8(kKeyMismatchMessage));
  // A wrong key leaves the text unchanged for the later checks.
  EXPECT_EQ(decipherIfPanelPayload(enciphered(kYaml, "wrong")), enciphered(kYaml, "wrong"));
  EXPECT_EQ(xorDecryptSubscription(payload, QString()).message, QStringLiteral("解密密钥为空"));
  installSubscriptionSettings({});
  EXPECT_TRUE(decryptPanelSubscription(payload).message.startsWith(u"XOR_KEY 未注入"));
}

TEST_F(ContentChecks, StrictBase64) {
  EXPECT_EQ(strictBase64Decode("aGVsbG8"), QByteArray("hello"));         // padding added
  EXPECT_EQ(strictBase64Decode("aGVs\r\nbG8=\n"), QByteArray("hello"));  // breaks removed
  EXPECT_EQ(strictBase64Decode("_-8"), QByteArray("\xff\xef", 2));       // URL-safe
  EXPECT_FALSE(strictBase64Decode("aGVs*bG8="));                         // bad character
  EXPECT_FALSE(strictBase64Decode("aGVsb"));                             // impossible length
}

struct ExpiryCase {
  const char* name;
  QString body;
  int status;
  std::optional<std::int64_t> panelExpire;
  std::optional<SubscriptionInfo> header;
  SubResponseType expected;
};

TEST_F(ContentChecks, ExpiryVerdictTable) {
  const std::int64_t now = 1'800'000'000;
  const QString yaml = QString::fromUtf8(kYaml);
  const SubscriptionInfo past{.expire = now - 10};
  const SubscriptionInfo future{.expire = now + 1000};
  const ExpiryCase cases[] = {
      {"403 html",
       QStringLiteral("<html><body>x</body></html>"),
       403,
       {},
       {},
       SubResponseType::invalid},
      {"403 token", QStringLiteral("Invalid TOKEN"), 403, {}, {}, SubResponseType::invalid},
      {"403 panel valid", QStringLiteral("nope"), 403, now + 5, {}, SubResponseType::invalid},
      {"403 plain", QStringLiteral("plan ended"), 403, {}, {}, SubResponseType::expired},
      {"500", yaml, 500, {}, {}, SubResponseType::invalid},
      {"200 header past", yaml, 200, {}, past, SubResponseType::expired},
      {"200 header past panel valid", yaml, 200, now + 5, past, SubResponseType::invalid},
      {"200 full", yaml, 200, {}, {}, SubResponseType::ok},
      {"200 no nodes", QStringLiteral("mode: rule"), 200, {}, {}, SubResponseType::invalid},
      {"200 empty header future", QString(), 200, {}, future, SubResponseType::invalid},
      {"200 empty panel valid", QString(), 200, now + 5, {}, SubResponseType::invalid},
      {"200 empty panel past", QStringLiteral("  "), 200, now - 5, {}, SubResponseType::expired},
      {"200 empty nothing", QString(), 200, {}, {}, SubResponseType::invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decideExpiredResponse(c.body, c.status, c.panelExpire, c.header, now), c.expected);
  }
}

TEST_F(ContentChecks, HintProfileByteForByte) {
  const QString expired = writeExpiredHintProfile(false);
  EXPECT_EQ(expired,
            QStringLiteral(
                "# _vusk_expired_hint_marker\n"
                "proxies:\n"
                "  - { name: \"⏰ Plan expired, please renew\", type: ss, server: 127.0.0.1, port: "
                "65535, cipher: aes-128-gcm, password: \"x\" }\n"
                "  - { name: \"👉 Renew from the Account page\", type: ss, server: 127.0.0.1, port: "
                "65535, cipher: aes-128-gcm, password: \"x\" }\n"
                "proxy-groups:\n"
                "  - { name: PROXY, type: select, proxies: [\"⏰ Plan expired, please renew\", \"👉 "
                "Renew from the Account page\"] }\n"
                "rules:\n"
                "  - MATCH,PROXY\n"));
  EXPECT_TRUE(writeExpiredHintProfile(true).contains(u"⛔ Account suspended, contact support"));
}

TEST_F(ContentChecks, WorthFallbackRoute) {
  EXPECT_FALSE(worthFallbackRoute(DownloadError::httpStatus(404)));
  EXPECT_TRUE(worthFallbackRoute(DownloadError::httpStatus(502)));
  EXPECT_TRUE(worthFallbackRoute(DownloadError::http(QStringLiteral("protocol failure"))));
  EXPECT_TRUE(worthFallbackRoute(DownloadError::socket(QStringLiteral("refused"))));
  EXPECT_TRUE(worthFallbackRoute(DownloadError::timeout(QStringLiteral("t"), Millis(1))));
  EXPECT_FALSE(worthFallbackRoute(DownloadError::tooLarge(QStringLiteral("big"))));
  EXPECT_FALSE(worthFallbackRoute(DownloadError::cancelled()));
}

TEST(ImportFailures, KindCategoryAndMessageTable) {
  const auto& m = sharedAppMessages();
  const struct {
    QString text;
    ImportErrorType kind;
    std::optional<QString> category;
    QString message;
  } cases[] = {
      {QStringLiteral("Exception: 下载配置超时(120s)"), ImportErrorType::downloadError,
       QStringLiteral("download_deadline"), m.impErrNetwork()},
      {QStringLiteral("TimeoutException: x"), ImportErrorType::networkError, std::nullopt,
       m.impErrNetwork()},
      {m.subRespBase64Generic() + QStringLiteral(" (客户端 flag = v)"),
       ImportErrorType::unknownError, QStringLiteral("generic_base64"), m.subMismatchUser()},
      {QStringLiteral("HTTP 502"), ImportErrorType::downloadError, std::nullopt,
       m.impErrDownload()},
      {QStringLiteral("nothing known"), ImportErrorType::unknownError, std::nullopt,
       m.impErrUnknown()},
      {QStringLiteral("FormatException: bad"), ImportErrorType::unknownError, std::nullopt,
       m.impErrAppConfig()},
      {QStringLiteral("保存 订阅返回的配置无有效节点"), ImportErrorType::storageError,
       QStringLiteral("no_real_nodes"), m.impErrNoNodes()},
      {m.subDecryptKeyMismatch(), ImportErrorType::unknownError, QStringLiteral("key_mismatch"),
       m.subMismatchUser()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(importErrorKind(c.text), c.kind);
    EXPECT_EQ(classifyImportFailure(c.text), c.category);
    EXPECT_EQ(importFailureMessage(c.text, importErrorKind(c.text)), c.message);
  }
}

}  // namespace
}  // namespace vusk
