#include "service/windows/helper_main.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "helper_fixture.h"
#include "service/hub/helper_log.h"
#include "service/windows/command_line.h"

namespace vusk::helper {
namespace {

using test::HelperFixture;

class HelperMain : public HelperFixture {};

struct EntryCase {
  const char* name;
  bool dispatcher;
  bool elevated;
  bool registered;
  std::vector<std::string> extraArgs;
  int exitCode;
  std::string err;
};

TEST_F(HelperMain, StartRoads) {
  const EntryCase cases[] = {
      {"started by the service manager", true, false, false, {}, 0, ""},
      {"console, not elevated",
       false,
       false,
       true,
       {"--service-name", "S"},
       0,
       "helper: not started by SCM and not elevated, refusing to serve\n"},
      {"console, elevated, no registration",
       false,
       true,
       false,
       {},
       1,
       "helper: 拒绝启动:没有登记 App 程序(--client-exe / VUSK_CLIENT_EXE)\n"},
      {"console, elevated, no service name",
       false,
       true,
       true,
       {},
       1,
       "helper: 拒绝启动:没有 --service-name\n"},
      {"console, elevated, all set", false, true, true, {"--service-name", "S"}, 0, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"VuskHelperService"};
    if (c.registered)
      args.insert(args.end(),
                  {"--client-exe", clientExe.string(), "--client-sid", "S-1-5-21-1-2-3"});
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    setProcessArguments(args);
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

TEST_F(HelperMain, RefusalOrderAndHelperLog) {
  const auto failing = [](const char* text) {
    return [text]() -> std::optional<std::string> { return std::string(text); };
  };
  const auto passing = []() -> std::optional<std::string> { return std::nullopt; };
  registerClient("S-1-5-21-1-2-3", "Svc");
  // Every step fails: the registration is checked first, so a good one lets the next speak.
  setProcessArguments({"h", "--client-sid", "S-1-5-21-1-2-3"});
  EXPECT_EQ(serverStartRefusal({failing("sd"), failing("pipe")}),
            "拒绝启动:没有登记 App 程序(--client-exe / VUSK_CLIENT_EXE)");
  setProcessArguments({"h", "--client-exe", clientExe.string(), "--client-sid", "S-1-5-21-1-2-3"});
  EXPECT_EQ(serverStartRefusal({failing("sd"), failing("pipe")}), "拒绝启动:没有 --service-name");
  registerClient("S-1-5-21-1-2-3", "Svc");
  EXPECT_EQ(serverStartRefusal({failing("bad sd (os error 1338)"), failing("pipe")}),
            "拒绝启动:管道权限描述无效: bad sd (os error 1338)");
  EXPECT_EQ(serverStartRefusal({passing, failing("Access is denied. (os error 5)")}),
            "拒绝启动:Access is denied. (os error 5)");
  EXPECT_EQ(serverStartRefusal({passing, passing}), std::nullopt);
  const auto log = helperLogEntries();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log.front(), "拒绝启动:没有登记 App 程序(--client-exe / VUSK_CLIENT_EXE)\n");
  EXPECT_EQ(log.back(), "拒绝启动:Access is denied. (os error 5)\n");
}

TEST(HelperLog, KeepsTheLastHundred) {
  clearHelperLogForTesting();
  for (int i = 0; i < 101; ++i) appendHelperLog("line " + std::to_string(i));
  const auto log = helperLogEntries();
  ASSERT_EQ(log.size(), 100u);
  EXPECT_EQ(log.front(), "line 1\n");
  EXPECT_EQ(log.back(), "line 100\n");
  clearHelperLogForTesting();
}

std::pair<int, std::string> runHelper(const std::string& envAndArgs) {
  const std::string cmd = envAndArgs + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return {-1, {}};
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = ::pclose(p);
  return {WEXITSTATUS(status), out};
}

TEST(HelperProgram, RefusesWhenRunByHand) {
  // The real executable: as root this is the elevated console road, else the refusal line.
  const std::string exe = VUSK_HELPER_EXE;
  const auto [code, out] = runHelper("env -u VUSK_CLIENT_EXE -u VUSK_CLIENT_SID " + exe);
  if (::geteuid() == 0) {
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "helper: 拒绝启动:没有登记 App 程序(--client-exe / VUSK_CLIENT_EXE)\n");
    // Registered with a client beside it (the test program), still without a service name.
    const std::string client = std::filesystem::path(exe).parent_path() / "test_helper";
    const auto [code2, out2] =
        runHelper(exe + " --client-exe '" + client + "' --client-sid S-1-5-21-1-2-3");
    EXPECT_EQ(code2, 1);
    EXPECT_EQ(out2, "helper: 拒绝启动:没有 --service-name\n");
  } else {
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "helper: not started by SCM and not elevated, refusing to serve\n");
  }
}

}  // namespace
}  // namespace vusk::helper
