// The core started as the user: the real stand-in executable over loopback.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>

#include "core/controller_client.h"
#include "core/user_core_launcher.h"
#include "core_test_support.h"
#include "foundation/clock.h"
#include "support/await.h"
#include "support/qml_scene.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSecret = "Zyxwvutsrqponmlkjihgfedc";

bool launcherWaitFor(const std::function<bool()>& done, int limitMs = 15000) {
  vusk::test::waitUntil(done, limitMs);
  return done();
}

class UserLauncherTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    QDir().mkpath(homeDir());
    port_ = test::freePort();
  }
  QString homeDir() const { return QString::fromStdString(tempPath("home").string()); }
  QString configPath() const { return homeDir() + "/running_config.yaml"; }
  std::filesystem::path home() const { return tempPath("home"); }

  void writeConfig(Json cfg = test::standInConfig()) {
    cfg["external-controller"] = "127.0.0.1:" + std::to_string(port_);
    cfg["secret"] = kSecret;
    test::writeJsonFile(home() / "running_config.yaml", cfg);
  }

  std::unique_ptr<UserCoreLauncher> launcher(Clock& clock, std::optional<Millis> budget,
                                             QString exe = test::standInExecutable(),
                                             std::optional<QString> pipe = std::nullopt) {
    ControllerClientOptions o;
    o.port = port_;
    o.secret = kSecret;
    o.pipeName = std::move(pipe);
    client_ = std::make_unique<ControllerClient>(clock, o);
    auto l = std::make_unique<UserCoreLauncher>(clock, exe, homeDir(), client_.get(),
                                                [budget] { return budget; });
    QObject::connect(l.get(), &CoreLauncher::stateChanged, l.get(),
                     [this](MihomoState s) { states_.push_back(s); });
    return l;
  }

  void stop(UserCoreLauncher& l) { test::awaitTask(l.stop(), 15s); }

  int port_ = 0;
  std::unique_ptr<ControllerClient> client_;
  std::vector<MihomoState> states_;
};

TEST_F(UserLauncherTest, StartsWithScrubbedEnvironmentAndStopsCleanly) {
  writeConfig();
  test::writeFaults(home(), {{"recordInvocation", true}});
  qputenv("CLASH_OVERRIDE_SECRET", "inherited-secret");
  qputenv("SAFE_PATHS", "/");
  qputenv("https_proxy", "http://127.0.0.1:1");
  qputenv("VUSK_TEST_KEPT", "kept");
  auto l = launcher(systemClock(), std::nullopt);
  const bool started = test::awaitTask(l->start(configPath()), 30s);
  qunsetenv("CLASH_OVERRIDE_SECRET");
  qunsetenv("SAFE_PATHS");
  qunsetenv("https_proxy");
  qunsetenv("VUSK_TEST_KEPT");
  ASSERT_TRUE(started) << l->failureReason().value_or("").toStdString();
  EXPECT_EQ(l->state(), MihomoState::running);
  EXPECT_FALSE(l->failureReason());
  EXPECT_TRUE(l->exitInformation().isEmpty());

  const Json inv = test::readInvocation(home());
  ASSERT_TRUE(inv.is_object());
  const Json& env = inv["env"];
  for (const char* cleared : {"CLASH_OVERRIDE_SECRET", "SAFE_PATHS", "https_proxy", "http_proxy",
                              "CLASH_HOME_DIR", "LISTEN_NAMEDPIPE_SDDL"})
    EXPECT_EQ(env.value(cleared, std::string("<absent>")), "") << cleared;
  EXPECT_EQ(env.value("VUSK_TEST_KEPT", std::string()), "kept");
  ASSERT_EQ(inv["argv"].size(), 5u);
  EXPECT_EQ(inv["argv"][1], "-d");
  EXPECT_EQ(inv["argv"][3], "-f");
  EXPECT_EQ(inv["argv"][4], configPath().toStdString());

  // A second start while running spawns nothing.
  const auto pid = inv["pid"];
  EXPECT_TRUE(test::awaitTask(l->start(configPath())));
  EXPECT_EQ(test::readInvocation(home())["pid"], pid);

  stop(*l);
  EXPECT_EQ(l->state(), MihomoState::stopped);
  EXPECT_EQ(states_, (std::vector<MihomoState>{MihomoState::starting, MihomoState::running,
                                               MihomoState::stopping, MihomoState::stopped}));
  EXPECT_FALSE(test::awaitTask(client_->fetchCoreVersion()));
  // The exit that the stop caused is no crash.
  QCoreApplication::processEvents();
  EXPECT_EQ(l->state(), MihomoState::stopped);
  EXPECT_TRUE(l->exitInformation().isEmpty());
}

