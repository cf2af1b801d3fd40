/*
 * Drives the service manager through its whole life cycle with real child processes: create,
 * start, control, stop, delete. The fixture's commands point at the small test service, which
 * appends its events to a file in the temporary folder, so a test can compare what the manager
 * reports with what the service itself saw. Requests go either straight to the manager object or
 * through the sc command text, and the expected numbers are Windows service error codes. A service
 * has to be created before it is started, and tests wait for the running state before they send
 * controls.
 */
#include "platform/service_manager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "platform/command_line.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/process_info.h"
#include "support/temp_root.h"

namespace vusk::platform {
namespace {

using namespace std::chrono_literals;

const char* kName = "tolviclientHelperService";

// A file that cannot be opened gives an empty string, so a missing record shows up as a failed
// find in the caller.
std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What a client parses out of `sc query` (STATE and WIN32_EXIT_CODE numbers).
std::pair<int, int> parseQuery(const std::string& text) {
  std::smatch m;
  int state = 0, code = 0;
  // Only the leading decimal number is captured. A text without the field leaves 0, so output of a
  // failed query parses as (0, 0).
  if (std::regex_search(text, m, std::regex(R"(STATE\s*:\s*(\d+))"))) state = std::stoi(m[1]);
  if (std::regex_search(text, m, std::regex(R"(WIN32_EXIT_CODE\s*:\s*(\d+))")))
    code = std::stoi(m[1]);
  return {state, code};
}

class ServiceManagerTest : public test::TempDirFixture {
 protected:
  ServiceManager sm;
  std::filesystem::path record = tempPath("events.txt");

