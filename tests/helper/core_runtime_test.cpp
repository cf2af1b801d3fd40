#include "service/hub/core_runtime.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "helper_fixture.h"
#include "service/hub/helper_clock.h"
#include "service/hub/helper_log.h"
#include "service/hub/start_checks.h"
#include "service/transport/pipe_server.h"
#include "service/windows/file_access.h"

#include <nlohmann/json.hpp>

namespace vusk::helper {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HelperFixture;

// Virtual time: every sleep moves it on at once (with a short real pause so that real core
// processes get to run).
class VirtualHelperClock : public HelperClock {
 public:
  TimePoint now() override { return TimePoint(std::chrono::nanoseconds(ns_.load())); }
  void sleepFor(std::chrono::milliseconds span) override {
    ns_.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(span).count());
    std::this_thread::sleep_for(5ms);
    sleeps_.fetch_add(1);
  }
  // How many sleeps have ended: each supervisor poll is one.
  long long sleeps() const { return sleeps_.load(); }

 private:
  std::atomic<long long> ns_{1'000'000'000'000};
  std::atomic<long long> sleeps_{0};
};

// A stand-in core: a script that logs three lines, records its environment in the run folder
// and then either ends at once (VUSK_TEST_CORE_CRASH set) or waits to be stopped.
constexpr const char* kCoreScript =
    "#!/bin/sh\n"
    "echo 'time=\"t\" level=warning msg=\"core up\"'\n"
    "echo 'time=\"t\" level=info msg=\"chatter\"'\n"
    "echo 'core stderr line' >&2\n"
    "env > \"$2/env.txt\"\n"
    "[ -n \"$VUSK_TEST_CORE_CRASH\" ] && exit 3\n"
    "exec sleep 300\n";

const std::string kKey = "k3y";

class CoreRuntime : public HelperFixture {
 protected:
  void SetUp() override {
    HelperFixture::SetUp();
    if (!isRoot()) GTEST_SKIP() << "needs root to own files as the service and as a user";
    setHelperClock(&clock);  // never unset while detached supervisors may still poll
    resetCoreStateForTesting();
    clearHelperLogForTesting();
    ::unsetenv("VUSK_TEST_CORE_CRASH");
    corePath = installDir / "VuskCore";
    test::writeFile(corePath, kCoreScript);
    ::chmod(corePath.c_str(), 0755);
    ::setenv("TOKEN", sha256FileHex(corePath).value().c_str(), 1);
    ::setenv("AUTH", kKey.c_str(), 1);
    registerClient(test::userSid(), "Svc");
    home = fs::canonical(tempPath()) / "home";
    fs::create_directories(home);
    test::chownTo(home, test::kUserUid);
    for (const auto& [name, text] :
         {std::pair<std::string, std::string>{".helper_auth", kKey + "\n"},
          {"config.json", R"({"external-controller":"127.0.0.1:9090","secret":"s"})"}}) {
      test::writeFile(home / name, text);
      test::chownTo(home / name, test::kUserUid);
    }
    runDir = helperRunDirectory().value();
  }
  void TearDown() override {
    if (isRoot()) resetCoreStateForTesting();
    ::unsetenv("VUSK_TEST_CORE_CRASH");
    HelperFixture::TearDown();
  }
  StartParams request() const {
    return StartParams{
        corePath.string(), "",
        std::vector<std::string>{"-d", home.string(), "-f", (home / "config.json").string()},
        std::nullopt, std::nullopt};
  }
  // Waits (in real time, bounded) until the helper log holds a line containing `text`.
  static bool logHas(const std::string& text, int count = 1, std::chrono::seconds limit = 10s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
      int seen = 0;
      for (const auto& line : helperLogEntries())
        if (line.find(text) != std::string::npos) ++seen;
      if (seen >= count) return true;
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }

  // One clock for the whole program: a supervisor thread of an earlier test may still be in
  // its last sleep when the next test begins.
  static inline VirtualHelperClock clock;
  fs::path corePath, home, runDir;
};

