#include "platform/process.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "platform/process_info.h"
#include "support/temp_root.h"

namespace vusk::platform {
namespace {

using namespace std::chrono_literals;

class ProcessTest : public test::TempDirFixture {};

TEST_F(ProcessTest, ArgumentsEnvironmentOutputLinesAndExitCode) {
  ::setenv("VUSK_TEST_INHERITED", "yes", 1);
  ::setenv("VUSK_TEST_REMOVED", "no", 1);
  std::vector<std::string> seen;
  std::mutex m;
  ProcessOptions o;
  o.program = "/bin/sh";
  o.arguments = {
      "-c",
      "printf 'a b\\r\\nsecond\\rthird\\n'; echo \"$1|$VUSK_TEST_INHERITED|$VUSK_TEST_SET|"
      "${VUSK_TEST_REMOVED-unset}\"; echo oops >&2; printf tail; exit 7",
      "sh", "arg with blanks"};
  o.environment = {{"VUSK_TEST_SET", "set"}, {"VUSK_TEST_REMOVED", std::nullopt}};
  o.onStdoutLine = [&](const std::string& l) {
    std::lock_guard lock(m);
    seen.push_back(l);
  };
  auto p = Process::start(std::move(o));
  ASSERT_TRUE(p.ok()) << p.status.message;
  EXPECT_EQ((*p)->wait(), (ExitStatus{7, false, 0}));
  ASSERT_TRUE((*p)->waitOutputDone(5s));
  const std::vector<std::string> want = {"a b", "second", "third", "arg with blanks|yes|set|unset",
                                         "tail"};
  EXPECT_EQ((*p)->stdoutLines(), want);
  EXPECT_EQ((*p)->stderrLines(), std::vector<std::string>{"oops"});
  std::lock_guard lock(m);
  EXPECT_EQ(seen, want);
}

TEST_F(ProcessTest, StartFailuresCarrySystemCodes) {
  ProcessOptions o;
  o.program = tempPath("missing-binary");
  EXPECT_EQ(Process::start(o).code(), 2);
  std::ofstream(tempPath("not-exec")) << "#!/bin/sh\n";
  o.program = tempPath("not-exec");
  EXPECT_EQ(Process::start(o).code(), 5);
}

TEST_F(ProcessTest, CrashIsReportedAndTerminateThenKillHasLimits) {
  ProcessOptions crash;
  crash.program = "/bin/sh";
  crash.arguments = {"-c", "kill -SEGV $$"};
  auto c = Process::start(crash);
  ASSERT_TRUE(c.ok());
  auto e = (*c)->wait();
  EXPECT_TRUE(e.crashed);
  EXPECT_EQ(e.signal, SIGSEGV);

  ProcessOptions stubborn;
  stubborn.program = "/bin/sh";
  stubborn.arguments = {"-c", "trap '' TERM; echo ready; while :; do sleep 1; done"};
  std::mutex m;
  std::condition_variable cv;
  bool ready = false;
  stubborn.onStdoutLine = [&](const std::string&) {
    std::lock_guard lock(m);
    ready = true;
    cv.notify_all();
  };
  auto s = Process::start(stubborn);
  ASSERT_TRUE(s.ok());
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return ready; }));
  }
  auto end = (*s)->stop(100ms, 5s);  // TERM is ignored; the kill ends it
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->signal, SIGKILL);
}

TEST_F(ProcessTest, RunCommandCollectsOutputAndHonoursItsLimit) {
  auto r = runCommand("sh", {"-c", "echo out; echo err >&2; exit 3"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->exitCode, 3);
  EXPECT_EQ(r->standardOutput, "out\n");
  EXPECT_EQ(r->standardError, "err\n");
  auto slow = runCommand("sleep", {"30"}, 100ms);
  ASSERT_TRUE(slow.ok());
  EXPECT_TRUE(slow->timedOut);
}

TEST_F(ProcessTest, ListingFindsAChildByItsPathNotASameNamedBinaryElsewhere) {
  namespace fs = std::filesystem;
  fs::create_directories(tempPath("mine"));
  fs::create_directories(tempPath("other"));
  const auto mine = tempPath("mine/VuskCore"), other = tempPath("other/VuskCore");
  fs::copy_file("/bin/sleep", mine);
  fs::copy_file("/bin/sleep", other);
  ProcessOptions a, b;
  a.program = mine;
  a.arguments = {"30"};
  b.program = other;
  b.arguments = {"30"};
  auto pa = Process::start(a);
  auto pb = Process::start(b);
  ASSERT_TRUE(pa.ok() && pb.ok());
  auto found = findProcessesByExecutable(mine);
  EXPECT_EQ(found, std::vector<pid_t>{(*pa)->pid()});
  EXPECT_EQ(findProcessesByExecutable(mine, ::geteuid()), std::vector<pid_t>{(*pa)->pid()});
  EXPECT_TRUE(findProcessesByExecutable(mine, ::geteuid() + 1).empty());
  bool listed = false;
  for (const auto& p : listProcesses())
    if (p.pid == (*pb)->pid()) listed = p.executable == other && p.uid == ::geteuid();
  EXPECT_TRUE(listed);
}

TEST_F(ProcessTest, ListeningPortOwner) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const uint16_t port = ntohs(addr.sin_port);
  EXPECT_FALSE(tcpListenerOwner(port).has_value());  // bound, not listening yet
  ASSERT_EQ(::listen(fd, 4), 0);
  EXPECT_EQ(tcpListenerOwner(port), ::getpid());
  ::close(fd);
}

}  // namespace
}  // namespace vusk::platform