  // The fixed part is quoted by the joiner, but extra is appended as it stands: it must begin with
  // a space and already be quoted where needed.
  std::string command(const std::string& extra) {
    return joinWindowsCommandLine({VUSK_TEST_SERVICE, "--record", record.string()}) + extra;
  }
  // Runs the command in this process against the fixture's own manager, so its effects are visible
  // to direct calls on sm. The code is written only when a pointer is given.
  std::string sc(const std::vector<std::string>& args, int* code = nullptr) {
    std::string out;
    int c = runScCommand(args, out, sm);
    if (code) *code = c;
    return out;
  }
};

TEST(CommandLineTest, WindowsSplittingRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {R"("C:\Program Files\Vusk\VuskHelperService.exe" --auth-file "C:\ProgramData\x\helper.auth" --client-sid S-1-5-21-1-2-3-4)",
       {R"(C:\Program Files\Vusk\VuskHelperService.exe)", "--auth-file",
        R"(C:\ProgramData\x\helper.auth)", "--client-sid", "S-1-5-21-1-2-3-4"}},
      {R"(p a\\\"b "c""d" "" e\\f)", {"p", R"(a\"b)", R"(c"d)", "", R"(e\\f)"}},
      {R"(p "ends with\" x)",
       {"p", R"(ends with" x)"}},  // a backslash before the quote swallows it
      {"p\t  a   b ", {"p", "a", "b"}},
  };
  // In the second case three backslashes before a quote give one backslash and a literal quote, a
  // doubled quote inside quotes gives one quote, and the two backslashes in the last argument stay
  // two because no quote follows them.
  for (const auto& c : cases) EXPECT_EQ(splitWindowsCommandLine(c.line), c.args) << c.line;
  // These arguments break a plain join with spaces: inner spaces, a quote, a final backslash, and
  // an empty argument that would vanish without quotes of its own.
  const std::vector<std::string> round = {
      "/opt/a b/x", "plain", "with space", R"(q"uote)", R"(trail\)", R"(trail space\ )", ""};
  EXPECT_EQ(splitWindowsCommandLine(joinWindowsCommandLine(round)), round);
}

TEST_F(ServiceManagerTest, StartStopAndQueryTextShowTheReportedStates) {
  int code = -1;
  sc({"create", kName, "binPath=", command(" --exit-code 42"), "start=", "auto"}, &code);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(parseQuery(sc({"query", kName})), std::make_pair(1, 1077));  // never started

  ::setenv("VUSK_TEST_STARTER_ONLY", "1", 1);  // the starter's environment stays with it
  // The extra argument must arrive as one piece after the service name, which the MAIN line
  // checked below shows as "one arg" behind a comma.
  std::string started = sc({"start", kName, "one arg"}, &code);
  ::unsetenv("VUSK_TEST_STARTER_ONLY");
  ASSERT_EQ(code, 0) << started;
  auto running = sm.waitForState(kName, service::kRunning, 10s);
  ASSERT_TRUE(running.ok()) << running.status.message;
  EXPECT_EQ(sm.servicesInProcess(running->processId), std::vector<std::string>{kName});
  const std::string q = sc({"query", kName});
  // State 4 is running; the exit code is 0 here although 42 was asked for, because the service
  // reports that only at STOP.
  EXPECT_EQ(parseQuery(q), std::make_pair(4, 0)) << q;
  // The test service accepts stop and session change, so stop is the one flag of the three shown
  // as available.
  EXPECT_NE(q.find("(STOPPABLE, NOT_PAUSABLE, IGNORES_SHUTDOWN)"), std::string::npos);

  // controls reach the handler with their data
  ASSERT_TRUE(sm.controlService(kName, service::kControlSessionChange, 6, 3).ok());
  // No service is named here: the notice has to find the running service because it accepts
  // session changes, and it is recorded as "SESSIONCHANGE 5 2".
  sm.notifySessionChange(5, 2);
  ASSERT_TRUE(sm.controlService(kName, service::kControlInterrogate).ok());
  // Pause is not among the controls the service said it accepts, hence 1052.
  EXPECT_EQ(sm.controlService(kName, service::kControlPause).code(), 1052);
  // A second start of a running service is refused, and the same 1056 must appear both in the text
  // and as the command's code.
  EXPECT_NE(sc({"start", kName}, &code).find("[SC] StartService FAILED 1056:"), std::string::npos);
  EXPECT_EQ(code, 1056);

  std::string stopped = sc({"stop", kName}, &code);
  EXPECT_EQ(code, 0) << stopped;
  const std::string after = sc({"query", kName});
  // 1066 says that the real code is in the service-specific field, where the 42 from the command
  // line must show up.
  EXPECT_EQ(parseQuery(after), std::make_pair(1, 1066)) << after;
  EXPECT_NE(after.find("SERVICE_EXIT_CODE  : 42  (0x2a)"), std::string::npos) << after;
  // The service has already stopped, so a further control finds nothing active and gives 1062.
  EXPECT_EQ(sm.controlService(kName, service::kControlStop).code(), 1062);

  const std::string events = readText(record);
  // The service's login session is the kernel's, inherited from its starter (this test).
  const auto session = std::to_string(processSessionId(::getpid()).value_or(99));
  // leak=no shows that the variable set around the start did not reach the service, while scm=yes
  // and the program data folder did.
  EXPECT_NE(events.find("MAIN " + std::string(kName) + ",one arg session=" + session +
                        " programdata=" + programDataDir().string() + " scm=yes leak=no"),
            std::string::npos)
      << events;
  // One string with all four lines also checks their order and that nothing was recorded between
  // them.
  EXPECT_NE(events.find("SESSIONCHANGE 6 3\nSESSIONCHANGE 5 2\nINTERROGATE\nSTOP\n"),
            std::string::npos)
      << events;

  sc({"delete", kName}, &code);
  EXPECT_EQ(code, 0);
  const std::string gone = sc({"query", kName}, &code);
  EXPECT_EQ(code, 1060);
  EXPECT_EQ(gone,
            "[SC] EnumQueryServicesStatus:OpenService FAILED 1060:\n\nThe specified service does "
            "not exist as an installed service.\n\n");
}

TEST_F(ServiceManagerTest, TheScToolPrintsTheSameText) {
  ASSERT_TRUE(sm.createService({kName, "", command(""), service::kDemandStart}));
  // The tool is a process of its own, so equal output also means that it found the same stored
  // services as sm.
  auto r = runCommand(VUSK_SC_TOOL, {"query", kName}, 10s);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->exitCode, 0);
  EXPECT_EQ(r->standardOutput, sc({"query", kName}));
  auto missing = runCommand(VUSK_SC_TOOL, {"query", "noSuchService"}, 10s);
  ASSERT_TRUE(missing.ok());
  // 1060 is 4 * 256 + 36, so the status seen here is 36; the full number is checked in the text
  // instead.
  EXPECT_EQ(missing->exitCode, 1060 & 0xff);  // exit statuses keep the low byte on this system
  EXPECT_NE(missing->standardOutput.find("FAILED 1060"), std::string::npos);
}

TEST_F(ServiceManagerTest, ADeadServiceShowsStoppedWith1067) {
  ASSERT_TRUE(sm.createService({kName, "", command(""), service::kDemandStart}));
  ASSERT_TRUE(sm.startService(kName));
  auto s = sm.waitForState(kName, service::kRunning, 10s);
  ASSERT_TRUE(s.ok());
  // Must hold before the kill: a process id of 0 would send SIGKILL to the test's own process
  // group.
  ASSERT_GT(s->processId, 0);
  ::kill(s->processId, SIGKILL);
  auto dead = sm.waitForState(kName, service::kStopped, 10s);
  ASSERT_TRUE(dead.ok());
  // SIGKILL leaves the service no chance to report a status, so 1067 has to come from the manager
  // noticing the death.
  EXPECT_EQ(dead->win32ExitCode, 1067u);
  EXPECT_TRUE(sm.startService(kName).ok());  // it can start again
  EXPECT_TRUE(sm.waitForState(kName, service::kRunning, 10s).ok());
  EXPECT_TRUE(sm.controlService(kName, service::kControlStop).ok());
}

TEST_F(ServiceManagerTest, ProgramsThatNeverConnectFailTheStart) {
  ASSERT_TRUE(sm.createService({"early", "", command(" --exit-at-once"), service::kDemandStart}));
  // The program exits with 3 before it reaches the dispatcher, and the caller sees 1053 rather
  // than that 3.
  EXPECT_EQ(sm.startService("early").code, 1053);
  EXPECT_EQ(sm.queryStatus("early")->currentState, service::kStopped);

  ASSERT_TRUE(sm.createService({"silent", "", command(" --no-dispatcher"), service::kDemandStart}));
  // The silent program sleeps for 60 seconds, so the shorter timeout keeps the test from waiting
  // long for the same 1053.
  sm.setStartTimeout(200ms);
  EXPECT_EQ(sm.startService("silent").code, 1053);
  EXPECT_EQ(sm.queryStatus("silent")->currentState, service::kStopped);

  ASSERT_TRUE(sm.createService({"nobinary", "", "\"/no/such/binary\" -x", service::kDemandStart}));
  // 2 is the Windows code for a file not found, which sets a missing program apart from one that
  // ran but did not connect.
  EXPECT_EQ(sm.startService("nobinary").code, 2);
}

TEST_F(ServiceManagerTest, DispatcherRefusesAProcessTheManagerDidNotStart) {
  auto direct = runCommand(VUSK_TEST_SERVICE, {}, 10s);
  ASSERT_TRUE(direct.ok());
  EXPECT_EQ(direct->exitCode, 2);
  // a copied environment with a made-up token does not pass either
  ASSERT_TRUE(sm.createService({kName, "", command(""), service::kDemandStart}));
  auto forged = runCommand(VUSK_TEST_SERVICE, {}, 10s,
                           {{"VUSK_SCM_SERVICE", kName},
                            {"VUSK_SCM_TOKEN", "0123456789abcdef0123456789abcdef"},
                            {"VUSK_SCM_DIR", sm.directory().string()},
                            {"VUSK_SCM_READY_FD", "3"}});
  ASSERT_TRUE(forged.ok());
  EXPECT_EQ(forged->exitCode, 2);
  // The test process is no service either, so registering gives a null handle and leaves 1063 as
  // the last error.
  EXPECT_EQ(registerServiceCtrlHandlerEx("x", {}), nullptr);
  EXPECT_EQ(lastServiceError(), 1063);
}

TEST_F(ServiceManagerTest, CreateAndDeleteErrors) {
  ServiceConfig c{kName, "", command(""), service::kDemandStart};
  ASSERT_TRUE(sm.createService(c));
  EXPECT_EQ(sm.createService(c).code, 1073);
  EXPECT_EQ(sm.deleteService("other").code, 1060);
  EXPECT_EQ(sm.startService("other").code, 1060);
  // A backslash is not allowed in a service name, hence 123 for an invalid name.
  EXPECT_EQ(sm.createService({"bad\\name", "", "x", 3}).code, 123);
  // deleting a running service marks it; it goes once it stopped
  ASSERT_TRUE(sm.startService(kName));
  ASSERT_TRUE(sm.waitForState(kName, service::kRunning, 10s).ok());
  ASSERT_TRUE(sm.deleteService(kName));
  // Until the running service stops, its entry stays but is marked, so both a second delete and a
  // create under the same name give 1072.
  EXPECT_EQ(sm.deleteService(kName).code, 1072);
  EXPECT_EQ(sm.createService(c).code, 1072);
  // The entry goes away with the stop, so the control may already find it gone. Either result
  // passes here; the next line then insists on 1060.
  ASSERT_TRUE(sm.controlService(kName, service::kControlStop).ok() ||
              sm.queryStatus(kName).code() == 1060);
  EXPECT_EQ(sm.queryStatus(kName).code(), 1060);
}

}  // namespace
}  // namespace vusk::platform
