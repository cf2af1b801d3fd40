#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <deque>

#include "core/core_process_support.h"
#include "fake_helper.h"
#include "helper_client/helper_core_launcher.h"
#include "qt_print.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;
using test::ScriptedPipeServer;
using test::SeenRequest;
using test::textReply;

// The started core's controller on loopback, answering as the test scripts: each /version
// takes the next answer (the last one repeats), a miss being a 503; /configs gives `configs`.
class ScriptedController {
 public:
  std::deque<bool> answers{false};
  std::optional<QJsonObject> configs = QJsonObject{{"mixed-port", 7890}};
  int probes = 0;

  ScriptedController() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        ++open_;
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
          *buffer += s->readAll();
          if (!buffer->contains("\r\n\r\n")) return;
          s->write(answer(buffer->left(buffer->indexOf("\r\n"))));
          s->disconnectFromHost();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
          --open_;
          s->deleteLater();
        });
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  // A request is being answered.
  bool busy() const { return open_ > 0; }

 private:
  QByteArray answer(const QByteArray& requestLine) {
    auto reply = [](int status, const QByteArray& body) {
      return "HTTP/1.1 " + QByteArray::number(status) +
             " X\r\nContent-Type: application/json\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    if (requestLine.startsWith("GET /version")) {
      ++probes;
      const bool up = answers.front();
      if (answers.size() > 1) answers.pop_front();
      return up ? reply(200, R"({"version":"v1"})") : reply(503, "{}");
    }
    if (requestLine.startsWith("GET /configs"))
      return configs ? reply(200, QJsonDocument(*configs).toJson(QJsonDocument::Compact))
                     : reply(500, "{}");
    return reply(404, "{}");
  }
  QTcpServer server_;
  int open_ = 0;
};

TEST(HelperCoreLauncherText, WindowAndMixedPortLine) {
  EXPECT_EQ(helperReadinessWindow(std::nullopt), 10s);
  EXPECT_EQ(helperReadinessWindow(3s), 5s);
  EXPECT_EQ(helperReadinessWindow(7s), 7s);
  EXPECT_EQ(helperReadinessWindow(30s), 10s);
  const QString logs = QStringLiteral(
      "a\n  Start Mixed(http+socks) server error: listen tcp 127.0.0.1:7890: bind: in use  \n"
      "b\nINBOUND: Mixed inbound: listen tcp :7891: in use\nc");
  EXPECT_EQ(lastListenErrorLine(logs), "INBOUND: Mixed inbound: listen tcp :7891: in use");
  EXPECT_EQ(lastListenErrorLine("a\nb"), std::nullopt);
}

class HelperCoreLauncherTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    loc = test::testHelperLocations(tempPath(), QStringLiteral("vusklaunchHelperService"));
    server = std::make_unique<ScriptedPipeServer>(loc.pipePath.toStdString(),
                                                  [this](const SeenRequest& r) {
                                                    std::lock_guard lock(mutex);
                                                    if (r.target == "/start") return startReply;
                                                    if (r.target == "/stop") {
                                                      ++stops;
                                                      return textReply(200, "");
                                                    }
                                                    if (r.target == "/logs")
                                                      return textReply(200, logs, "text/plain");
                                                    return textReply(404, "");
                                                  });
    ASSERT_TRUE(server->ok()) << server->error;
    client = std::make_unique<HelperClient>(loc, clock, QString(64, u'd'));
    ControllerClientOptions options;
    options.port = probe.port();
    options.secret = QStringLiteral("s");
    controller = std::make_unique<ControllerClient>(clock, options);
  }
  std::unique_ptr<HelperCoreLauncher> launcher(std::optional<Millis> budget = std::nullopt) {
    auto l = std::make_unique<HelperCoreLauncher>(
        "/home/u/data", *client, *controller, clock, [budget] { return budget; },
        [this](const QString&) { return ownerFix; });
    QObject::connect(l.get(), &HelperCoreLauncher::stateChanged,
                     [this](MihomoState s) { states.push_back(s); });
    return l;
  }
  template <typename T>
  T drive(QCoro::Task<T> task, Millis limit = 60s) {
    return test::driveTask(std::move(task), clock, limit,
                           [this] { return probe.busy() || tcpExchangesInFlight() > 0; });
  }
  // Moves the virtual clock, then lets the probes the timers started reach the controller and
  // their answers come back.
  void advance(Millis span) {
    const int before = probe.probes;
    clock.advance(span);
    for (int i = 0;
         i < 5000 && (probe.probes == before || probe.busy() || tcpExchangesInFlight() > 0); ++i) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  int stopCount() {
    std::lock_guard lock(mutex);
    return stops;
  }

  HelperLocations loc;
  VirtualClock clock;
  ScriptedController probe;
  std::unique_ptr<ControllerClient> controller;
  std::mutex mutex;
  std::string startReply = textReply(200, "");
  std::string logs;
  int stops = 0;
  QString ownerFix = QStringLiteral("ok");
  std::vector<MihomoState> states;
  std::unique_ptr<ScriptedPipeServer> server;
  std::unique_ptr<HelperClient> client;
};

