// The fault-control file: one test per switch.
#include "core_fixture.h"

#include <QElapsedTimer>
#include <QTest>

#include <fstream>

namespace vusk::testbed::test {
namespace {

namespace fs = std::filesystem;

class FaultsTest : public CoreFixture {
 protected:
  QStringList startArgs() const {
    return {"-d", QString::fromStdString(home().string()), "-f",
            QString::fromStdString(configPath().string())};
  }
  // Config with a fixed controller port for the executable.
  int useFixedController() {
    const int port = freePort();
    Json cfg = baseConfig();
    cfg["external-controller"] = "127.0.0.1:" + std::to_string(port);
    cfg["mixed-port"] = freePort();
    writeConfig(cfg);
    return port;
  }
  HttpReply waitForController(int port, const std::string& target = "/configs") {
    HttpReply r;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && r.status == 0) {
      r = httpRequest({port, {}}, "GET", target,
                      {{"Authorization", std::string("Bearer ") + kSecret}}, {}, 500);
      if (r.status == 0) QTest::qWait(50);
    }
    return r;
  }
};

TEST_F(FaultsTest, ExitAfterMsEndsTheProcessWithTheChosenCode) {
  useFixedController();
  writeFaults({{"exitAfterMs", 100}, {"exitCode", 7}});
  auto r = runExe(startArgs(), 10000);
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_NE(r.out.find("RESTful API listening"), std::string::npos);
}

TEST_F(FaultsTest, ExitAfterMsInProcessStopsTheCoreAndRecordsTheCode) {
  writeFaults({{"exitAfterMs", 0}, {"exitCode", 3}});
  startCore();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 3000 && !core_->exitCode()) QTest::qWait(10);
  EXPECT_EQ(core_->exitCode(), 3);
  EXPECT_EQ(core_->controllerPort(), 0);
}

TEST_F(FaultsTest, VersionHangsWhileOtherEndpointsAnswer) {
  writeFaults({{"versionHangs", true}});
  startCore();
  auto v = httpRequest(tcp(), "GET", "/version",
                       {{"Authorization", std::string("Bearer ") + kSecret}}, {}, 400);
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(get("/configs").status, 200);
}

TEST_F(FaultsTest, TcpControllerHangsWhileThePipeAnswers) {
  Json cfg = baseConfig();
  cfg["external-controller-pipe"] = "\\\\.\\pipe\\vuskcore-3-abcdabcd";
  writeConfig(cfg);
  writeFaults({{"tcpControllerHangs", true}});
  startCore();
  auto overTcp = httpRequest(tcp(), "GET", "/version",
                             {{"Authorization", std::string("Bearer ") + kSecret}}, {}, 400);
  EXPECT_EQ(overTcp.status, 0);
  const Endpoint viaPipe = pipe();
  EXPECT_EQ(get("/version", &viaPipe).status, 200);
}

TEST_F(FaultsTest, QuietPrintsNothing) {
  const int port = useFixedController();
  writeFaults({{"quiet", true}});
  auto p = startExe(startArgs());
  EXPECT_EQ(waitForController(port).status, 200);
  p->terminate();
  p->waitForFinished(3000);
  EXPECT_TRUE(p->readAllStandardOutput().isEmpty());
  EXPECT_TRUE(p->readAllStandardError().isEmpty());
}

TEST_F(FaultsTest, NormalOutputUsesTheCoreLogStyle) {
  const int port = useFixedController();
  auto p = startExe(startArgs());
  EXPECT_EQ(waitForController(port).status, 200);
  p->terminate();
  p->waitForFinished(3000);
  const std::string out = p->readAllStandardOutput().toStdString();
  EXPECT_NE(out.find("level=info msg=\"RESTful API listening at: 127.0.0.1:" +
                     std::to_string(port) + "\""),
            std::string::npos)
      << out;
}

TEST_F(FaultsTest, PatchConfigsStatus) {
  writeFaults({{"patchConfigsStatus", 405}});
  startCore();
  EXPECT_EQ(call("PATCH", "/configs", {{"mode", "global"}}).status, 405);
  EXPECT_EQ(get("/configs").json()["mode"], "rule");
}

TEST_F(FaultsTest, SelectStatus) {
  writeFaults({{"selectStatus", 400}});
  startCore();
  EXPECT_EQ(call("PUT", "/proxies/Proxy", {{"name", "node-a"}}).status, 400);
  EXPECT_EQ(get("/proxies/Proxy").json()["now"], "Auto");
}

TEST_F(FaultsTest, DelayAnswersPerNode) {
  writeFaults({{"delays", {{"node-a", "error"}, {"node-b", "hang"}, {"node-c", "timeout"}}},
               {"defaultDelay", 77}});
  Json cfg = baseConfig();
  cfg["proxies"].push_back({{"name", "node-d"}, {"type", "ss"}});
  writeConfig(cfg);
  startCore();
  const std::string q = "/delay?url=https%3A%2F%2Fexample.com&timeout=2000";
  EXPECT_EQ(get("/proxies/node-a" + q).status, 503);
  auto hung = httpRequest(tcp(), "GET", "/proxies/node-b" + q,
                          {{"Authorization", std::string("Bearer ") + kSecret}}, {}, 400);
  EXPECT_EQ(hung.status, 0);
  EXPECT_EQ(get("/proxies/node-c" + q).status, 504);
  EXPECT_EQ(get("/proxies/node-d" + q).json()["delay"], 77);
}

