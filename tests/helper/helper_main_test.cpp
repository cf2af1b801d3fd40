#include "service/windows/helper_main.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "service/windows/command_line.h"

namespace vusk::helper {
namespace {

struct EntryCase {
  const char* name;
  bool dispatcher;
  bool elevated;
  std::vector<std::string> args;
  int exitCode;
  std::string err;
};

TEST(HelperMain, StartRoads) {
  const EntryCase cases[] = {
      {"started by the service manager", true, false, {"h"}, 0, ""},
      {"console, not elevated", false, false, {"h", "--service-name", "S"}, 0,
       "helper: not started by SCM and not elevated, refusing to serve\n"},
      {"console, elevated, no service name", false, true, {"h"}, 1,
       "helper: 拒绝启动:没有 --service-name\n"},
  };
  for (const auto& c : cases) {
    setProcessArguments(c.args);
    std::ostringstream err;
    HelperEntryEnv env;
    env.startServiceDispatcher = [&](const std::string&) { return c.dispatcher; };
    env.isElevated = [&] { return c.elevated; };
    env.runServer = [] { return serverStartRefusal(); };
    env.err = &err;
    EXPECT_EQ(helperMain(env), c.exitCode) << c.name;
    EXPECT_EQ(err.str(), c.err) << c.name;
  }
}

TEST(HelperMain, ProgramRefusesWhenRunByHand) {
  // The real executable: as root this is the elevated console road, else the refusal line.
  const std::string cmd = std::string(VUSK_HELPER_EXE) + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = ::pclose(p);
  const int code = WEXITSTATUS(status);
  if (::geteuid() == 0) {
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "helper: 拒绝启动:没有 --service-name\n");
  } else {
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "helper: not started by SCM and not elevated, refusing to serve\n");
  }
}

}  // namespace
}  // namespace vusk::helper
