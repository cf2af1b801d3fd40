/*
 * Checks the probes against real child processes, a registry under a temporary path and fixed
 * text. The process tests copy a system program into the temporary folder and run it from there,
 * so the executable path they search by belongs to the test alone. They wait until the started
 * processes can be found before asking for a stop, then check both the returned count and which
 * processes survive.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "helper_client/windows_probes.h"
#include "platform/process.h"
#include "qt_print.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(WindowsProbes, UserSidFromWhoamiText) {
  // The rejected inputs mark the limits: S-1-5-18 has no 21 part, and S-1-5-21-1-2-3 has three
  // numbers after the 21 where the accepted ones have four.
  const std::pair<QString, std::optional<QString>> cases[] = {
      {"\"desktop\\ann\",\"S-1-5-21-1004336348-1177238915-682003330-1001\"",
       "S-1-5-21-1004336348-1177238915-682003330-1001"},
      // A local account's SID wins over an Azure AD one, wherever it stands.
      {"S-1-12-1-1-2-3-4 then S-1-5-21-5-6-7-8", "S-1-5-21-5-6-7-8"},
      {"\"azuread\\ann\",\"S-1-12-1-11-22-33-44\"", "S-1-12-1-11-22-33-44"},
      {"S-1-5-18", std::nullopt},
      {"S-1-5-21-1-2-3", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [text, sid] : cases) EXPECT_EQ(extractUserSid(text), sid) << text.toStdString();
}

class WindowsProbesTest : public test::TempDirFixture {};

TEST_F(WindowsProbesTest, CurrentUserAndSmartAppControl) {
  const auto sid = currentUserSid();
  ASSERT_TRUE(sid);
  EXPECT_TRUE(sid->startsWith("S-1-5-21-"));
  platform::Registry reg(tempPath("Registry"));
  // Nothing has been written to this registry yet: a missing value gets the name "unknown", as the
  // unlisted number 7 does below.
  EXPECT_EQ(smartAppControlStateName(readSmartAppControlPolicyValue(reg)), "unknown");
  const std::pair<uint32_t, QString> cases[] = {
      {0, "off"}, {1, "on"}, {2, "evaluation"}, {7, "unknown"}};
  for (const auto& [value, name] : cases) {
    reg.setDword(platform::RegHive::LocalMachine, platform::regkeys::kCiPolicy,
                 "VerifiedAndReputablePolicyState", value);
    EXPECT_EQ(smartAppControlStateName(readSmartAppControlPolicyValue(reg)), name);
  }
}

TEST_F(WindowsProbesTest, RunCommandGivesTheRealExitCode) {
  // Output on a failing run is still a failure.
  auto failing = test::awaitTask(runCommand("sh", {"-c", "echo some output; exit 3"}));
  EXPECT_EQ(failing.exitCode, 3);
  EXPECT_EQ(failing.standardOutput.trimmed(), "some output");
  auto quiet = test::awaitTask(runCommand("sh", {"-c", "exit 0"}));
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_TRUE(quiet.standardOutput.isEmpty());
  // A program that cannot be started ends in an exception, which keeps it apart from one that ran
  // and returned a nonzero code.
  EXPECT_THROW(test::awaitTask(runCommand("/nonexistent/tool", {})), std::runtime_error);
}

TEST_F(WindowsProbesTest, StrayCoresAreFoundByPathNotByName) {
  // Our core, and a program of the same name in another folder.
  const fs::path ours = tempPath("client/VuskCore");
  const fs::path other = tempPath("elsewhere/VuskCore");
  for (const fs::path& p : {ours, other}) {
    fs::create_directories(p.parent_path());
    fs::copy_file("/bin/sleep", p);
    ::chmod(p.c_str(), 0755);
  }
  auto mine = platform::Process::start({ours, {"30"}});
  auto theirs = platform::Process::start({other, {"30"}});
  ASSERT_TRUE(mine && theirs);
  // A child just started may not show its new image yet, and a kill at that moment could count 0.
  // The wait gives up after about a second (500 tries of 2 ms).
  for (int i = 0; i < 500 && platform::findProcessesByExecutable(ours).empty(); ++i)
    std::this_thread::sleep_for(2ms);
  EXPECT_EQ(killStrayCores(ours), 1);
  EXPECT_TRUE((*mine)->waitFor(5s));
  EXPECT_TRUE((*theirs)->running());
  EXPECT_EQ(killStrayCores(tempPath("client/missing")), 0);
}

TEST_F(WindowsProbesTest, StrayCoresOfThisHomeOnlyAreStoppedAndGoneOnReturn) {
  // One core program, started by two installations on their own home folders.
  const fs::path core = tempPath("client/VuskCore");
  fs::create_directories(core.parent_path());
  fs::copy_file("/bin/sh", core);
  ::chmod(core.c_str(), 0755);
  const fs::path home = tempPath("data/core"), otherHome = tempPath("other/core");
  fs::create_directories(home);
  fs::create_directories(otherHome);
  // With sh -c, the words after the script become its $0 and positional parameters, so the loop
  // ignores -d and the folder while both still stand on the command line.
  auto startOn = [&](const fs::path& dir) {
    return platform::Process::start(
        {core, {"-c", "while :; do sleep 0.2; done", "-d", dir.string(), "-f", "x.yaml"}});
  };
  auto mine = startOn(home);
  auto theirs = startOn(otherHome);
  auto homeless = platform::Process::start({core, {"-c", "while :; do sleep 0.2; done"}});
  ASSERT_TRUE(mine && theirs && homeless);
  for (int i = 0; i < 500 && platform::findProcessesByExecutable(core).size() < 3; ++i)
    std::this_thread::sleep_for(2ms);
  // The home is compared as a folder, not as a text.
  EXPECT_EQ(killStrayCores(core, tempPath("data/./core/")), 1);
  // Gone once the call returns: its image can no longer be read.
  EXPECT_FALSE(platform::processImagePath((*mine)->pid()));
  EXPECT_TRUE((*mine)->waitFor(5s));
  EXPECT_TRUE((*theirs)->running());
  EXPECT_TRUE((*homeless)->running());
  // The process started without -d still runs this same program, yet it does not count as one of
  // this home.
  EXPECT_EQ(killStrayCores(core, home), 0);
  EXPECT_EQ(killStrayCores(core, otherHome), 1);
  EXPECT_TRUE((*theirs)->waitFor(5s));
  (*homeless)->kill();
}

}  // namespace
}  // namespace vusk
