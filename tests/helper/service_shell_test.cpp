/*
 * Exercises the helper as a service, first by calling its control handler and start checks inside
 * the test process, then by running the real program under the service manager emulation. The
 * in-process tests replace the process exit and read the log directly. The others create a service
 * from a command line, wait for its state and talk to it through the pipe; with a core, a separate
 * probe program connects as the registered user. Work started by a control or a start request
 * finishes on its own time, so results are polled with a limit.
 */
#include "service/windows/service_shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include <nlohmann/json.hpp>

#include "helper_fixture.h"
#include "platform/command_line.h"
#include "platform/folders.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/service_manager.h"
#include "service/hub/core_runtime.h"
#include "service/hub/helper_log.h"
#include "service/hub/start_checks.h"
#include "service/transport/pipe_server.h"
#include "service/windows/file_access.h"
#include "service/windows/helper_main.h"

namespace vusk::helper {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HelperFixture;

class ServiceShell : public HelperFixture {};

TEST_F(ServiceShell, ControlHandlerTable) {
  struct Case {
    std::uint32_t control, event;
    std::uint32_t result;
  };
  // A session change is judged by its event: 5 and 11 are acknowledged with 0, while 0 and 12 are
  // refused just like an unknown control.
  const Case cases[] = {
      {platform::service::kControlInterrogate, 0, 0},
      {platform::service::kControlPause, 0, kErrorCallNotImplemented},
      {platform::service::kControlShutdown, 0, kErrorCallNotImplemented},
      {200, 0, kErrorCallNotImplemented},
      {platform::service::kControlSessionChange, 0, kErrorCallNotImplemented},
      {platform::service::kControlSessionChange, 12, kErrorCallNotImplemented},
      {platform::service::kControlSessionChange, 5, 0},
      {platform::service::kControlSessionChange, 11, 0},
  };
  // The counter belongs to the process and may already be above zero, so only differences are
  // compared.
  const std::uint32_t workersBefore = logoffWorkersStarted();
  for (const auto& c : cases)
    EXPECT_EQ(serviceControlHandler(c.control, c.event, 4), c.result)
        << c.control << "/" << c.event;
  // A worker is counted before it starts, so none of those events started one.
  EXPECT_EQ(logoffWorkersStarted(), workersBefore);
  EXPECT_EQ(serviceControlHandler(platform::service::kControlSessionChange, 6, 4), 0u);
  EXPECT_EQ(logoffWorkersStarted(), workersBefore + 1);  // the logoff starts exactly one
  // The worker runs beside this thread; its log line is awaited for up to 500 times 10 ms, 5
  // seconds.
  for (int i = 0; i < 500 && helperLogEntries().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(helperLogEntries().size(), 1u);
  EXPECT_EQ(helperLogEntries()[0].rfind("[session] 用户会话 4 注销, 停止内核", 0), 0u);
}

TEST_F(ServiceShell, StopEndsTheProcessAfterThePause) {
  std::atomic<int> exitCode{-1};
  // A stop ends the process, which here is the test program, so the exit is replaced by one that
  // notes its code. The initial -1 means not called yet.
  setProcessExit([&](int code) { exitCode = code; });
  EXPECT_EQ(serviceControlHandler(platform::service::kControlStop, 0, 0), 0u);
  // Until the process is gone no core starts: it would outlive the service.
  EXPECT_EQ(handleStartRequest(StartParams{"/x", "", std::nullopt, std::nullopt, std::nullopt}, {}),
            kServiceStoppingText);
  EXPECT_FALSE(coreRunning());
  for (int i = 0; i < 500 && exitCode.load() < 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(exitCode.load(), 0);
  // The replacement refers to the local exitCode and must be gone before this function returns.
  setProcessExit(nullptr);
  // Stopping has set a state that refuses new cores; it must not reach later tests of this
  // process.
  resetCoreStateForTesting();
}

TEST_F(ServiceShell, WritableInstallFolderIsRefused) {
  registerClient("S-1-5-21-1-2-3", "Svc");
  // The untouched folder passes, so the refusals below come from the modes set here.
  EXPECT_EQ(installWritableByOthers(), std::nullopt);
  ::chmod(installDir.c_str(), 0777);
  EXPECT_EQ(serverStartRefusal(), "拒绝启动:helper 所在目录或程序可被其他用户改写: " +
                                      fs::canonical(installDir).string());
  ::chmod(installDir.c_str(), 0755);
  ::chmod(helperExe.c_str(), 0666);
  // The folder is back to 0755, so the program's own mode is now the cause, and the text names the
  // program's path.
  EXPECT_EQ(serverStartRefusal(),
            "拒绝启动:helper 所在目录或程序可被其他用户改写: " + fs::canonical(helperExe).string());
}

// The real program under the service manager emulation, with the test program as its client.
class HelperUnderServiceManager : public HelperFixture {
 protected:
  void SetUp() override {
    HelperFixture::SetUp();
    helper = fs::canonical(VUSK_HELPER_EXE);
    client = fs::canonical("/proc/self/exe");
    keyFile = tempPath("helper.auth");
    // The line end is not part of the key; the helper trims it on reading.
    test::writeFile(keyFile, key + "\n");
  }
  // The service manager takes one string, so the arguments are joined with Windows quoting. Extra
  // arguments follow the helper's own, which lets a test leave out part of the registration.
  std::string commandLine(const std::vector<std::string>& extra) const {
    std::vector<std::string> args{helper.string(), "--service-name", name, "--auth-file",
                                  keyFile.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return platform::joinWindowsCommandLine(args);
  }
  const std::string name = "VuskHelperSvcTest";
  const std::string key = std::string(64, 'e');
  fs::path helper, client, keyFile;
  platform::ServiceManager sm;
};

TEST_F(HelperUnderServiceManager, ServesThenStopsOnStop) {
  if (!isRoot()) GTEST_SKIP() << "the helper serves only elevated";
  // The client must be in a login session: the helper refuses session 0.
  if (!test::ownLoginSession()) GTEST_SKIP() << "no login session can be had here";
  ASSERT_TRUE(sm.createService({name, name,
                                commandLine({"--client-exe", client.string(), "--client-sid",
                                             platform::sidForUid(::geteuid())}),
                                platform::service::kDemandStart}));
  ASSERT_TRUE(sm.startService(name));
  auto running = sm.waitForState(name, platform::service::kRunning, 10s);
  ASSERT_TRUE(running) << running.status.message;
  EXPECT_EQ(running->controlsAccepted, kServiceAcceptedControls);

  // The pipe answers the registered client (this test program).
  std::optional<std::string> reply;
  // The service can report running before its pipe can be opened, so opening is tried up to 200
  // times, 20 ms apart. A read that fails leaves reply empty and is tried again as well.
  for (int i = 0; i < 200 && !reply; ++i) {
    auto stream = platform::openPipe(helperPipeName(name));
    if (!stream) {
      std::this_thread::sleep_for(20ms);
      continue;
    }
    (*stream)->writeAll(
        "GET /version HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
        "x-vusk-helper: " +
        key + "\r\n\r\n");
    reply = (*stream)->readToEnd();
  }
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->find("\r\n\r\n14"), std::string::npos) << *reply;

  // Taken while the service runs, to follow the process after the service has reported its stop.
  const pid_t pid = running->processId;
  auto stopped = sm.controlService(name, platform::service::kControlStop);
  ASSERT_TRUE(stopped) << stopped.status.message;
  auto final = sm.waitForState(name, platform::service::kStopped, 10s);
  ASSERT_TRUE(final);
  EXPECT_EQ(final->win32ExitCode, 0u);
  // Gone: no such process, or only its exit status is left for its parent to collect.
  const auto ended = [pid] {
    // Signal 0 sends nothing and only asks whether the process exists.
    if (::kill(pid, 0) != 0) return true;
    const std::string stat = test::readFile("/proc/" + std::to_string(pid) + "/stat");
    // The program name stands in brackets and may itself hold spaces or brackets, so the last one
    // is the anchor. In "42 (a b) Z" it is at 7, and the state letter two further, at 9. Without a
    // bracket nothing was read, and the process counts as ended.
    const auto close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
  };
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = ended();
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
  sm.deleteService(name);
}

// The helper under the service manager with a real core: the stand-in core program beside it,
// allowed by its digest, started through the pipe by the registered app (the probe program, run
// as the registered user, in this test program's login session).
class HelperWithCore : public HelperUnderServiceManager {
 protected:
  void SetUp() override {
    HelperUnderServiceManager::SetUp();
    // A skip in SetUp leaves out the test body but not TearDown.
    if (!isRoot()) GTEST_SKIP() << "the helper serves only elevated";
    const auto own = test::ownLoginSession();
    if (!own) GTEST_SKIP() << "no login session can be had here";
    session = *own;
    // Any session but the own one and 0 will do: 1 gives 2, every other number gives 1.
    otherSession = session == 1 ? 2 : 1;
    ::chmod(tempPath().c_str(), 0711);
    ::chmod(tempPath("platform").c_str(), 0711);
    // The helper, its client probe and the core in a folder of this test's own: starting a core
    // sweeps every running process of the core's program as an orphan, which with the build's
    // shared copy would kill the stand-in cores of the tests running beside this one.
    const fs::path bin = tempPath("bin");
    fs::create_directories(bin);
    ::chmod(bin.c_str(), 0755);
    // The three path members are set to the copies, so the command line, the digest and the start
    // request below all speak of the same files.
    for (const auto& [target, built] : {std::pair<fs::path*, const char*>{&helper, VUSK_HELPER_EXE},
                                        {&probe, VUSK_PIPE_PROBE_EXE},
                                        {&core, VUSK_STAND_IN_CORE_EXE}}) {
      const fs::path source = fs::canonical(built);
      *target = bin / source.filename();
      fs::copy_file(source, *target, fs::copy_options::overwrite_existing);
      ::chmod(target->c_str(), 0755);
    }
    home = fs::canonical(tempPath()) / "home";
    fs::create_directories(home);
    test::chownTo(home, test::kUserUid);
    for (const auto& [file, text] :
         {std::pair<std::string, std::string>{".helper_auth", key + "\n"},
          {"config.json", R"({"external-controller":"127.0.0.1:0","secret":"s"})"}}) {
      // Written first and handed over afterwards, so the registered user owns the finished file.
      test::writeFile(home / file, text);
      test::chownTo(home / file, test::kUserUid);
    }
    // The service environment carries no TOKEN: the command line hands it over.
    const auto digest = sha256FileHex(core);
    ASSERT_TRUE(digest.ok());
    // env sets TOKEN and then becomes the helper by exec, keeping the process id, so the id the
    // service manager reports is the helper's own.
    std::vector<std::string> args{"/usr/bin/env",
                                  "TOKEN=" + digest.value(),
                                  helper.string(),
                                  "--service-name",
                                  name,
                                  "--auth-file",
                                  keyFile.string(),
                                  "--client-exe",
                                  probe.string(),
                                  "--client-sid",
                                  test::userSid()};
    ASSERT_TRUE(sm.createService(
        {name, name, platform::joinWindowsCommandLine(args), platform::service::kDemandStart}));
    ASSERT_TRUE(sm.startService(name));
    auto running = sm.waitForState(name, platform::service::kRunning, 10s);
    ASSERT_TRUE(running) << running.status.message;
    helperPid = running->processId;
    runDir = platform::programDataDir() / name / "run";  // the service's run folder
    // The folder is prepared before any core starts, since the file written next has to be there
    // when the core looks for it.
    ASSERT_EQ(prepareRunDirectory(runDir), std::nullopt);
    test::writeFile(runDir / "testbed-core-faults.json", R"({"recordInvocation":true})");
  }
  void TearDown() override {
    // Also reached after SetUp skipped or failed, when there may be no service; the results are
    // therefore not looked at. Stopping comes before deleting, so that no helper is left running.
    if (isRoot()) {
      sm.controlService(name, platform::service::kControlStop);
      sm.waitForState(name, platform::service::kStopped, 10s);
      sm.deleteService(name);
    }
    HelperUnderServiceManager::TearDown();
  }
  // One request through the pipe from the registered app; the reply bytes.
  std::string call(const std::string& target, const std::string& body = {}) {
    const auto requestFile = tempPath("request");
    const auto replyFile = tempPath("reply");
    test::writeFile(requestFile,
                    "POST " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" +
                        "x-vusk-helper: " + key + "\r\nContent-Type: application/json\r\n" +
                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    // The probe empties the reply file before it connects, so an earlier call's reply is not taken
    // for this one. While the file stays empty the request is sent again, up to 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
      platform::ProcessOptions o;
      o.program = probe;
      o.arguments = {helperPipeName(name),
                     "--uid",
                     std::to_string(test::kUserUid),
                     "--request",
                     requestFile,
                     "--reply",
                     replyFile};
      auto p = platform::Process::start(std::move(o));
      // Like the text at the end, this equals no expected reply and shows up in the caller's
      // check.
      if (!p) return "probe failed";
      (*p)->waitFor(30s);
      const auto reply = test::readFile(replyFile);
      if (!reply.empty()) return reply;
      std::this_thread::sleep_for(20ms);  // the pipe may not be up yet
    }
    return "no reply";
  }
  // Starts the core through the pipe and gives its process id.
  pid_t startCore() {
    // Removed first, so that the process id read below is that of the new core and not of one
    // before it.
    fs::remove(runDir / "testbed-core-invocation.json");
    // The outer braces become an object with two keys; the inner list of four strings becomes an
    // array.
    nlohmann::json body = {{"path", core.string()},
                           {"args", {"-d", home.string(), "-f", (home / "config.json").string()}}};
    const auto reply = call("/start", body.dump());
    EXPECT_NE(reply.find("200 OK"), std::string::npos) << reply;
    // A core that started is answered with an empty body, so the length is checked besides the
    // status.
    EXPECT_NE(reply.find("content-length: 0\r\n"), std::string::npos) << reply;
    for (int i = 0; i < 1000; ++i) {
      // With exceptions off, a missing or half-written file gives a discarded value and is read
      // again 10 ms later, for about 10 seconds.
      const auto doc = nlohmann::json::parse(
          test::readFile(runDir / "testbed-core-invocation.json"), nullptr, false);
      if (!doc.is_discarded() && doc.contains("pid")) return doc["pid"].get<pid_t>();
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "the core recorded nothing";
    // No process id; callers must assert a positive one before they go on.
    return 0;
  }
  static bool gone(pid_t pid) {
    // kill takes 0 and negative numbers as process groups, and 0 would find the caller's own, so
    // these are answered as gone without asking.
    if (pid <= 0 || ::kill(pid, 0) != 0) return true;
    const std::string stat = test::readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    // State Z is a process that has ended and waits for its parent to collect it; it counts as
    // gone.
    return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
  }
  static bool goneWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // The process is looked at before the clock, so there is at least one look however short the
    // limit.
    while (!gone(pid)) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  fs::path probe, core, home, runDir;
  pid_t helperPid = 0;
  std::uint32_t session = 0, otherSession = 0;  // the probe's, and one it is not in
};

TEST_F(HelperWithCore, StopEndsTheCoreThenTheProcess) {
  const pid_t corePid = startCore();
  ASSERT_GT(corePid, 0);
  EXPECT_FALSE(gone(corePid));
  auto stopped = sm.controlService(name, platform::service::kControlStop);
  ASSERT_TRUE(stopped) << stopped.status.message;
  // The core is stopped before the stop is reported.
  EXPECT_TRUE(gone(corePid));
  auto final = sm.waitForState(name, platform::service::kStopped, 10s);
  ASSERT_TRUE(final);
  EXPECT_EQ(final->win32ExitCode, 0u);
  EXPECT_EQ(final->serviceSpecificExitCode, 0u);
  EXPECT_TRUE(goneWithin(helperPid, 5s));
}

TEST_F(HelperWithCore, LogoffOfTheCoresSessionStopsIt) {
  const pid_t corePid = startCore();
  ASSERT_GT(corePid, 0);
  // The log lives in the helper's process, so it is fetched through the pipe, again and again
  // until the text appears or 200 tries are used up.
  const auto logHas = [&](const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (call("/logs").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  };
  // Another session's logoff leaves it running; a logon is no logoff.
  const auto s = std::to_string(session), other = std::to_string(otherSession);
  sm.notifySessionChange(platform::service::kWtsSessionLogon, session);
  sm.notifySessionChange(platform::service::kWtsSessionLogoff, otherSession);
  // Waiting for this line first proves that the other session's logoff has been handled; only then
  // does a core that still runs mean anything.
  EXPECT_TRUE(logHas("[session] 会话 " + other + " 注销, 内核是会话 " + s + " 起的, 不停\n"));
  EXPECT_FALSE(gone(corePid));
  sm.notifySessionChange(platform::service::kWtsSessionLogoff, session);
  // The stop is done by a worker after the notification, so the core gets up to 10 seconds to end.
  EXPECT_TRUE(goneWithin(corePid, 10s));
  EXPECT_TRUE(logHas("[session] 用户会话 " + s + " 注销, 停止内核 (原来有核在跑)\n"));
  // The service itself serves on.
  EXPECT_NE(call("/version").find("\r\n\r\n14"), std::string::npos);
}

TEST_F(HelperWithCore, ASecondHelperWithTheSameNameRefusesToStart) {
  EXPECT_NE(call("/version").find("\r\n\r\n14"), std::string::npos);  // the first one serves
  // Run directly and not as a second service, since the name is taken in the service manager too;
  // its exit code and error text can then be read.
  const auto second = platform::runCommand(
      helper, {"--service-name", name, "--auth-file", keyFile.string(), "--client-exe",
               probe.string(), "--client-sid", test::userSid()});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->exitCode, 1);
  EXPECT_EQ(second->standardError, "helper: 拒绝启动:Access is denied. (os error 5)\n");
  EXPECT_NE(call("/version").find("\r\n\r\n14"), std::string::npos);  // and still does
}

TEST_F(HelperUnderServiceManager, RegistrationErrorReportsTheServiceSpecificCode) {
  if (!isRoot()) GTEST_SKIP() << "the helper serves only elevated";
  // The sid is left out, which makes the registration incomplete and the start fail.
  ASSERT_TRUE(sm.createService({name, name, commandLine({"--client-exe", client.string()}),
                                platform::service::kDemandStart}));
  ASSERT_TRUE(sm.startService(name));
  auto final = sm.waitForState(name, platform::service::kStopped, 10s);
  ASSERT_TRUE(final) << final.status.message;
  // This code only says that the service has an error of its own; the number itself, 1, is in
  // serviceSpecificExitCode.
  EXPECT_EQ(final->win32ExitCode, kErrorServiceSpecific);
  EXPECT_EQ(final->serviceSpecificExitCode, 1u);
  // The registration is judged before a pipe is made, so a client finds none.
  EXPECT_EQ(platform::openPipe(helperPipeName(name)).code(), platform::win32::kFileNotFound);
  sm.deleteService(name);
}

// Not skipped without root: a missing name must end the service in the same way whether or not the
// helper runs elevated.
TEST_F(HelperUnderServiceManager, MissingServiceNameStopsWithTheServiceSpecificCode) {
  ASSERT_TRUE(sm.createService(
      {name, name,
       platform::joinWindowsCommandLine({helper.string(), "--client-exe", client.string()}),
       platform::service::kDemandStart}));
  ASSERT_TRUE(sm.startService(name));
  // Stopped is awaited right after the start, because the helper ends by itself and nobody sends a
  // stop.
  auto final = sm.waitForState(name, platform::service::kStopped, 10s);
  ASSERT_TRUE(final) << final.status.message;
  EXPECT_EQ(final->win32ExitCode, kErrorServiceSpecific);
  EXPECT_EQ(final->serviceSpecificExitCode, 1u);
  sm.deleteService(name);
}

}  // namespace
}  // namespace vusk::helper