TEST_F(UserLauncherTest, SecondStartWhileStartingIsRefused) {
  writeConfig();
  auto l = launcher(systemClock(), 5000ms);
  auto first = l->start(configPath());
  EXPECT_FALSE(test::awaitTask(l->start(configPath())));
  EXPECT_TRUE(test::awaitTask(std::move(first), 30s));
  stop(*l);
}

TEST_F(UserLauncherTest, HungConfigTestIsKilledAtItsLimitAndTheStartGoesOn) {
  writeConfig();
  test::writeFaults(home(), {{"testHangMs", 60000}});
  // A 7 s budget gives the test 2 s and the readiness wait 5 s.
  auto l = launcher(systemClock(), 7000ms);
  EXPECT_TRUE(test::awaitTask(l->start(configPath()), 30s))
      << l->failureReason().value_or("").toStdString();
  stop(*l);
}

TEST_F(UserLauncherTest, FailedConfigTestGivesTheCoresMessage) {
  test::writeJsonFile(home() / "running_config.yaml", Json::parse(R"({"proxies": 5})"));
  auto l = launcher(systemClock(), std::nullopt);
  EXPECT_FALSE(test::awaitTask(l->start(configPath()), 30s));
  EXPECT_EQ(l->state(), MihomoState::crashed);
  ASSERT_TRUE(l->failureReason());
  EXPECT_TRUE(l->failureReason()->contains("test failed")) << l->failureReason()->toStdString();
  EXPECT_FALSE(l->process().hasProcess());
}

TEST_F(UserLauncherTest, MixedPortTakenFailsTheStartAndStopsTheCore) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  writeConfig(test::standInConfig(holder.serverPort()));
  auto l = launcher(systemClock(), 5000ms);
  EXPECT_FALSE(test::awaitTask(l->start(configPath()), 30s));
  ASSERT_TRUE(l->failureReason());
  EXPECT_TRUE(l->failureReason()->startsWith(QString::fromUtf8("内核控制面监听失败: ")) ||
              l->failureReason()->startsWith(QString::fromUtf8("内核监听失败: ")))
      << l->failureReason()->toStdString();
  EXPECT_TRUE(l->failureReason()->contains("Start Mixed(http+socks) server error"));
  EXPECT_EQ(l->state(), MihomoState::crashed);
  EXPECT_EQ(l->exitInformation().value("core_alive_at_failure"), "true");
  // The core was told to end.
  EXPECT_TRUE(
      launcherWaitFor([&] { return !test::awaitTask(client_->fetchCoreVersion()).has_value(); }));
}

TEST_F(UserLauncherTest, ListenFailureLineMatchesInAnyLetterCase) {
  writeConfig();
  test::writeFaults(
      home(),
      {{"logLines",
        {{{"level", "error"},
          {"payload", "START MIXED(HTTP+SOCKS) SERVER ERROR: listen tcp 127.0.0.1:1: bind"}}}}});
  auto l = launcher(systemClock(), 5000ms);
  EXPECT_FALSE(test::awaitTask(l->start(configPath()), 30s));
  ASSERT_TRUE(l->failureReason());
  EXPECT_TRUE(l->failureReason()->contains("START MIXED(HTTP+SOCKS) SERVER ERROR"))
      << l->failureReason()->toStdString();
}

