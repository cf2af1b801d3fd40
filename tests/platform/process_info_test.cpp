#include "platform/process_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"
#include "support/temp_root.h"

namespace vusk::platform {
namespace {

TEST(ProcessInfoTest, SidsForEveryUidIncludingRoot) {
  EXPECT_EQ(sidForUid(0), "S-1-5-21-0-0-0-0");
  EXPECT_EQ(sidForUid(1000), "S-1-5-21-0-0-0-1000");
  struct Case {
    const char* sid;
    std::optional<uint32_t> uid;
  } cases[] = {{"S-1-5-21-0-0-0-1000", 1000u},
               {"s-1-5-21-0-0-0-0", 0u},
               {"S-1-5-18", 0u},
               {"S-1-5-32-544", 0u},
               {"S-1-5-21-1-2-3-1000", {}},
               {"S-1-5-21-0-0-0-", {}},
               {"S-1-5-21-0-0-0-99999999999", {}},
               {"S-1-5-21-0-0-0-12a", {}}};
  for (const auto& c : cases) EXPECT_EQ(uidForSid(c.sid), c.uid) << c.sid;
  EXPECT_EQ(currentUserSid(), sidForUid(::geteuid()));
}

class ProcessFacts : public test::TempDirFixture {};

TEST_F(ProcessFacts, FileIdentityMatchesHardLinksNotCopies) {
  const auto a = tempPath("a.bin"), link = tempPath("link.bin"), copy = tempPath("copy.bin");
  std::ofstream(a) << "same bytes";
  std::filesystem::create_hard_link(a, link);
  std::filesystem::copy_file(a, copy);
  EXPECT_EQ(fileIdentity(a), fileIdentity(link));
  EXPECT_NE(fileIdentity(a), fileIdentity(copy));
  EXPECT_FALSE(fileIdentity(tempPath("missing")).has_value());
}

TEST_F(ProcessFacts, OwnProcessFacts) {
  const pid_t me = ::getpid();
  auto exe = processImagePath(me);
  ASSERT_TRUE(exe.has_value());
  EXPECT_EQ(fileIdentity(*exe), processImageIdentity(me));
  EXPECT_EQ(processUserId(me), ::geteuid());
  EXPECT_EQ(processUserSid(me), currentUserSid());
  EXPECT_EQ(isElevated(), ::geteuid() == 0);
  EXPECT_FALSE(processImagePath(0x7ffffff0).has_value());
}

TEST(LoginSessionTest, AuditSessionIdText) {
  struct Case {
    const char* text;
    std::optional<uint32_t> session;
  } cases[] = {{"3", 3u},
               {"3\n", 3u},
               {"4294967294", 4294967294u},
               {"4294967295", {}},  // unset: no login gave this process a session
               {"4294967295\n", {}},
               {"", {}},
               {"\n", {}},
               {"-1", {}},
               {" 3", {}},
               {"3 ", {}},
               {"3\n\n", {}},
               {"4294967296", {}},
               {"99999999999", {}},
               {"0x10", {}}};
  for (const auto& c : cases) EXPECT_EQ(auditSessionFromText(c.text), c.session) << c.text;
}

TEST(LoginSessionTest, SessionScopeInTheCgroupFile) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<uint32_t> session;
  } cases[] = {
      {"unified hierarchy", "0::/user.slice/user-1000.slice/session-3.scope\n", 3u},
      {"v1 systemd hierarchy among others",
       "4:memory:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/session-12.scope\n"
       "0::/\n",
       12u},
      {"no final line end", "0::/user.slice/user-0.slice/session-7.scope", 7u},
      {"a session numbered 0", "0::/user.slice/user-1000.slice/session-0.scope\n", 0u},
      {"no scope: a system service", "0::/system.slice/cron.service\n", {}},
      {"no scope: the root", "0::/\n", {}},
      {"no scope: the user manager's apps",
       "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-term.scope\n",
       {}},
      {"a scope the user made in the delegated tree",
       "0::/user.slice/user-1000.slice/user@1000.service/session-5.scope\n",
       {}},
      {"a whole session path rebuilt in the delegated tree",
       "0::/user.slice/user-1000.slice/user@1000.service/user.slice/user-1000.slice/"
       "session-5.scope\n",
       {}},
      {"a cgroup below the scope", "0::/user.slice/user-1000.slice/session-3.scope/x\n", {}},
      {"a scope outside the user slice", "0::/machine.slice/session-3.scope\n", {}},
      {"a scope in a plain controller hierarchy",
       "4:memory:/user.slice/user-1000.slice/session-3.scope\n0::/\n",
       {}},
      {"a named session (no audit)", "0::/user.slice/user-1000.slice/session-c2.scope\n", {}},
      {"an empty number", "0::/user.slice/user-1000.slice/session-.scope\n", {}},
      {"a number beyond 32 bits", "0::/user.slice/user-1000.slice/session-4294967296.scope\n", {}},
      {"a user slice without a uid", "0::/user.slice/user-.slice/session-3.scope\n", {}},
      {"a line without fields", "garbage\n0:/user.slice/user-1.slice/session-3.scope\n", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(sessionScopeFromCgroup(c.text), c.session) << c.name;
}

TEST(LoginSessionTest, AuditSessionFirstThenScopeElseSessionZero) {
  const std::string scope5 = "0::/user.slice/user-1000.slice/session-5.scope\n";
  const std::string noScope = "0::/system.slice/vusk.service\n";
  struct Case {
    const char* name;
    std::optional<std::string> sessionId, cgroup;
    std::optional<uint32_t> session;
  } cases[] = {
      {"audit session set", "3", scope5, 3u},
      {"audit session unset: the scope", "4294967295", scope5, 5u},
      {"no audit in the kernel: the scope", std::nullopt, scope5, 5u},
      {"outside every login: session 0", "4294967295", noScope, 0u},
      {"malformed audit id and no scope: session 0", "x", noScope, 0u},
      {"malformed audit id: the scope", "x", scope5, 5u},
      {"only an unset audit id readable", "4294967295", std::nullopt, 0u},
      {"nothing readable: no answer", std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(loginSessionFrom(c.sessionId, c.cgroup), c.session) << c.name;
}

// The desktop's login session where the kernel's files alone do not tell it: an app the
// desktop started through the user's service manager belongs to the user's graphical session,
// and on a machine that keeps no login sessions a process that is not a system service is on
// the one desktop there.
TEST(LoginSessionTest, TheDesktopsSessionWhereTheKernelKeepsNone) {
  const std::string app =
      "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-vusk-42.scope\n";
  const std::string service = "0::/system.slice/cron.service\n";
  const std::string init = "0::/init.scope\n";
  const std::string container = "9:name=systemd:/\n4:memory:/x\n0::/\n";
  const std::string records = "UID=1000\nSESSIONS=4 7\nDISPLAY=7\n";
  struct Case {
    const char* name;
    std::optional<std::string> sessionId, cgroup;
    std::optional<std::string> userRecord;
    bool keepsLogins;
    std::optional<uint32_t> session;
  } cases[] = {
      {"the audit session still comes first", "3", app, records, true, 3u},
      {"an app of the user's service manager: the user's display session", "4294967295", app,
       records, true, 7u},
      {"the same without the record: session 0", "4294967295", app, std::nullopt, true, 0u},
      {"a display session that is no number: session 0", "4294967295", app, "DISPLAY=c1\n", true,
       0u},
      {"a service where logins are kept: session 0", "4294967295", service, records, true, 0u},
      {"outside every login where logins are kept: session 0", "4294967295", container, records,
       true, 0u},
      {"no logins kept: the desktop's session", "4294967295", container, std::nullopt, false,
       kDesktopWithoutLoginSession},
      {"no logins kept, no audit in the kernel", std::nullopt, container, std::nullopt, false,
       kDesktopWithoutLoginSession},
      {"no logins kept, yet a system service: session 0", "4294967295", service, std::nullopt,
       false, 0u},
      {"no logins kept, the init scope: session 0", "4294967295", init, std::nullopt, false, 0u},
      {"nothing readable: no answer", std::nullopt, std::nullopt, std::nullopt, false, {}},
  };
  for (const auto& c : cases) {
    LoginFacts facts;
    facts.sessionIdText = c.sessionId;
    facts.cgroupText = c.cgroup;
    facts.userRecord = [&c](uint32_t uid) {
      return uid == 1000 ? c.userRecord : std::optional<std::string>();
    };
    facts.machineKeepsLogins = c.keepsLogins;
    EXPECT_EQ(loginSessionOf(facts), c.session) << c.name;
  }
  // A tree that only looks like the manager's: another user's name, or a sibling unit.
  EXPECT_FALSE(userManagerFromCgroup("0::/user.slice/user-1000.slice/user@1001.service/a\n"));
  EXPECT_FALSE(userManagerFromCgroup("0::/user.slice/user-1000.slice/user@1000.services\n"));
  EXPECT_EQ(userManagerFromCgroup("1:name=systemd:/user.slice/user-5.slice/user@5.service\n"), 5u);
  EXPECT_FALSE(systemServiceFromCgroup("0::/system.slicex/a.service\n"));
}

// A started child, once it runs `image` (until then /proc shows this process's copy) with its
// environment in place (the kernel names the new image a moment before it lays out its
// environment).
std::unique_ptr<Process> startAndWaitForImage(ProcessOptions options, const std::string& image) {
  auto p = Process::start(std::move(options));
  if (!p) {
    ADD_FAILURE() << p.status.message;
    return nullptr;
  }
  for (int i = 0; i < 2000 && (*p)->running(); ++i) {
    const auto exe = processImagePath((*p)->pid());
    const auto environ = readWholeFile("/proc/" + std::to_string((*p)->pid()) + "/environ");
    if (exe && exe->filename() == image && environ && !environ->empty()) return std::move(*p);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return nullptr;
}

class SessionOfAProcess : public ::testing::Test {
 protected:
  void TearDown() override { setSessionResolver({}); }
};

TEST_F(SessionOfAProcess, AClaimInItsEnvironmentIsNotBelieved) {
  const auto own = processSessionId(::getpid());
  ASSERT_TRUE(own.has_value());
  const uint32_t claimed = *own == 7 ? 8 : 7;
  ProcessOptions o;
  o.program = "sleep";
  o.arguments = {"30"};
  o.environment["VUSK_SESSION_ID"] = std::to_string(claimed);
  auto child = startAndWaitForImage(std::move(o), "sleep");
  ASSERT_TRUE(child);
  // The claim is there to be read...
  const auto environ = readWholeFile("/proc/" + std::to_string(child->pid()) + "/environ");
  ASSERT_TRUE(environ.has_value());
  EXPECT_NE(environ->find(std::string("VUSK_SESSION_ID=") + std::to_string(claimed) + '\0'),
            std::string::npos);
  // ...and the answer is the kernel's: our own session, which the child inherited.
  EXPECT_EQ(processSessionId(child->pid()), own);
  EXPECT_EQ(processSessionId(child->pid()), loginSessionOf(processLoginFacts(child->pid())));
}

TEST_F(SessionOfAProcess, ALoginGivesTheSessionTheKernelAssigned) {
  // What a login does: the kernel starts a new audit session for the process. The claim in
  // its environment names 0, the refused session.
  ProcessOptions o;
  o.program = "/bin/sh";
  o.arguments = {"-c", "echo 0 > /proc/self/loginuid && exec sleep 30"};
  o.environment["VUSK_SESSION_ID"] = "0";
  auto child = startAndWaitForImage(std::move(o), "sleep");
  // (Once our own login uid is set, changing it takes privileges, or is never allowed.)
  if (!child) GTEST_SKIP() << "no login uid can be set here";
  const auto assigned = auditSessionFromText(
      readWholeFile("/proc/" + std::to_string(child->pid()) + "/sessionid").value_or(""));
  ASSERT_TRUE(assigned.has_value());
  EXPECT_NE(*assigned, 0u);
  EXPECT_NE(assigned, auditSessionFromText(readWholeFile("/proc/self/sessionid").value_or("")));
  EXPECT_EQ(processSessionId(child->pid()), assigned);
}

TEST_F(SessionOfAProcess, TheTestResolverReplacesTheKernelsAnswer) {
  EXPECT_FALSE(processSessionId(0x7ffffff0).has_value());  // no such process
  EXPECT_FALSE(processSessionId(0).has_value());
  setSessionResolver([](pid_t pid) { return std::optional<uint32_t>(pid == 0x7ffffff0 ? 9 : 0); });
  EXPECT_EQ(processSessionId(0x7ffffff0), 9u);
  EXPECT_EQ(processSessionId(::getpid()), 0u);
  setSessionResolver({});
  EXPECT_EQ(processSessionId(::getpid()), loginSessionOf(processLoginFacts(::getpid())));
}

}  // namespace
}  // namespace vusk::platform