TEST_F(HelperCoreLauncherTest, StartsWhenTheControllerAnswers) {
  probe.answers = {false, false, true};
  ownerFix = QStringLiteral("chown failed");  // only logged
  auto l = launcher();
  EXPECT_TRUE(drive(l->start("/home/u/data/running_config.yaml")));
  EXPECT_EQ(l->state(), MihomoState::running);
  EXPECT_EQ(l->probeAttempts(), 3);
  EXPECT_EQ(states, (std::vector<MihomoState>{MihomoState::starting, MihomoState::running}));
  EXPECT_EQ(l->exitInformation(), (QMap<QString, QString>{{"core_spawned_by", "helper"},
                                                          {"core_probe_attempts", "3"},
                                                          {"core_last_probe_error", "none"}}));
  const auto start = server->requests().front();
  EXPECT_NE(start.body.find(
                "\"args\":[\"-d\",\"/home/u/data\",\"-f\",\"/home/u/data/running_config.yaml\"]"),
            std::string::npos);
  EXPECT_EQ(start.body.find("confine"), std::string::npos);
}

TEST_F(HelperCoreLauncherTest, ReadinessWindowRunsOut) {
  probe.answers = {false};
  logs = "core: loading\ncore: stuck\n";
  auto l = launcher(3s);  // a 3 s budget still gets the 5 s minimum
  const Millis before = clock.monotonic();
  EXPECT_FALSE(drive(l->start("/c.yaml")));
  EXPECT_GE(clock.monotonic() - before, 5s);
  EXPECT_LT(clock.monotonic() - before, 7s);
  EXPECT_EQ(l->state(), MihomoState::crashed);
  EXPECT_EQ(l->failureReason(),
            "helper 已拉起内核但 5s "
            "内控制面(external-controller)未就绪(可能被配置卡住/端口被占/防火墙拦截)");
  EXPECT_EQ(l->exitInformation().value("core_last_probe_error"), "http_503");
}

TEST_F(HelperCoreLauncherTest, MixedPortConflict) {
  probe.answers = {true};
  probe.configs = QJsonObject{{"mixed-port", 0}};
  logs = "x\nStart Mixed(http+socks) server error: bind: address already in use\ny\n";
  auto l = launcher();
  EXPECT_FALSE(drive(l->start("/c.yaml")));
  EXPECT_EQ(
      l->failureReason(),
      "代理端口被其他程序占用: Start Mixed(http+socks) server error: bind: address already in use");
  EXPECT_EQ(stopCount(), 1);
  EXPECT_EQ(l->state(), MihomoState::crashed);
  // A mixed port of 0 without such a log line is no conflict.
  logs = "x\n";
  auto again = launcher();
  EXPECT_TRUE(drive(again->start("/c.yaml")));
}