TEST_F(UserLauncherTest, SilentCoreTimesOutWithTheNoOutputText) {
  writeConfig();
  test::writeFaults(home(), {{"quiet", true}, {"versionHangs", true}});
  VirtualClock clock;
  auto l = launcher(clock, 5000ms);
  EXPECT_FALSE(test::awaitTask(l->start(configPath()), clock, 60s, 50ms));
  ASSERT_TRUE(l->failureReason());
  const QString reason = *l->failureReason();
  EXPECT_TRUE(
      reason.startsWith(QString::fromUtf8("内核 5s 内控制面未就绪(内核无任何输出)\n[probe=")))
      << reason.toStdString();
  EXPECT_TRUE(reason.endsWith(u']'));
  EXPECT_FALSE(reason.contains(" pipe="));
  const auto info = l->exitInformation();
  EXPECT_EQ(info.value("core_ms_to_first_output"), "never");
  EXPECT_EQ(info.value("core_exit_code"), "alive");
  EXPECT_EQ(info.value("core_alive_at_failure"), "true");
  EXPECT_GE(info.value("core_probe_attempts").toInt(), 1);
}

TEST_F(UserLauncherTest, TimeOutTextNamesThePipeErrorWhenThereIsAPipe) {
  writeConfig();
  test::writeFaults(home(), {{"quiet", true}, {"versionHangs", true}});
  VirtualClock clock;
  auto l = launcher(clock, 5000ms, test::standInExecutable(),
                    QStringLiteral("\\\\.\\pipe\\vuskcore-1-deadbeef"));
  EXPECT_FALSE(test::awaitTask(l->start(configPath()), clock, 60s, 50ms));
  ASSERT_TRUE(l->failureReason());
  static const QRegularExpression tail(QStringLiteral("\\[probe=[a-z_0-9]+ pipe=[a-z_0-9]+\\]$"));
  EXPECT_TRUE(tail.match(*l->failureReason()).hasMatch()) << l->failureReason()->toStdString();
}

TEST_F(UserLauncherTest, ExitWhileStartingAndCrashAfterRunning) {
  writeConfig();
  test::writeFaults(home(), {{"exitAfterMs", 0}, {"exitCode", 3}});
  auto l = launcher(systemClock(), 5000ms);
  EXPECT_FALSE(test::awaitTask(l->start(configPath()), 30s));
  ASSERT_TRUE(l->failureReason());
  EXPECT_TRUE(l->failureReason()->startsWith(QString::fromUtf8("内核异常退出(code=3)")))
      << l->failureReason()->toStdString();
  EXPECT_EQ(l->exitInformation().value("core_exit_code"), "3");

  test::writeFaults(home(), {{"exitAfterMs", 1500}, {"exitCode", 2}});
  states_.clear();
  EXPECT_TRUE(test::awaitTask(l->start(configPath()), 30s));
  ASSERT_TRUE(launcherWaitFor([&] { return l->state() == MihomoState::crashed; }));
  EXPECT_EQ(states_, (std::vector<MihomoState>{MihomoState::starting, MihomoState::running,
                                               MihomoState::crashed}));
  EXPECT_TRUE(l->failureReason()->startsWith(QString::fromUtf8("内核异常退出(code=2)")));
  EXPECT_EQ(l->exitInformation().value("core_exit_code"), "2");
  EXPECT_EQ(l->exitInformation().value("core_alive_at_failure"), "false");
}

TEST_F(UserLauncherTest, MissingExecutableIsAProcessStartFailure) {
  writeConfig();
  auto l = launcher(systemClock(), 5000ms, homeDir() + "/no-such-core");
  EXPECT_FALSE(test::awaitTask(l->start(configPath())));
  ASSERT_TRUE(l->failureReason());
  EXPECT_TRUE(l->failureReason()->startsWith(QString::fromUtf8("内核进程启动失败 [os_error=2]: ")))
      << l->failureReason()->toStdString();
  EXPECT_EQ(l->state(), MihomoState::crashed);

  // With a budget that leaves room for the configuration test, that test is what fails.
  auto tested = launcher(systemClock(), std::nullopt, homeDir() + "/no-such-core");
  EXPECT_FALSE(test::awaitTask(tested->start(configPath())));
  ASSERT_TRUE(tested->failureReason());
  EXPECT_TRUE(
      tested->failureReason()->startsWith(QString::fromUtf8("配置校验执行失败 [os_error=2]: ")))
      << tested->failureReason()->toStdString();
}

