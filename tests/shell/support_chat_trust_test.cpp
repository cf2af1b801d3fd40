// The support chat's extra trust as the run hands it over (VUSK_CHAT_CA_FILE): a chain of that
// CA is accepted for the chat's host and for no other, nothing without the file; the warm-up
// over the stand-in chat services' HTTPS goes through with it for the chat's host only.

#include <gtest/gtest.h>

#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>

#include "foundation/clock.h"
#include "panel/board_config.h"
#include "screens/support/chat/customer_service.h"
#include "shell/composition/support_chat_binding.h"
#include "support/await.h"
#include "testbed/chat/chat_services.h"
#include "testbed/http/test_ca.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;
using screens::support::CustomerServiceDesk;
using screens::support::supportChatHost;
using screens::support::SupportChatSettings;

QList<QSslCertificate> chainOf(const testbed::IssuedCert& leaf) {
  return QSslCertificate::fromData(QByteArray::fromStdString(leaf.certPem), QSsl::Pem);
}

TEST(SupportChatTrust, TheRunsCaCountsForTheChatsHostOnly) {
  const auto ca = testbed::TestCa::create();
  const auto other = testbed::TestCa::create("Other CA");
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("chat-ca.pem"));
  ca->writeCertPem(file.toStdString());
  // One leaf good for two names: only the chat's one may use it.
  const QList<QSslCertificate> both = chainOf(ca->issue({"chat.test", "elsewhere.test"}, {}));
  const QList<QSslCertificate> foreign = chainOf(other->issue({"chat.test"}, {}));

  QString chatHost = QStringLiteral("chat.test");
  const ChatExtraTrust trust = chatExtraTrust(file, [&] { return chatHost; });
  ASSERT_TRUE(trust);
  struct Case {
    const char* name;
    QList<QSslCertificate> chain;
    QString host;
    bool trusted;
  } cases[] = {
      {"the chat's host", both, QStringLiteral("chat.test"), true},
      {"the chat's host in other letters", both, QStringLiteral("Chat.Test"), true},
      {"another host the chain is good for", both, QStringLiteral("elsewhere.test"), false},
      {"another CA's chain for the chat's host", foreign, QStringLiteral("chat.test"), false},
      {"no chain", {}, QStringLiteral("chat.test"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(trust(c.chain, c.host), c.trusted) << c.name;

  // The chat's host is read at each check: a configuration that names another chat moves it.
  chatHost = QStringLiteral("elsewhere.test");
  EXPECT_TRUE(trust(both, QStringLiteral("elsewhere.test")));
  EXPECT_FALSE(trust(both, QStringLiteral("chat.test")));
  chatHost.clear();
  EXPECT_FALSE(trust(both, QStringLiteral("chat.test")));

  // Without the variable, or with a file that holds no certificate, nothing extra is trusted.
  const auto host = [] { return QStringLiteral("chat.test"); };
  EXPECT_FALSE(chatExtraTrust(QString(), host));
  EXPECT_FALSE(chatExtraTrust(dir.filePath(QStringLiteral("missing.pem")), host));
  QFile junk(dir.filePath(QStringLiteral("junk.pem")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a certificate\n");
  junk.close();
  EXPECT_FALSE(chatExtraTrust(junk.fileName(), host));
}

// The warm-up HEAD to the stand-in chat over HTTPS on its own CA: through with the trust for
// the chat's host ("localhost"); refused for the same server by another name (127.0.0.1, which
// its leaf also carries) and refused without the trust.
TEST(SupportChatTrust, TheWarmUpTrustsTheRunsCaForTheChatsHostOnly) {
  testbed::ChatServices chat;
  const testbed::ListenerInfo https = chat.addHttps("https", "127.0.0.1", {"localhost"});
  QTemporaryDir dir;
  const QString caFile = dir.filePath(QStringLiteral("chat-ca.pem"));
  chat.ca().writeCertPem(caFile.toStdString());
  VirtualClock clock;
  auto configWith = [&clock](board::Json contact) {
    auto config = std::make_unique<board::BoardConfig>(nullptr, clock, QStringLiteral("xboard"),
                                                       QStringLiteral("/api/v1"));
    config->applyRemoteConfigJson(
        board::Json{{"panelType", "xboard"},
                    {"panels",
                     {{"xboard", board::Json::array({{{"url", "https://panel.vusk.test"},
                                                      {"description", "main"}}})}}},
                    {"contact", std::move(contact)}},
        QStringLiteral("live"));
    return config;
  };
  const std::string byName = https.baseUrlFor("localhost");
  const std::string byAddress = https.baseUrl();

  struct Case {
    const char* name;
    board::Json contact;
    bool withTrust;
    std::optional<int> status;
  } cases[] = {
      {"Chatwoot on the chat's host",
       {{"chatwoot_base_url", byName}, {"chatwoot_website_token", "t"}},
       true,
       200},
      {"no trust without the variable",
       {{"chatwoot_base_url", byName}, {"chatwoot_website_token", "t"}},
       false,
       std::nullopt},
      // SaleSmartly's warm-up goes to its website, not to the script's host.
      {"another host than the chat's",
       {{"salesmartly_token", byName + "/ss/chat.js"}},
       true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const auto config = configWith(c.contact);
    CustomerServiceDesk::Parts parts;
    parts.clock = &clock;
    parts.config = config.get();
    parts.salesmartlySite = QString::fromStdString(byAddress);
    if (c.withTrust) {
      const board::BoardConfig* held = config.get();
      parts.trustExtra =
          chatExtraTrust(caFile, [held] { return supportChatHost(SupportChatSettings::of(held)); });
    }
    CustomerServiceDesk desk(parts);
    EXPECT_EQ(vusk::test::awaitTask(desk.prewarm(), 15s), c.status) << c.name;
  }
  EXPECT_EQ(chat.log().count("/packs/js/sdk.js"), 1u);
}

}  // namespace
}  // namespace vusk::shell