TEST_F(CoreRuntime, StartConfinesLaunchesAndFiltersOutput) {
  const auto before = coreGeneration();
  ASSERT_EQ(handleStartRequest(request(), RequestContext{5}), "");
  EXPECT_TRUE(coreRunning());
  EXPECT_EQ(coreGeneration(), before + 2);
  EXPECT_EQ(coreSessionId(), 5u);
  EXPECT_TRUE(fs::exists(runDir / "config.json"));
  ASSERT_TRUE(logHas("core stderr line"));
  ASSERT_TRUE(logHas("level=warning msg=\"core up\""));
  for (const auto& line : helperLogEntries()) EXPECT_EQ(line.find("chatter"), std::string::npos);

  // A second start with missing arguments changes nothing.
  auto bad = request();
  bad.args = std::vector<std::string>{"-d", home.string()};
  EXPECT_EQ(handleStartRequest(bad, {}), "invalid args: missing -f");
  EXPECT_TRUE(coreRunning());
  EXPECT_EQ(handleStopRequest(), "");
  EXPECT_FALSE(coreRunning());
  EXPECT_EQ(coreSessionId(), 0u);
  EXPECT_EQ(handleStopRequest(), "");  // nothing running: still fine
}

TEST_F(CoreRuntime, StartChecksAnswerTheirTextsAndLeaveTheRunningCore) {
  ASSERT_EQ(handleStartRequest(request(), RequestContext{5}), "");
  const auto generation = coreGeneration();
  struct Case {
    const char* name;
    StartParams params;
    std::string reply;
  };
  auto noArgs = request();
  noArgs.args.reset();
  auto noConfig = request();
  noConfig.args = std::vector<std::string>{"-d", home.string()};
  auto elsewhere = request();
  const auto outside = tempPath("elsewhere/VuskCore");
  test::writeFile(outside, "x");
  elsewhere.path = outside.string();
  const Case cases[] = {
      {"no args", noArgs, "invalid args: missing args (-d <home> -f <config> required)"},
      {"no -f", noConfig, "invalid args: missing -f"},
  };
  for (const auto& c : cases) EXPECT_EQ(handleStartRequest(c.params, {}), c.reply) << c.name;
  // A core outside the helper's folder: the executable check's own text.
  EXPECT_FALSE(handleStartRequest(elsewhere, {}).empty());
  EXPECT_TRUE(coreRunning());
  EXPECT_EQ(coreGeneration(), generation);
  EXPECT_EQ(coreSessionId(), 5u);
  handleStopRequest();
}

TEST_F(CoreRuntime, ASecondStartReplacesTheCoreAndPurgeLeavesItRunning) {
  ASSERT_EQ(handleStartRequest(request(), RequestContext{5}), "");
  const pid_t first = corePid().value_or(-1);
  const auto generation = coreGeneration();
  EXPECT_EQ(handlePurgeRequest(), "ok");
  EXPECT_EQ(corePid(), first);  // a purge does not stop the core
  ASSERT_EQ(handleStartRequest(request(), RequestContext{6}), "");
  EXPECT_EQ(coreGeneration(), generation + 2);  // one for the stop, one for the new core
  EXPECT_NE(corePid().value_or(first), first);
  EXPECT_EQ(coreSessionId(), 6u);
  EXPECT_NE(::kill(first, 0), 0) << "the first core still runs";
  handleStopRequest();
}

TEST_F(CoreRuntime, CoreEnvironmentLacksTheRemovedNames) {
  ::setenv("CLASH_HOME_DIR", "/x", 1);
  ::setenv("safe_paths", "/y", 1);  // names compare without regard to case
  ::setenv("HTTPS_PROXY", "http://proxy", 1);
  ::setenv("VUSK_KEEP_ME", "1", 1);
  ASSERT_EQ(handleStartRequest(request(), {}), "");
  ASSERT_TRUE(logHas("core stderr line"));
  std::string env;
  for (int i = 0; i < 500 && env.find("VUSK_KEEP_ME") == std::string::npos; ++i) {
    std::this_thread::sleep_for(10ms);
    env = test::readFile(runDir / "env.txt");
  }
  EXPECT_NE(env.find("VUSK_KEEP_ME=1"), std::string::npos);
  for (const char* gone :
       {"CLASH_HOME_DIR=", "safe_paths=", "HTTPS_PROXY=", "AUTH=", "TOKEN=", "VUSK_CLIENT_SID="})
    EXPECT_EQ(env.find(std::string("\n") + gone), std::string::npos) << gone;
  EXPECT_NE(env.rfind("CLASH_HOME_DIR", 0), 0u);
  for (const char* name : {"CLASH_HOME_DIR", "safe_paths", "HTTPS_PROXY", "VUSK_KEEP_ME"})
    ::unsetenv(name);
  handleStopRequest();
}

