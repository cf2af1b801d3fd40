#include "screens/tools/diagnostics/panel_diagnostic_log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "foundation/clock.h"
#include "foundation/redaction.h"
#include "panel/board_config.h"
#include "panel/panel_transport.h"
#include "support/await.h"
#include "support/free_port.h"
#include "support/log_capture.h"
#include "support/temp_root.h"
#include "testbed/storage/storage_server.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;

const char* kKey = "vusk-testbed-shared-key";

class PanelDiagnosticLogTest : public test::TempDirFixture {
 protected:
  PanelDiagnosticLogTest() : storage(kKey), http(storage.addHttp()) {}

  std::string source(const std::string& key) const { return http.baseUrl() + key; }

  // Writes the file through the start-up's hook and returns its text.
  QString write(const QString& firstSource, const QString& key = QString::fromLatin1(kKey)) {
    PanelDiagnosticLogDeps deps;
    deps.clock = &clock;
    deps.board = [this] { return &config; };
    deps.sources = [firstSource] {
      return QStringList{firstSource, QStringLiteral("https://oss2.example.com/b/c.json?sig=1")};
    };
    deps.xorKey = [key] { return key; };
    deps.panelType = [] { return QStringLiteral("v2board"); };
    deps.panelDomains = [] {
      return QStringList{QStringLiteral("https://panel-one.example.com"),
                         QStringLiteral("https://panel-two.example.net/api")};
    };
    deps.folder = [this] { return tempPath(); };
    const auto hook = panelDiagnosticLogHook(deps);
    test::awaitTask(hook(QStringLiteral("Can't reach the server")), 20s);
    return readFile();
  }
  QString readFile() const {
    QFile f(QString::fromStdString((tempPath() / kPanelDiagnosticFileName).string()));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<no file>");
    return QString::fromUtf8(f.readAll());
  }
  QString fetchSection(const QString& text) const {
    const int at = text.indexOf(QStringLiteral("[网络诊断]"));
    return at < 0 ? QString() : text.mid(at);
  }

  VirtualClock clock;
  board::BoardConfig config{nullptr, clock, QStringLiteral("v2board"), QStringLiteral("/api/v1")};
  testbed::StorageServer storage;
  testbed::ListenerInfo http;
};

TEST_F(PanelDiagnosticLogTest, WithoutAFirstSourceTheFileHasNoFetchSection) {
  test::LogCapture logs;
  QString text = write(QString(), QString());
  text.replace(QRegularExpression(QStringLiteral("时间: [^\n]*")), QStringLiteral("时间: T"));
  const QString expected =
      QStringLiteral(
          "=== XBoard 诊断日志 ===\n"
          "时间: T\n"
          "错误: Can't reach the server\n"
          "\n"
          "[构建参数]\n"
          "  OSS_URL_1: (空)\n"
          "  OSS_URL_2: %1\n"
          "  XOR_KEY: \u26A0\uFE0F 未注入(空)\n"
          "  PANEL_TYPE: v2board\n"
          "\n"
          "[BoardConfig]\n"
          "  state: ConfigAccessorState.uninitialized\n"
          "  lastError: (无)\n"
          "\n"
          "[面板URL] 数量: 2\n"
          "  - %2\n"
          "  - %3\n"
          "\n"
          "\n"
          "=== 诊断结束 ===\n")
          .arg(redactUrl(QStringLiteral("https://oss2.example.com/b/c.json?sig=1")),
               redactUrl(QStringLiteral("https://panel-one.example.com")),
               redactUrl(QStringLiteral("https://panel-two.example.net/api")));
  EXPECT_EQ(text.toStdString(), expected.toStdString());
  EXPECT_FALSE(text.contains(QStringLiteral("panel-one.example.com")));
  EXPECT_TRUE(logs.contains(QStringLiteral("[Initialization] 诊断文件已写入: ")));
  EXPECT_TRUE(storage.log().all().empty());
}