TEST_F(HelperCoreLauncherTest, RefusalTexts) {
  startReply = textReply(200, "invalid args: missing args");
  auto l = launcher();
  EXPECT_FALSE(drive(l->start("/c.yaml")));
  EXPECT_EQ(l->failureReason(), "root helper 拒绝/未能拉起内核: invalid args: missing args");
  EXPECT_EQ(probe.probes, 0);
  startReply = textReply(403, "");
  auto other = launcher();
  EXPECT_FALSE(drive(other->start("/c.yaml")));
  EXPECT_TRUE(other->failureReason()->startsWith("root helper 拒绝/未能拉起内核: "));
  EXPECT_FALSE(other->lateCoreMayRun());
}

TEST_F(HelperCoreLauncherTest, LateCoreAfterAStartTimeout) {
  // The helper takes the start and never answers within 10 s; its core still comes up.
  server.reset();
  std::atomic<bool> release{false};
  server =
      std::make_unique<ScriptedPipeServer>(loc.pipePath.toStdString(), [&](const SeenRequest& r) {
        if (r.target == "/start") {
          while (!release) std::this_thread::sleep_for(1ms);
          return std::string();
        }
        std::lock_guard lock(mutex);
        ++stops;
        return textReply(200, "");
      });
  probe.answers = {true};
  auto l = launcher();
  auto task = l->start("/c.yaml");
  for (int i = 0; i < 2000 && server->requests().empty(); ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(1ms);
  }
  clock.advance(10s);
  release = true;
  EXPECT_FALSE(drive(std::move(task)));
  EXPECT_EQ(l->failureReason(), "root helper 拒绝/未能拉起内核: timeout");
  EXPECT_TRUE(l->lateCoreMayRun());
  // Seen through the launcher interface the connect road uses to refuse a user start.
  EXPECT_TRUE(static_cast<const CoreLauncher&>(*l).lateCoreLeftRunning());
  EXPECT_EQ(stopCount(), 4);  // once, then after each of the three checks that answered

  probe.answers = {true, false};
  auto second = launcher();
  EXPECT_TRUE(drive(second->stopLateHelperCores()));
}

TEST_F(HelperCoreLauncherTest, LivenessNeedsThreeMissesInARow) {
  probe.answers = {true};
  auto l = launcher();
  ASSERT_TRUE(drive(l->start("/c.yaml")));
  // Two misses, then an answer: still running.
  probe.answers = {false, false, true};
  advance(3s);
  advance(3s);
  EXPECT_EQ(l->consecutiveMisses(), 2);
  advance(3s);
  EXPECT_EQ(l->consecutiveMisses(), 0);
  EXPECT_EQ(l->state(), MihomoState::running);
  // Three in a row: crashed once, and the timer stops.
  probe.answers = {false};
  for (int i = 0; i < 3; ++i) advance(3s);
  EXPECT_EQ(l->state(), MihomoState::crashed);
  EXPECT_EQ(l->failureReason(), "helper 起的内核已退出(连续 3 次探活失败)");
  const int probes = probe.probes;
  advance(30s);
  EXPECT_EQ(probe.probes, probes);
  EXPECT_EQ(std::count(states.begin(), states.end(), MihomoState::crashed), 1);
}

TEST_F(HelperCoreLauncherTest, StopAsksTheHelperAndEndsTheStream) {
  probe.answers = {true};
  auto l = launcher();
  ASSERT_TRUE(drive(l->start("/c.yaml")));
  drive(l->stop());
  EXPECT_EQ(l->state(), MihomoState::stopped);
  EXPECT_EQ(stopCount(), 1);
  EXPECT_EQ(states.back(), MihomoState::stopped);
  const int probes = probe.probes;
  advance(30s);
  EXPECT_EQ(probe.probes, probes);  // no liveness probes after the stop
}

}  // namespace
}  // namespace vusk