TEST_F(CoreRuntime, CrashLoopIsRestartedThreeTimesThenGivenUp) {
  ::setenv("VUSK_TEST_CORE_CRASH", "1", 1);
  ASSERT_EQ(handleStartRequest(request(), {}), "");
  ASSERT_TRUE(logHas("放弃自动重启", 1, 30s));
  int restarts = 0;
  for (const auto& line : helperLogEntries())
    if (line == "[supervisor] core 异常退出, 已自动重启\n") ++restarts;
  EXPECT_EQ(restarts, 3);
  for (int i = 0; i < 200 && coreRunning(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(coreRunning());
  EXPECT_TRUE(quickCrashFlag());  // the last quick end, for the next launch's data copy
  // A new start begins with an empty history.
  clearHelperLogForTesting();
  ::unsetenv("VUSK_TEST_CORE_CRASH");
  ASSERT_EQ(handleStartRequest(request(), {}), "");
  EXPECT_FALSE(quickCrashFlag());  // taken by the launch
  EXPECT_TRUE(coreRunning());
  handleStopRequest();
}

TEST_F(CoreRuntime, RestartWaitsForARunningOperation) {
  ::setenv("VUSK_TEST_CORE_CRASH", "1", 1);
  ASSERT_EQ(handleStartRequest(request(), {}), "");
  const auto restarts = [] {
    int n = 0;
    for (const auto& line : helperLogEntries())
      if (line == "[supervisor] core 异常退出, 已自动重启\n") ++n;
    return n;
  };
  int before = 0;
  {
    // While another operation (a purge, say) holds the lock, the ended core is not restarted.
    std::lock_guard operation(coreOperationLock());
    before = restarts();
    // The supervisor has seen the core end (its poll reaps it, so the pid is gone), then polls
    // several more times: however slow the machine, each of those polls found an ended core
    // and left it to the running operation.
    const auto ended = [] {
      const auto pid = corePid();
      return pid && ::kill(*pid, 0) != 0;
    };
    for (int i = 0; i < 3000 && !ended(); ++i) std::this_thread::sleep_for(10ms);
    const long long polls = clock.sleeps();
    for (int i = 0; i < 3000 && clock.sleeps() < polls + 5; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_GE(clock.sleeps(), polls + 5);
    EXPECT_EQ(restarts(), before);
  }
  EXPECT_TRUE(logHas("已自动重启", before + 1));
  handleStopRequest();
}

TEST_F(CoreRuntime, SupervisorEndsWhenTheCoreIsStopped) {
  ASSERT_EQ(handleStartRequest(request(), {}), "");
  handleStopRequest();
  for (int i = 0; i < 20; ++i) clock.sleepFor(1s);
  EXPECT_FALSE(coreRunning());
  for (const auto& line : helperLogEntries())
    EXPECT_EQ(line.find("[supervisor]"), std::string::npos) << line;
}

TEST_F(CoreRuntime, SessionLogoff) {
  ASSERT_EQ(handleStartRequest(request(), RequestContext{5}), "");
  sessionLogoffWorker(6);
  EXPECT_TRUE(coreRunning());
  EXPECT_TRUE(logHas("[session] 会话 6 注销, 内核是会话 5 起的, 不停"));
  sessionLogoffWorker(5);
  EXPECT_FALSE(coreRunning());
  EXPECT_TRUE(logHas("[session] 用户会话 5 注销, 停止内核 (原来有核在跑)"));
  sessionLogoffWorker(7);
  EXPECT_TRUE(logHas("[session] 用户会话 7 注销, 停止内核 (原来没有核在跑)"));
}

TEST_F(CoreRuntime, ARestartedCoreKeepsTheSessionOfItsStart) {
  ::setenv("VUSK_TEST_CORE_CRASH", "1", 1);
  ASSERT_EQ(handleStartRequest(request(), RequestContext{5}), "");
  // After a restart, read the session while no further restart is under way.
  std::unique_lock operation(coreOperationLock(), std::defer_lock);
  ASSERT_TRUE(logHas("已自动重启"));
  operation.lock();
  EXPECT_EQ(coreSessionId(), 5u);
  operation.unlock();
  sessionLogoffWorker(5);
  EXPECT_FALSE(coreRunning());
  EXPECT_EQ(coreSessionId(), 0u);
  EXPECT_TRUE(logHas("[session] 用户会话 5 注销, 停止内核"));
}

TEST_F(CoreRuntime, ACoreOthersMayChangeIsNotStarted) {
  const std::string refused =
      "core may be changed by other users: " + fs::canonical(corePath).string();
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    std::string reply;
  };
  const Case cases[] = {
      {"root's, others may write", 0757, 0, refused},
      {"root's, the group may write", 0775, 0, refused},
      {"another user's", 0755, test::kOtherUid, refused},
      {"root's, only root writes", 0755, 0, ""},
  };
  for (const auto& c : cases) {
    test::chownTo(corePath, c.owner);
    ASSERT_EQ(::chmod(corePath.c_str(), c.mode), 0);
    EXPECT_EQ(handleStartRequest(request(), {}), c.reply) << c.name;
    EXPECT_EQ(coreRunning(), c.reply.empty()) << c.name;
    handleStopRequest();
  }
}

TEST_F(CoreRuntime, LaunchFailuresAreAnsweredAndLogged) {
  auto r = request();
  test::writeFile(home / "config.json", R"({"external-controller":"0.0.0.0:1","secret":"s"})");
  test::chownTo(home / "config.json", test::kUserUid);
  EXPECT_EQ(handleStartRequest(r, {}),
            "confine: confined core needs a loopback external-controller");
  EXPECT_TRUE(logHas("confine: confined core needs a loopback external-controller"));
  ::setenv("TOKEN", std::string(64, '0').c_str(), 1);
  EXPECT_EQ(handleStartRequest(r, {}).rfind("The SHA256 hash of the program requesting", 0), 0u);
  EXPECT_FALSE(coreRunning());
  EXPECT_EQ(handlePurgeRequest(), "ok");
}

TEST_F(CoreRuntime, PurgeOnStartAndKeyFilesOnStop) {
  ASSERT_EQ(prepareRunDirectory(runDir), std::nullopt);
  test::writeFile(runDir / "cache.db", "x");
  test::writeFile(runDir / "GeoIP.dat", "x");
  auto r = request();
  r.purge = true;
  ASSERT_EQ(handleStartRequest(r, {}), "");
  EXPECT_FALSE(fs::exists(runDir / "cache.db"));
  EXPECT_TRUE(fs::exists(runDir / "GeoIP.dat"));
  test::writeFile(runDir / "node.key", "k");
  handleStopRequest();
  EXPECT_FALSE(fs::exists(runDir / "node.key"));
}

TEST_F(CoreRuntime, StrayCopiesOfTheCoreAreEnded) {
  // A real binary, so that the process image is the core file itself.
  const auto stray = installDir / "VuskCoreBin";
  fs::copy_file("/bin/sleep", stray);
  const auto elsewhere = tempPath("other/VuskCoreBin");
  fs::create_directories(elsewhere.parent_path());
  fs::copy_file("/bin/sleep", elsewhere);
  auto start = [](const fs::path& p) {
    platform::ProcessOptions o;
    o.program = p;
    o.arguments = {"300"};
    return std::move(*platform::Process::start(std::move(o)));
  };
  auto copy = start(stray);
  auto other = start(elsewhere);
  sweepOrphanCores(stray);
  EXPECT_TRUE(copy->waitFor(5s).has_value());
  EXPECT_TRUE(logHas("[orphan] 清理残留核 pid=" + std::to_string(copy->pid()) + " ok"));
  EXPECT_TRUE(other->running());
  other->kill();
  sweepOrphanCores(installDir / "missing");
  EXPECT_TRUE(logHas("[orphan] 核路径解析失败, 跳过清孤儿: "));
}

TEST_F(CoreRuntime, StartAndStopOverThePipe) {
  HelperServerOptions options;
  options.routes = helperRoutes();
  options.peerFacts.sessionOf = [](pid_t) { return std::optional<std::uint32_t>(8); };
  // This test program stands in for the registered client executable, run by the registered
  // user (root cannot be that user: files of root read as the service's own).
  const auto identity = platform::fileIdentity(clientExe);
  options.peerFacts.imageIdentityOf = [identity](pid_t) { return identity; };
  options.peerFacts.userSidOf = [](pid_t) { return std::optional<std::string>(test::userSid()); };
  options.peerCredentials = [](int fd) {
    auto creds = platform::socketPeerCredentials(fd);
    if (creds) creds->uid = test::kUserUid;
    return creds;
  };
  auto started = HelperServer::start(std::move(options));
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<HelperServer>>(started))
      << std::get<std::string>(started);
  auto& server = std::get<std::unique_ptr<HelperServer>>(started);
  const auto call = [&](const std::string& method, const std::string& target,
                        const std::string& body) {
    auto stream = platform::openPipe(server->pipeName());
    if (!stream) return std::string("open failed");
    (*stream)->writeAll(method + " " + target +
                        " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" +
                        "x-vusk-helper: " + kKey + "\r\nContent-Type: application/json\r\n" +
                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return (*stream)->readToEnd().value_or("read failed");
  };
  nlohmann::json body = {{"path", corePath.string()},
                         {"args", {"-d", home.string(), "-f", (home / "config.json").string()}}};
  const auto reply = call("POST", "/start", body.dump());
  EXPECT_NE(reply.find("200 OK"), std::string::npos) << reply;
  EXPECT_NE(reply.find("content-length: 0\r\n"), std::string::npos) << reply;
  EXPECT_TRUE(coreRunning());
  EXPECT_EQ(coreSessionId(), 8u);  // the session of the connection that asked
  EXPECT_EQ(test::readFile(runDir / "config.json"),
            R"({"external-controller":"127.0.0.1:9090","secret":"s"})");
  ASSERT_TRUE(logHas("core stderr line"));
  EXPECT_NE(call("GET", "/logs", "").find("core stderr line\n"), std::string::npos);
  EXPECT_NE(call("POST", "/stop", "").find("content-length: 0"), std::string::npos);
  EXPECT_FALSE(coreRunning());
  server->stop();
}

TEST_F(CoreRuntime, StandInCoreRunsConfinedWithoutTheRemovedEnvironment) {
  // The stand-in core program as the core: it records its arguments and environment.
  fs::remove(corePath);
  fs::copy_file(fs::canonical(VUSK_STAND_IN_CORE_EXE), corePath);
  ::setenv("TOKEN", sha256FileHex(corePath).value().c_str(), 1);
  test::writeFile(home / "config.json",
                  R"({"external-controller":"127.0.0.1:0","secret":"s","external-ui":"ui"})");
  test::chownTo(home / "config.json", test::kUserUid);
  ASSERT_EQ(prepareRunDirectory(runDir), std::nullopt);
  test::writeFile(runDir / "testbed-core-faults.json", R"({"recordInvocation":true})");

  std::vector<std::string> removed(removedCoreEnvironment.begin(), removedCoreEnvironment.end());
  removed.insert(removed.end(), removedHelperEnvironment.begin(), removedHelperEnvironment.end());
  for (const char* name : {"HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY", "clash_post_up"})
    removed.push_back(name);
  for (const auto& name : removed)
    if (!std::getenv(name.c_str())) ::setenv(name.c_str(), "set", 1);
  ::setenv("VUSK_KEEP_ME", "1", 1);

  ASSERT_EQ(handleStartRequest(request(), RequestContext{3}), "");
  nlohmann::json invocation;
  for (int i = 0; i < 1000 && invocation.is_null(); ++i) {
    const auto text = test::readFile(runDir / "testbed-core-invocation.json");
    invocation = nlohmann::json::parse(text, nullptr, false);
    if (invocation.is_discarded() || !invocation.contains("pid")) invocation = nullptr;
    if (invocation.is_null()) std::this_thread::sleep_for(10ms);
  }
  for (const auto& name : removed) ::unsetenv(name.c_str());
  ::setenv("AUTH", kKey.c_str(), 1);
  ASSERT_FALSE(invocation.is_null()) << "the core recorded nothing";

  EXPECT_EQ(invocation["pid"].get<pid_t>(), corePid().value_or(-1));
  const auto argv = invocation["argv"].get<std::vector<std::string>>();
  ASSERT_GE(argv.size(), 4u);
  EXPECT_EQ(
      std::vector<std::string>(argv.end() - 4, argv.end()),
      (std::vector<std::string>{"-d", runDir.string(), "-f", (runDir / "config.json").string()}));
  // The confined configuration lacks what a core with rights must not have.
  const auto confined = nlohmann::json::parse(test::readFile(runDir / "config.json"));
  EXPECT_FALSE(confined.contains("external-ui"));
  EXPECT_EQ(confined["external-controller"], "127.0.0.1:0");
  const auto& env = invocation["env"];
  EXPECT_EQ(env.value("VUSK_KEEP_ME", ""), "1");
  for (const auto& name : removed) EXPECT_FALSE(env.contains(name)) << name;
  ::unsetenv("VUSK_KEEP_ME");
  EXPECT_EQ(handleStopRequest(), "");
  EXPECT_FALSE(coreRunning());
}

TEST_F(CoreRuntime, StopDuringARestartEndsTheNewProcess) {
  ::setenv("VUSK_TEST_CORE_CRASH", "1", 1);
  std::atomic<pid_t> restarted{0};
  std::thread stopper;
  setRestartHookForTesting([&](pid_t pid) {
    if (restarted.exchange(pid) != 0) return;
    // A /stop arrives while the restart is under way: it waits for it, then ends the new core.
    stopper = std::thread([] { handleStopRequest(); });
    std::this_thread::sleep_for(50ms);
  });
  ASSERT_EQ(handleStartRequest(request(), {}), "");
  for (int i = 0; i < 3000 && !stopper.joinable(); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(stopper.joinable());
  stopper.join();
  setRestartHookForTesting(nullptr);
  EXPECT_FALSE(coreRunning());
  const pid_t pid = restarted.load();
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = ::kill(pid, 0) != 0;
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << pid;
  // No further restart: the stop ended the supervision.
  for (int i = 0; i < 10; ++i) clock.sleepFor(1s);
  int restarts = 0;
  for (const auto& line : helperLogEntries())
    if (line == "[supervisor] core 异常退出, 已自动重启\n") ++restarts;
  EXPECT_LE(restarts, 1);
  EXPECT_FALSE(coreRunning());
}

TEST(TunMetric, ScriptAndCommand) {
  EXPECT_EQ(tunMetricScript().size(), 486u);
  EXPECT_EQ(tunMetricScript().front(), '\n');
  EXPECT_EQ(tunMetricScript().back(), '\n');
  EXPECT_NE(tunMetricScript().find(
                "    Write-Output \"metric=1 set on $($_.Name) (ifIndex=$($_.ifIndex))\"\n"),
            std::string_view::npos);
  for (const char* root : {"C:\\Windows", "C:\\Windows\\"}) {
    const auto command = tunMetricCommand(root);
    EXPECT_EQ(command.program, "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    EXPECT_EQ(command.arguments,
              (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden",
                                        "-Command", std::string(tunMetricScript())}));
  }
}

TEST_F(CoreRuntime, TunMetricAttempts) {
  std::atomic<int> calls{0};
  setMetricRunner([&]() -> Checked<MetricRun> {
    const int n = ++calls;
    if (n < 3) return MetricRun{1, "no wintun adapter yet\n", ""};
    return MetricRun{0, "metric=1 set on tun0 (ifIndex=7)\n", ""};
  });
  tunMetricWorker();
  EXPECT_EQ(calls.load(), 3);
  EXPECT_TRUE(logHas("[tun-metric] attempt 3 ok: metric=1 set on tun0 (ifIndex=7)"));
  calls = 0;
  setMetricRunner([&]() -> Checked<MetricRun> {
    ++calls;
    return MetricRun{1, "no wintun adapter yet\n", " e "};
  });
  tunMetricWorker();
  EXPECT_EQ(calls.load(), 10);
  const auto log = helperLogEntries();
  EXPECT_EQ(log.back(),
            "[tun-metric] gave up after 10 attempts: stdout=no wintun adapter yet stderr=e\n");
  setMetricRunner([]() -> Checked<MetricRun> { return refusal("No such file (os error 2)"); });
  tunMetricWorker();
  EXPECT_EQ(helperLogEntries().back(),
            "[tun-metric] PowerShell spawn error: No such file (os error 2)\n");
  setMetricRunner(nullptr);
}

}  // namespace
}  // namespace vusk::helper
