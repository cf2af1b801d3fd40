// The stand-in executables as ./run.sh uses them: started with a ready file, they serve the demo
// account and the remote configuration that points at the panel, and stop cleanly on SIGTERM.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "qt_http.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "testbed/http/cipher.h"

namespace vusk::testbed {
namespace {

using test::get;
using test::HttpResult;
using test::makeRequest;
using test::postJson;

// With the variable unset this yields "/VuskPanel" or the like, which is why the tests check the
// variable and skip before they call it.
QString binary(const char* name) {
  QByteArray dir = qgetenv("VUSK_TESTBED_BIN");
  return QString::fromLocal8Bit(dir) + "/" + name;
}

// Waits (bounded) for the KEY=VALUE file a stand-in writes once it serves.
std::map<std::string, std::string> waitForReadyFile(const std::filesystem::path& file,
                                                    QProcess& proc) {
  vusk::test::waitUntil(
      [&] { return std::filesystem::exists(file) || proc.state() == QProcess::NotRunning; }, 15000);
  std::map<std::string, std::string> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// Owns both processes and checks their shutdown in TearDown(). As members they are also stopped
// when an ASSERT leaves the test body early, in which case a failed run leaves no server behind.
class ExecutablesTest : public test::TempDirFixture {
 protected:
  void TearDown() override {
    for (QProcess* p : {&panel, &storage}) {
      // Covers skipped tests and processes that have already ended; terminate() and the exit
      // checks are for running ones.
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      EXPECT_TRUE(p->waitForFinished(10000));
      EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
  }
  QProcess panel;
  QProcess storage;
};

TEST_F(ExecutablesTest, RunHookRoadServesDemoAccountAndRemoteConfig) {
  if (qgetenv("VUSK_TESTBED_BIN").isEmpty()) GTEST_SKIP() << "VUSK_TESTBED_BIN not set";
  const auto readyPanel = tempPath("panel.env");
  const auto ca = tempPath("ca.pem");
  panel.start(binary("VuskPanel"),
              {"--flavour", "v2board", "--email", "demo@vusk.test", "--password", "demo-pass-1",
               "--xor-key", "exe-key", "--ca-out", QString::fromStdString(ca.string()),
               "--ready-file", QString::fromStdString(readyPanel.string())});
  auto p = waitForReadyFile(readyPanel, panel);
  // Looking up a key the file didn't contain inserts an empty string, so this catches a missing
  // file and a missing line alike, and prints the reason from stderr.
  ASSERT_FALSE(p["PANEL_HTTP_URL"].empty()) << panel.readAllStandardError().toStdString();
  EXPECT_EQ(p["PANEL_TYPE"], "v2board");
  EXPECT_EQ(p["PANEL_CA_FILE"], ca.string());

  const auto readyStorage = tempPath("storage.env");
  storage.start(binary("VuskObjectStorage"),
                {"--xor-key", "exe-key", "--panel-type", "v2board", "--panel-url",
                 QString::fromStdString(p["PANEL_HTTP_URL"]), "--ready-file",
                 QString::fromStdString(readyStorage.string())});
  auto s = waitForReadyFile(readyStorage, storage);
  ASSERT_FALSE(s["STORAGE_ENC_URL"].empty()) << storage.readAllStandardError().toStdString();

  QNetworkAccessManager nam;
  HttpResult enc = get(nam, makeRequest(s["STORAGE_ENC_URL"]));
  ASSERT_EQ(enc.status, 200);
  // The key must equal the --xor-key given to the storage process above; with another one the
  // result would not parse as this document.
  auto doc = nlohmann::json::parse(decipherDocument(enc.body.toStdString(), "exe-key"));
  EXPECT_EQ(doc["panelType"], "v2board");
  EXPECT_EQ(doc["panels"]["v2board"][0]["url"], p["PANEL_HTTP_URL"]);
  EXPECT_TRUE(doc["subscription"]["urls"].is_array());
  HttpResult plain = get(nam, makeRequest(s["STORAGE_PLAIN_URL"]));
  // The plain and the enciphered address must serve the same document, so the checks on doc hold
  // for both.
  EXPECT_EQ(nlohmann::json::parse(plain.body.toStdString()), doc);

  // The demo account signs in over HTTPS verified for panel-a.test with the written CA.
  QFile caFile(QString::fromStdString(ca.string()));
  ASSERT_TRUE(caFile.open(QIODevice::ReadOnly));
  const std::string caPem = caFile.readAll().toStdString();
  // The address comes from the ready file, while the certificate is checked against the name in
  // the last argument. E-mail and password repeat the values from the panel's command line.
  HttpResult login = postJson(
      nam,
      makeRequest(p["PANEL_HTTPS_URL"] + "/api/v1/passport/auth/login", {}, caPem, "panel-a.test"),
      {{"email", "demo@vusk.test"}, {"password", "demo-pass-1"}});
  ASSERT_EQ(login.status, 200) << login.errorText.toStdString();
  EXPECT_FALSE(login.json().value("data").toObject().value("auth_data").toString().isEmpty());
}

TEST_F(ExecutablesTest, BadArgumentsExitWithUsageCode) {
  if (qgetenv("VUSK_TESTBED_BIN").isEmpty()) GTEST_SKIP() << "VUSK_TESTBED_BIN not set";
  // ./run.sh hooks show these texts when a stand-in refuses its command line.
  struct Case {
    const char* exe;
    QStringList args;
    const char* message;
  };
  // "missing value" is expected when the option is the last argument, "bad value" when its text
  // can't be used. The two executables accept different options: --https-port is unknown to the
  // storage one even after a well-formed --port.
  const Case cases[] = {
      {"VuskPanel", {"--http-port", "abc"}, "bad value for --http-port\n"},
      {"VuskPanel", {"--no-such-option"}, "unknown option --no-such-option\n"},
      {"VuskPanel", {"--flavour", "xboard", "--ready-file"}, "missing value for --ready-file\n"},
      {"VuskObjectStorage", {"--port"}, "missing value for --port\n"},
      {"VuskObjectStorage", {"--port", "1", "--https-port", "2"}, "unknown option --https-port\n"},
      {"VuskSocks", {"--map", "no-equals-sign"}, "bad value for --map\n"},
      {"VuskSocks", {"--port", "x1"}, "bad value for --port\n"},
  };
  for (const auto& c : cases) {
    QProcess proc;
    proc.start(binary(c.exe), c.args);
    ASSERT_TRUE(proc.waitForFinished(10000)) << c.exe;
    const std::string what = std::string(c.exe) + " " + c.args.join(' ').toStdString();
    EXPECT_EQ(proc.exitCode(), 2) << what;
    // The whole of stderr is compared, so an extra line or a changed line ending fails as well.
    EXPECT_EQ(proc.readAllStandardError().toStdString(), c.message) << what;
  }
}

}  // namespace
}  // namespace vusk::testbed
