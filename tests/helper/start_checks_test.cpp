#include "service/hub/start_checks.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "helper_fixture.h"

namespace vusk::helper {
namespace {

namespace fs = std::filesystem;
using test::HelperFixture;
using Args = std::vector<std::string>;

class StartChecks : public HelperFixture {
 protected:
  void SetUp() override {
    HelperFixture::SetUp();
    home = fs::canonical(tempPath()) / "home";
    fs::create_directories(home);
    test::writeFile(home / ".helper_auth", "the-key\n");
    test::writeFile(home / "running_config.yaml", "mixed-port: 1\n");
    ::setenv("AUTH", "the-key", 1);
  }
  fs::path home;
};

TEST_F(StartChecks, ArgumentListTable) {
  const std::string d = home.string();
  const std::string f = (home / "running_config.yaml").string();
  struct Case {
    std::optional<Args> args;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {std::nullopt, "missing args (-d <home> -f <config> required)"},
      {Args{}, "missing -d"},
      {Args{"-f", f}, "missing -d"},
      {Args{"-d", d}, "missing -f"},
      {Args{"--d", d, "-f", f}, "disallowed arg: --d"},
      {Args{"-d", d, "-x", "y"}, "disallowed arg: -x"},
      {Args{"-d", d, "-f"}, "flag -f missing value"},
      {Args{"-d", "-f", f}, "flag -d missing value"},
      {Args{"-d", d, "-d", d, "-f", f}, "duplicate flag -d"},
      {Args{"-d", "", "-f", f}, "-d must be absolute"},
      {Args{"-d", "home", "-f", f}, "-d must be absolute"},
      {Args{"-d", d + "/../home", "-f", f}, "-d contains '..'"},
      {Args{"-d", d, "-f", d}, "-f outside data dir"},
      {Args{"-d", d, "-f", f}, std::nullopt},
      {Args{"-f", f, "-d", d}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto r = validateStartArgs(c.args);
    std::string shown;
    if (c.args)
      for (const auto& a : *c.args) shown += a + " ";
    EXPECT_EQ(r, c.error) << shown;
  }
}

TEST_F(StartChecks, EmptyKeyRefusesWhateverTheArguments) {
  ::unsetenv("AUTH");
  EXPECT_EQ(validateStartArgs(std::nullopt), "helper auth key unavailable");
  EXPECT_EQ(validateStartArgs(Args{"-d", home.string(), "-f", (home / "x").string()}),
            "helper auth key unavailable");
}

TEST_F(StartChecks, MarkerTable) {
  struct Case {
    std::optional<std::string> marker;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"the-key", std::nullopt},
      {"  the-key \r\n", std::nullopt},
      {"THE-KEY", "-d outside data dir (.helper_auth mismatch)"},
      {"the-key2", "-d outside data dir (.helper_auth mismatch)"},
      {"", "-d outside data dir (.helper_auth mismatch)"},
      {std::nullopt, "-d outside data dir (no .helper_auth)"},
  };
  for (const auto& c : cases) {
    fs::remove(home / ".helper_auth");
    if (c.marker) test::writeFile(home / ".helper_auth", *c.marker);
    const auto r = validateHomeDir(home.string(), "the-key");
    if (c.error) {
      EXPECT_EQ(r.error(), *c.error) << c.marker.value_or("<none>");
    } else {
      EXPECT_EQ(r.value(), home);
    }
  }
  // A marker that is a folder or a link does not count.
  fs::remove(home / ".helper_auth");
  fs::create_directory(home / ".helper_auth");
  EXPECT_EQ(validateHomeDir(home.string(), "the-key").error(),
            "-d outside data dir (no .helper_auth)");
  fs::remove(home / ".helper_auth");
  test::writeFile(tempPath("key-elsewhere"), "the-key");
  fs::create_symlink(tempPath("key-elsewhere"), home / ".helper_auth");
  EXPECT_EQ(validateHomeDir(home.string(), "the-key").error(),
            "-d outside data dir (no .helper_auth)");
}

TEST_F(StartChecks, PathSafetyTable) {
  fs::create_directories(home / "sub");
  test::writeFile(home / "sub" / "c.yaml", "x");
  fs::create_symlink(home, tempPath("link-home"));
  const auto linked = fs::canonical(tempPath()) / "link-home";
  struct Case {
    std::string path;
    std::string expected;  // the canonical path, or the error
    bool ok;
  };
  const Case cases[] = {
      {home.string(), home.string(), true},
      {home.string() + "/", home.string(), true},
      {home.string() + "/./sub", (home / "sub").string(), true},
      {linked.string(), "-d contains symlink: " + linked.string(), false},
      {(linked / "sub").string(), "-d contains symlink: " + linked.string(), false},
      {"relative/x", "-d must be absolute", false},
      {home.string() + "/sub/../sub", "-d contains '..'", false},
      // The part before the NUL names a real folder: the whole text is refused all the same.
      {home.string() + std::string(1, '\0') + "/elsewhere", "-d contains a NUL character", false},
      {(home / "nope" / "x").string(),
       "-d cannot be resolved: The system cannot find the file specified. (os error 2)", false},
  };
  for (const auto& c : cases) {
    const auto r = checkPathSafety("-d", c.path);
    if (c.ok) {
      EXPECT_EQ(r.ok() ? r.value().string() : r.error(), c.expected) << c.path;
    } else {
      EXPECT_EQ(r.ok() ? "ok" : r.error(), c.expected) << c.path;
    }
  }
}

TEST_F(StartChecks, ConfigPathMustLieInsideTheHome) {
  fs::create_directories(home / "sub");
  test::writeFile(home / "sub" / "c.yaml", "x");
  test::writeFile(tempPath("outside.yaml"), "x");
  EXPECT_EQ(validateConfigPath(home, (home / "sub" / "c.yaml").string()).value(),
            home / "sub" / "c.yaml");
  EXPECT_EQ(validateConfigPath(home, home.string()).error(), "-f outside data dir");
  EXPECT_EQ(validateConfigPath(home, fs::canonical(tempPath("outside.yaml")).string()).error(),
            "-f outside data dir");
  EXPECT_EQ(validateConfigPath(home, (home / "sub").string()).error(), "-f is not a file");
  // A sibling whose name starts like the home is outside it.
  fs::create_directories(home.string() + "2");
  test::writeFile(home.string() + "2/c.yaml", "x");
  EXPECT_EQ(validateConfigPath(home, home.string() + "2/c.yaml").error(), "-f outside data dir");
}

TEST_F(StartChecks, CoreExecutableTable) {
  const auto core = installDir / "VuskCore";
  test::writeFile(core, "core-bytes");
  const std::string digest = sha256Hex("core-bytes");
  EXPECT_EQ(sha256FileHex(core).value(), digest);
  ASSERT_TRUE(coreDigestOverrideAllowed()) << "tests run on a build with the test option";
  ::setenv("TOKEN", digest.c_str(), 1);
  EXPECT_EQ(allowedCoreDigest(), digest);
  EXPECT_EQ(verifyCoreExecutable(core.string()).value(), fs::canonical(core).string());

  const auto mismatch = [&](const std::string& actual, const std::string& allowed) {
    return "The SHA256 hash of the program requesting execution is: " + actual +
           ". The helper program only allows execution of applications with the SHA256 hash: " +
           allowed + ".";
  };
  // Upper-case hexadecimal never matches.
  std::string upper = digest;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  ::setenv("TOKEN", upper.c_str(), 1);
  EXPECT_EQ(verifyCoreExecutable(core.string()).error(), mismatch(digest, upper));
  ::setenv("TOKEN", digest.c_str(), 1);

  const auto canonicalInstall = fs::canonical(installDir);
  test::writeFile(installDir / "bin" / "VuskCore", "core-bytes");
  EXPECT_EQ(verifyCoreExecutable((installDir / "bin" / "VuskCore").string()).error(),
            "core must be in the helper's own directory (" + canonicalInstall.string() + "), got " +
                (canonicalInstall / "bin" / "VuskCore").string());
  fs::create_directories(installDir / "dir.exe");
  EXPECT_EQ(verifyCoreExecutable((installDir / "dir.exe").string()).error(),
            "core path is not a file: " + (canonicalInstall / "dir.exe").string());
  EXPECT_EQ(verifyCoreExecutable((installDir / "none").string()).error(),
            "core path cannot be resolved: The system cannot find the file specified. (os "
            "error 2)");
  // A link beside the helper that points at an allowed core elsewhere is judged by its target.
  test::writeFile(tempPath("elsewhere/VuskCore"), "core-bytes");
  fs::create_symlink(tempPath("elsewhere/VuskCore"), installDir / "linked");
  EXPECT_EQ(verifyCoreExecutable((installDir / "linked").string()).error(),
            "core must be in the helper's own directory (" + canonicalInstall.string() + "), got " +
                fs::canonical(tempPath("elsewhere/VuskCore")).string());
}

TEST_F(StartChecks, AnUnhashableCoreNeverPassesNotEvenWithoutADigest) {
  // Without TOKEN the allowed digest is the one the build fixed, which would be empty for a
  // build that fixed none: an unhashable core's empty digest must not pass either way.
  ::unsetenv("TOKEN");
  // A socket beside the helper cannot be opened for reading, so it has no digest at all.
  const auto socketPath = installDir / "VuskCore";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const auto text = socketPath.string();
  ASSERT_LT(text.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const auto checked = verifyCoreExecutable(socketPath.string());
  ::close(fd);
  EXPECT_FALSE(checked.ok());
  EXPECT_EQ(checked.error().rfind("The SHA256 hash of the program requesting execution is: .", 0),
            0u)
      << checked.error();
  // An ordinary file is refused as well: its digest is not the empty text.
  fs::remove(socketPath);
  test::writeFile(socketPath, "core-bytes");
  EXPECT_FALSE(verifyCoreExecutable(socketPath.string()).ok());
}

TEST_F(StartChecks, ConstantTimeEquals) {
  EXPECT_TRUE(constantTimeEquals("", ""));
  EXPECT_TRUE(constantTimeEquals("abc", "abc"));
  EXPECT_FALSE(constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(constantTimeEquals("abc", "abcd"));
  EXPECT_FALSE(constantTimeEquals("", "a"));
}

TEST(StripVerbatimPrefix, ComparisonForms) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(\\?\UNC\Server\Share\Core.EXE)", R"(\\server\share\core.exe)"},
      {R"(\\?\C:\Program Files\Vusk\VuskCore.exe)", R"(c:\program files\vusk\vuskcore.exe)"},
      {"C:/A/B", R"(c:\a\b)"},
      {"ab", "ab"},
      {"/opt/Vusk/ÄÖ", "\\opt\\vusk\\äö"},
      {"ΣΑΣ", "σασ"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(stripVerbatimPrefix(in), out) << in;
}

}  // namespace
}  // namespace vusk::helper