TEST_F(FaultsTest, SlowPutConfigs) {
  writeFaults({{"putConfigsDelayMs", 60000}});
  startCore();
  auto r = httpRequest(
      tcp(), "PUT", "/configs?force=true", {{"Authorization", std::string("Bearer ") + kSecret}},
      QByteArray::fromStdString(Json{{"payload", baseConfig().dump()}}.dump()), 400);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(get("/version").status, 200);
}

TEST_F(FaultsTest, LogLinesArePrintedAndStreamedAlsoWhenAddedLater) {
  const int port = useFixedController();
  writeFaults({{"logLines",
                {{{"level", "error"}, {"payload", "Start TUN listening error: device busy"}}}}});
  auto p = startExe(startArgs());
  ASSERT_EQ(waitForController(port).status, 200);
  // Lines added while running come out too, once each.
  writeFaults({{"logLines",
                {{{"level", "error"}, {"payload", "Start TUN listening error: device busy"}},
                 {{"level", "warning"}, {"payload", "dial tcp 192.0.2.1:443: i/o timeout"}}}}});
  std::string out, err;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000 && out.find("i/o timeout") == std::string::npos) {
    p->waitForReadyRead(100);
    out += p->readAllStandardOutput().toStdString();
    err += p->readAllStandardError().toStdString();
  }
  p->terminate();
  p->waitForFinished(3000);
  out += p->readAllStandardOutput().toStdString();
  err += p->readAllStandardError().toStdString();
  EXPECT_NE(err.find("level=error msg=\"Start TUN listening error: device busy\""),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("Start TUN listening error", err.find("Start TUN listening error") + 1),
            std::string::npos);
  EXPECT_NE(out.find("level=warning msg=\"dial tcp 192.0.2.1:443: i/o timeout\""),
            std::string::npos)
      << out;
}

TEST_F(FaultsTest, RuleMatchMissing) {
  writeFaults({{"ruleMatchMissing", true}});
  startCore();
  auto r = get("/vusk/rule-match?host=example.com&port=443");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.json()["message"], "no such endpoint");
}

TEST_F(FaultsTest, FailHealthcheck) {
  Json cfg = baseConfig();
  cfg["proxy-providers"] = {{"a", {{"type", "inline"}, {"payload", Json::array()}}},
                            {"b", {{"type", "inline"}, {"payload", Json::array()}}}};
  writeConfig(cfg);
  writeFaults({{"failHealthcheck", {"b"}}});
  startCore();
  EXPECT_EQ(get("/providers/proxies/a/healthcheck").status, 204);
  EXPECT_EQ(get("/providers/proxies/b/healthcheck").status, 503);
}

TEST_F(FaultsTest, RecordInvocationWritesArgvAndEnvironment) {
  const int port = useFixedController();
  writeFaults({{"recordInvocation", true}});
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("CLASH_HOME_DIR", "");
  env.insert("LISTEN_NAMEDPIPE_SDDL", "D:P(A;;GA;;;SY)");
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(VUSK_CORE_EXE), startArgs());
  ASSERT_TRUE(p.waitForStarted(3000));
  ASSERT_EQ(waitForController(port).status, 200);
  p.terminate();
  p.waitForFinished(3000);
  std::ifstream in(home() / "testbed-core-invocation.json");
  ASSERT_TRUE(in.good());
  const Json doc = Json::parse(in);
  ASSERT_EQ(doc["argv"].size(), 5u);
  EXPECT_EQ(doc["argv"][1], "-d");
  EXPECT_EQ(doc["argv"][3], "-f");
  EXPECT_EQ(doc["env"]["CLASH_HOME_DIR"], "");
  EXPECT_EQ(doc["env"]["LISTEN_NAMEDPIPE_SDDL"], "D:P(A;;GA;;;SY)");
}

TEST_F(FaultsTest, TestHangMsDelaysTheConfigurationTest) {
  writeFaults({{"testHangMs", 60000}});
  auto r = runExe({"-t", "-d", QString::fromStdString(home().string()), "-f",
                   QString::fromStdString(configPath().string())},
                  500);
  EXPECT_FALSE(r.finished);
}

TEST_F(FaultsTest, UnreadableFaultFileKeepsNormalBehaviour) {
  std::ofstream(home() / "testbed-core-faults.json") << "{not json";
  startCore();
  EXPECT_EQ(get("/version").status, 200);
  EXPECT_TRUE(core_->waitForLog("fault-control file unreadable", 1000));
}

}  // namespace
}  // namespace vusk::testbed::test
