#include "service/windows/service_shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "helper_fixture.h"
#include "platform/command_line.h"
#include "platform/pipe.h"
#include "platform/service_manager.h"
#include "service/hub/helper_log.h"
#include "service/transport/pipe_server.h"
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
  for (const auto& c : cases)
    EXPECT_EQ(serviceControlHandler(c.control, c.event, 4), c.result)
        << c.control << "/" << c.event;
  EXPECT_TRUE(helperLogEntries().empty());  // no logoff worker for those events
  EXPECT_EQ(serviceControlHandler(platform::service::kControlSessionChange, 6, 4), 0u);
  for (int i = 0; i < 500 && helperLogEntries().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(helperLogEntries().empty());
  EXPECT_EQ(helperLogEntries()[0].rfind("[session] 用户会话 4 注销, 停止内核", 0), 0u);
}

TEST_F(ServiceShell, StopEndsTheProcessAfterThePause) {
  std::atomic<int> exitCode{-1};
  setProcessExit([&](int code) { exitCode = code; });
  EXPECT_EQ(serviceControlHandler(platform::service::kControlStop, 0, 0), 0u);
  for (int i = 0; i < 500 && exitCode.load() < 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(exitCode.load(), 0);
  setProcessExit(nullptr);
}

TEST_F(ServiceShell, WritableInstallFolderIsRefused) {
  registerClient("S-1-5-21-1-2-3", "Svc");
  EXPECT_EQ(installWritableByOthers(), std::nullopt);
  ::chmod(installDir.c_str(), 0777);
  EXPECT_EQ(serverStartRefusal(), "拒绝启动:helper 所在目录或程序可被其他用户改写: " +
                                      fs::canonical(installDir).string());
  ::chmod(installDir.c_str(), 0755);
  ::chmod(helperExe.c_str(), 0666);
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
    test::writeFile(keyFile, key + "\n");
  }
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

  const pid_t pid = running->processId;
  auto stopped = sm.controlService(name, platform::service::kControlStop);
  ASSERT_TRUE(stopped) << stopped.status.message;
  auto final = sm.waitForState(name, platform::service::kStopped, 10s);
  ASSERT_TRUE(final);
  EXPECT_EQ(final->win32ExitCode, 0u);
  // Gone: no such process, or only its exit status is left for its parent to collect.
  const auto ended = [pid] {
    if (::kill(pid, 0) != 0) return true;
    const std::string stat = test::readFile("/proc/" + std::to_string(pid) + "/stat");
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

TEST_F(HelperUnderServiceManager, RegistrationErrorReportsTheServiceSpecificCode) {
  if (!isRoot()) GTEST_SKIP() << "the helper serves only elevated";
  ASSERT_TRUE(sm.createService({name, name, commandLine({"--client-exe", client.string()}),
                                platform::service::kDemandStart}));
  ASSERT_TRUE(sm.startService(name));
  auto final = sm.waitForState(name, platform::service::kStopped, 10s);
  ASSERT_TRUE(final) << final.status.message;
  EXPECT_EQ(final->win32ExitCode, kErrorServiceSpecific);
  EXPECT_EQ(final->serviceSpecificExitCode, 1u);
  EXPECT_EQ(platform::openPipe(helperPipeName(name)).code(), platform::win32::kFileNotFound);
  sm.deleteService(name);
}

TEST_F(HelperUnderServiceManager, MissingServiceNameStopsWithTheServiceSpecificCode) {
  ASSERT_TRUE(sm.createService(
      {name, name,
       platform::joinWindowsCommandLine({helper.string(), "--client-exe", client.string()}),
       platform::service::kDemandStart}));
  ASSERT_TRUE(sm.startService(name));
  auto final = sm.waitForState(name, platform::service::kStopped, 10s);
  ASSERT_TRUE(final) << final.status.message;
  EXPECT_EQ(final->win32ExitCode, kErrorServiceSpecific);
  EXPECT_EQ(final->serviceSpecificExitCode, 1u);
  sm.deleteService(name);
}

}  // namespace
}  // namespace vusk::helper