TEST_F(PanelDiagnosticLogTest, TheSourcesAnswerInEachForm) {
  storage.putPlain("/plain.json",
                   testbed::StorageServer::remoteConfig("v2board", {"https://p.example"}));
  storage.putEnciphered("/sealed.json",
                        testbed::StorageServer::legacyDomains(
                            {"https://alpha.example.com", "https://beta.example.org:8443"}));
  storage.putRaw("/garbage.txt", "this is neither JSON nor Base64 !!");
  struct Case {
    const char* name;
    std::string key;
    QString xorKey;
    QStringList present;
    QStringList absent;
  } cases[] = {
      {"missing object",
       "/nothing.json",
       QString::fromLatin1(kKey),
       {QStringLiteral("  HTTP 状态码: 404\n"), QStringLiteral("  响应长度: "),
        QStringLiteral("  前50字符: ")},
       {QStringLiteral("内容类型")}},
      {"plain JSON",
       "/plain.json",
       QString::fromLatin1(kKey),
       {QStringLiteral("  HTTP 状态码: 200\n"), QStringLiteral("  内容类型: 明文JSON\n")},
       {QStringLiteral("解密")}},
      {"enciphered",
       "/sealed.json",
       QString::fromLatin1(kKey),
       {QStringLiteral("  内容类型: XOR+Base64 加密\n  解密: 成功\n  domains: [") +
        redactUrl(QStringLiteral("https://alpha.example.com")) + QStringLiteral(", ") +
        redactUrl(QStringLiteral("https://beta.example.org:8443")) + QStringLiteral("]\n")},
       {QStringLiteral("alpha.example.com"), QStringLiteral("beta.example.org")}},
      {"undecipherable",
       "/garbage.txt",
       QString::fromLatin1(kKey),
       {QStringLiteral("  内容类型: XOR+Base64 加密\n  解密: 失败 — ")},
       {QStringLiteral("解密: 成功")}},
      {"empty key",
       "/sealed.json",
       QString(),
       {QStringLiteral("  XOR_KEY: \u26A0\uFE0F 未注入(空)\n"),
        QStringLiteral("  内容类型: XOR+Base64 加密\n  解密: 失败 — ")},
       {QStringLiteral("alpha.example.com")}},
  };
  for (const Case& c : cases) {
    const QString text = write(QString::fromStdString(source(c.key)), c.xorKey);
    for (const QString& p : c.present)
      EXPECT_TRUE(text.contains(p)) << c.name << "\n" << text.toStdString();
    for (const QString& a : c.absent)
      EXPECT_FALSE(text.contains(a)) << c.name << "\n" << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n=== 诊断结束 ===\n"))) << c.name;
    if (!c.xorKey.isEmpty()) {
      EXPECT_TRUE(text.contains(QStringLiteral("  XOR_KEY: 已注入(23字符)\n"))) << c.name;
    }
    EXPECT_FALSE(text.contains(QString::fromLatin1(kKey))) << c.name;
  }
}

TEST_F(PanelDiagnosticLogTest, ATokenInTheAnswersHeadIsRedacted) {
  storage.putRaw("/token.json", R"({"token":"s3cr3tT0kenValue9876543210abcdef"})",
                 "application/json");
  const QString text = write(QString::fromStdString(source("/token.json")));
  EXPECT_TRUE(text.contains(QStringLiteral("  前50字符: "))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("s3cr3tT0kenValue"))) << text.toStdString();
}

TEST_F(PanelDiagnosticLogTest, AFailedRequestIsOneLine) {
  const QString closed = QStringLiteral("http://127.0.0.1:%1/config.json").arg(test::freePort());
  const QString section = fetchSection(write(closed));
  EXPECT_TRUE(section.startsWith(QStringLiteral("[网络诊断] 尝试直连 OSS...\n  请求失败: ")))
      << section.toStdString();
  EXPECT_FALSE(section.contains(QStringLiteral("HTTP 状态码")));
}

TEST_F(PanelDiagnosticLogTest, HttpsSourceVerifiedAgainstTheTrustedRoots) {
  const auto https = storage.addHttps();
  storage.putPlain("/plain.json",
                   testbed::StorageServer::remoteConfig("v2board", {"https://p.example"}));
  const QString url = QString::fromStdString(https.baseUrl() + "/plain.json");
  // Without the test CA the certificate is refused: the request fails.
  EXPECT_TRUE(fetchSection(write(url)).contains(QStringLiteral("  请求失败: ")));
  board::setAdditionalTrustedRoots(
      QSslCertificate::fromData(QByteArray::fromStdString(storage.ca().certPem())));
  EXPECT_TRUE(fetchSection(write(url)).contains(QStringLiteral("  内容类型: 明文JSON")));
  board::setAdditionalTrustedRoots({});
}

TEST_F(PanelDiagnosticLogTest, WithoutAPanelConfigurationNothingIsWrittenAndTheOldFileStays) {
  write(QString());
  const QString before = readFile();
  test::LogCapture logs;
  PanelDiagnosticLogDeps deps;
  deps.clock = &clock;
  deps.board = [] { return static_cast<board::BoardConfig*>(nullptr); };
  deps.folder = [this] { return tempPath(); };
  test::awaitTask(writePanelDiagnosticLog(deps, QStringLiteral("x")), 5s);
  EXPECT_EQ(readFile(), before);
  EXPECT_TRUE(logs.contains(QStringLiteral(
      "[Initialization] 写诊断文件失败: Bad state: BoardConfig not initialized. Call initialize() "
      "first.")))
      << logs.joined().toStdString();
}

}  // namespace
}  // namespace vusk::screens::tools