TEST_F(UserLauncherTest, CoreOutputReachesTheLogCappedPerStart) {
  writeConfig();
  Json lines = Json::array();
  for (int i = 0; i < 320; ++i)
    lines.push_back({{"level", "warning"}, {"payload", "line " + std::to_string(i)}});
  test::writeFaults(home(), {{"logLines", lines}});
  QStringList written;
  setCoreOutputSink(
      [&written](const QString& stream, const QString& line) { written << stream + u'|' + line; });
  setCoreOutputLogging(true);
  auto l = launcher(systemClock(), std::nullopt);
  const bool started = test::awaitTask(l->start(configPath()), 30s);
  stop(*l);
  setCoreOutputLogging(false);
  setCoreOutputSink(nullptr);
  ASSERT_TRUE(started);
  ASSERT_EQ(written.size(), 301);
  EXPECT_EQ(written.last(), QString::fromUtf8("stdout|…(内核输出超过 300 行,后续不再落盘)"));
}

class PendingWipe : public test::TempDirFixture {};

TEST_F(PendingWipe, DeletesListedCoreFilesAndKeepsOnlyTheFailedNames) {
  const QString dir = QString::fromStdString(tempPath("home").string());
  QDir().mkpath(dir);
  auto touch = [&](const QString& name) {
    QFile f(dir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  };
  touch("cache.db");
  touch("foo");
  // A folder in the file's place cannot be removed as a file: the stand-in for a locked file.
  QDir().mkpath(dir + "/running_config.yaml/inner");
  {
    QFile marker(dir + "/.pending_core_wipe");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write(" cache.db \nfoo\nrunning_config.yaml\n../escape\n");
  }
  applyPendingCoreWipe(dir);
  EXPECT_FALSE(QFile::exists(dir + "/cache.db"));
  EXPECT_TRUE(QFile::exists(dir + "/foo"));
  QFile marker(dir + "/.pending_core_wipe");
  ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
  EXPECT_EQ(marker.readAll(), "running_config.yaml\n");

  QDir(dir + "/running_config.yaml").removeRecursively();
  touch("running_config.yaml");
  applyPendingCoreWipe(dir);
  EXPECT_FALSE(QFile::exists(dir + "/.pending_core_wipe"));
  EXPECT_FALSE(QFile::exists(dir + "/running_config.yaml"));
  applyPendingCoreWipe(dir + "/missing");  // never fails
}

TEST(ControllerPipeSddl, LooksUpOnceAndCaches) {
  int calls = 0;
  setUserLookupForTest([&calls]() -> std::optional<QString> {
    ++calls;
    return QStringLiteral("\"host\\me\",\"S-1-5-21-0-0-0-1000\"");
  });
  EXPECT_EQ(test::awaitTask(controllerPipeSddl()),
            QStringLiteral("D:P(A;;GA;;;S-1-5-21-0-0-0-1000)(A;;GA;;;SY)"));
  EXPECT_TRUE(test::awaitTask(controllerPipeSddl()));
  EXPECT_EQ(calls, 1);
  setUserLookupForTest([]() -> std::optional<QString> { return QStringLiteral("nobody"); });
  EXPECT_FALSE(test::awaitTask(controllerPipeSddl()));
  EXPECT_FALSE(cachedControllerPipeSddl());
  setUserLookupForTest(nullptr);
  EXPECT_TRUE(test::awaitTask(controllerPipeSddl()));  // the platform's user SID
}

}  // namespace
}  // namespace vusk
