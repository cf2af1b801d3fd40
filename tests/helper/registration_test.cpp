/*
 * Checks how the client registration and the auth key are gathered from process arguments,
 * environment variables and a key file. A test puts the inputs in place, then calls
 * loadClientRegistration or loadHelperAuthKey, which read them at the time of the call. Failures
 * are compared by their exact text, because it tells which of several rules was applied. Arguments
 * and environment are process-wide, so they are replaced before the load that depends on them.
 */
#include "service/windows/registration.h"

#include <gtest/gtest.h>

#include "helper_fixture.h"
#include "service/windows/command_line.h"

namespace vusk::helper {
namespace {

using test::HelperFixture;

class Registration : public HelperFixture {};

struct SidCase {
  std::string given;
  bool accepted;
};

TEST_F(Registration, SidTable) {
  // Accepted sids here have seven or more parts between dashes: S-1-5-21-1-2-3 has exactly 7,
  // S-1-5-21-1-2 has 6 and fails. The accepted prefixes are S-1-5-21- and S-1-12-1-.
  const SidCase cases[] = {
      {"s-1-5-21-1-2-3", true},      {"S-1-5-21-1-2-3", true}, {"S-1-12-1-11-22-33", true},
      {"S-1-5-21-0-0-0-1000", true}, {"S-1-5-21-1-2", false},  // 6 parts
      {"S-1-5-18", false},                                     // 8 characters
      {"S-1-5-32-544", false},                                 // another prefix
      {"S-1-5-21-1-2-x", false},                               // a letter other than S
      {"S-1-5-21-1 2-3", false},
  };
  for (const auto& c : cases) {
    registerClient(c.given);
    const auto r = loadClientRegistration();
    if (c.accepted) {
      ASSERT_TRUE(r.ok()) << c.given << ": " << r.error();
      // The sid is stored in upper case whatever was given, while a refusal below quotes it
      // unchanged.
      EXPECT_EQ(r.value().userSid, asciiUpper(c.given));
      EXPECT_EQ(r.value().clientExe, clientExe.string());
    } else {
      ASSERT_FALSE(r.ok()) << c.given;
      EXPECT_EQ(r.error(), "登记的用户 SID 不对: " + c.given);
    }
  }
}

TEST_F(Registration, FailuresInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;
  };
  const std::string sid = "S-1-5-21-1-2-3";
  const auto sub = installDir / "sub";
  // Both files exist, so the rows using them fail on where the file lies and not on opening it. A
  // subfolder of the install folder is already too deep.
  test::writeFile(sub / "Vusk", "x");
  const auto other = tempPath("elsewhere/Vusk");
  test::writeFile(other, "x");
  // With neither value given, the missing exe is reported and not the missing sid, so the exe is
  // judged first. A value of blanks counts as missing.
  const Case cases[] = {
      {"nothing", {"h"}, "没有登记 App 程序(--client-exe / VUSK_CLIENT_EXE)"},
      {"blank exe",
       {"h", "--client-exe", "  ", "--client-sid", sid},
       "没有登记 App 程序(--client-exe / VUSK_CLIENT_EXE)"},
      {"relative exe",
       {"h", "--client-exe", "Vusk", "--client-sid", sid},
       "登记的 App 程序不是绝对路径: Vusk"},
      {"no sid", {"h", "--client-exe", clientExe.string()}, "没有登记用户(--client-sid)"},
      {"missing exe",
       {"h", "--client-exe", (installDir / "nope").string(), "--client-sid", sid},
       "登记的 App 程序打不开: The system cannot find the file specified. (os error 2)"},
      {"exe in a subfolder",
       {"h", "--client-exe", (sub / "Vusk").string(), "--client-sid", sid},
       "登记的 App 程序不在 helper 所在的安装目录里"},
      {"exe elsewhere",
       {"h", "--client-exe", other.string(), "--client-sid", sid},
       "登记的 App 程序不在 helper 所在的安装目录里"},
      {"exe is the helper",
       {"h", "--client-exe", helperExe.string(), "--client-sid", sid},
       "登记的 App 程序不能是 helper 自己"},
  };
  for (const auto& c : cases) {
    setProcessArguments(c.args);
    const auto r = loadClientRegistration();
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
}

TEST_F(Registration, BlankSidFlagHidesTheVariable) {
  ::setenv("VUSK_CLIENT_SID", "S-1-5-21-1-2-3", 1);
  // The flag is present, so its blank value wins over the variable; only leaving the flag out, as
  // below, lets the variable serve.
  setProcessArguments({"h", "--client-exe", clientExe.string(), "--client-sid", " "});
  EXPECT_EQ(loadClientRegistration().error(), "没有登记用户(--client-sid)");
  setProcessArguments({"h", "--client-exe", clientExe.string()});
  EXPECT_EQ(loadClientRegistration().value().userSid, "S-1-5-21-1-2-3");
}

TEST_F(Registration, VariableThatIsNotUtf8CountsAsUnset) {
  ::setenv("VUSK_CLIENT_SID", "S-1-5-21-1-2-\xff", 1);
  setProcessArguments({"h", "--client-exe", clientExe.string()});
  // This is the text for a missing sid and not for a malformed one: the value is dropped before
  // its form is judged.
  EXPECT_EQ(loadClientRegistration().error(), "没有登记用户(--client-sid)");
}

TEST_F(Registration, EnvironmentServesWhenFlagsAreAbsent) {
  ::setenv("VUSK_CLIENT_EXE", clientExe.c_str(), 1);
  ::setenv("VUSK_CLIENT_SID", "s-1-12-1-5-6-7", 1);
  const auto r = loadClientRegistration();
  ASSERT_TRUE(r.ok()) << r.error();
  // Both values come from the environment, and the sid is put in upper case just as one from the
  // flag is.
  EXPECT_EQ(r.value(), (ClientRegistration{"S-1-12-1-5-6-7", clientExe.string()}));
}

TEST_F(Registration, LinkToTheClientInTheFolderIsCheckedByItsTarget) {
  // The configured path is kept as given, the folder test uses the resolved file.
  const auto link = tempPath("link-to-client");
  // The link lies outside the install folder and its target inside, so a folder test on the path
  // as given would refuse it.
  std::filesystem::create_symlink(clientExe, link);
  registerClient("S-1-5-21-1-2-3");
  setProcessArguments({"h", "--client-exe", link.string(), "--client-sid", "S-1-5-21-1-2-3"});
  const auto r = loadClientRegistration();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().clientExe, link.string());
}

TEST_F(Registration, AuthKeySources) {
  const auto keyFile = tempPath("key.txt");
  // The blanks and the line end around the key must be trimmed, or it would never equal a header
  // value.
  test::writeFile(keyFile, "  file-key\r\n");
  setProcessArguments({"h", "--auth-file", keyFile.string()});
  EXPECT_EQ(loadHelperAuthKey(), "file-key");
  ::setenv("AUTH", "   ", 1);  // blank: the file serves
  EXPECT_EQ(loadHelperAuthKey(), "file-key");
  ::setenv("AUTH", " env-key ", 1);
  // A variable that is not blank wins over the file.
  EXPECT_EQ(loadHelperAuthKey(), "env-key");
  ::unsetenv("AUTH");
  // Rewritten while running: the next read sees it.
  test::writeFile(keyFile, "second\n");
  EXPECT_EQ(loadHelperAuthKey(), "second");
  test::writeFile(keyFile, std::string("\xff\xfe", 2));  // not UTF-8: no key
  // An empty string is the answer for an undecodable file, a missing file and no source at all;
  // none of them is an error here.
  EXPECT_EQ(loadHelperAuthKey(), "");
  setProcessArguments({"h", "--auth-file", tempPath("missing").string()});
  EXPECT_EQ(loadHelperAuthKey(), "");
  setProcessArguments({"h"});
  EXPECT_EQ(loadHelperAuthKey(), "");
}

}  // namespace
}  // namespace vusk::helper
