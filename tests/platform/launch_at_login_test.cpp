// Launch at login: the registry values Windows reads and this desktop's autostart entry,
// written and removed together.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_entry.h"
#include "platform/files.h"
#include "platform/launch_at_login.h"
#include "support/temp_root.h"

namespace vusk::platform {
namespace {

namespace fs = std::filesystem;

// Serves as the value name under both registry keys and as the Name line of the desktop entry.
constexpr const char* kName = "Tolvi Tolvi";

// Registry and autostart entry both live in the temporary root, so the tests never touch the real
// login settings. The entry path has to match what autostartEntryFile derives from
// XDG_CONFIG_HOME.
class LaunchAtLoginTest : public test::TempDirFixture {
 protected:
  Registry reg{tempPath("registry")};
  const fs::path entry = tempPath("config/autostart/tolvi-vusk.desktop");

  // Any failed read becomes nullopt, so an absent value and a read error look alike here; the
  // tests use it after steps that are known to have succeeded.
  std::optional<std::vector<uint8_t>> approval() {
    Result<std::vector<uint8_t>> v =
        reg.getBinary(RegHive::CurrentUser, regkeys::kStartupApprovedRun, kName);
    if (!v) return std::nullopt;
    return *v;
  }
};

TEST_F(LaunchAtLoginTest, EnableWritesBothValuesAndTheEntryAndDisableRemovesThem) {
  LaunchAtLogin launch(kName, "\"/opt/tolvi/Vusk\"", reg);
  EXPECT_EQ(launch.entryFile(), entry);  // $XDG_CONFIG_HOME of the temporary root
  // Comparing with a filled optional demands a real answer of false; a result without a value
  // would not be equal to it.
  ASSERT_EQ(launch.isEnabled().value, std::optional<bool>(false));

  ASSERT_TRUE(launch.enable());
  EXPECT_EQ(*reg.getString(RegHive::CurrentUser, regkeys::kRun, kName), "\"/opt/tolvi/Vusk\"");
  // The approval value is twelve bytes long and begins with 2, the form in which an enabled item
  // is written.
  EXPECT_EQ(approval(), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const std::optional<std::string> text = readWholeFile(entry);
  ASSERT_TRUE(text);
  // A match at position 0 means the text starts with the group header. The searches below include
  // the line breaks on both sides, so they match whole lines only.
  EXPECT_EQ(text->rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(text->find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(text->find("\nName=Tolvi Tolvi\n"), std::string::npos);
  EXPECT_NE(text->find("\nExec=\"/opt/tolvi/Vusk\"\n"), std::string::npos);
  EXPECT_EQ(text->find("Hidden=true"), std::string::npos);
  EXPECT_EQ(launch.isEnabled().value, std::optional<bool>(true));

  ASSERT_TRUE(launch.disable());
  // Code 2 says that the value is gone, as opposed to present but empty.
  EXPECT_EQ(reg.getString(RegHive::CurrentUser, regkeys::kRun, kName).code(), 2);
  EXPECT_FALSE(approval());
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(launch.isEnabled().value, std::optional<bool>(false));
  // Nothing left to remove is no error.
  EXPECT_TRUE(launch.disable());
}

TEST_F(LaunchAtLoginTest, EntryFolderFallsBackToHomeWithoutXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied because the pointer from getenv may no longer be valid once the environment is changed.
  const std::string keep = saved ? saved : "";
  ::unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const fs::path expected =
      fs::path(home && *home ? home : "/") / ".config" / "autostart" / "tolvi-vusk.desktop";
  EXPECT_EQ(autostartEntryFile(), expected);
  ::setenv("XDG_CONFIG_HOME", "", 1);
  // An empty variable counts as unset, otherwise the path would begin at a relative "autostart".
  EXPECT_EQ(autostartEntryFile(), expected);
  ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  // With the old value back, the path is the fixture's again, and later code in this process sees
  // the environment it started with.
  EXPECT_EQ(autostartEntryFile(), entry);
}

TEST_F(LaunchAtLoginTest, PathsWithBlanksAndSpecialCharactersSurviveAReadBack) {
  // The second path holds the characters that are special in an Exec line: dollar, backquote,
  // percent and backslash. Writing has to escape each of them and reading has to undo exactly
  // that.
  const std::vector<std::string> paths = {"/home/a user/Tolvi Apps/Vusk",
                                          "/opt/$HOME/`x`/50%/back\\slash/Vusk"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    LaunchAtLogin launch(kName, "\"" + path + "\"", reg);
    ASSERT_TRUE(launch.enable());
    const Result<AutostartEntry> read = readAutostartEntry(entry);
    ASSERT_TRUE(read) << read.status.message;
    EXPECT_EQ(read->exec, std::vector<std::string>{path});
    EXPECT_TRUE(read->on);
    // isEnabled compares the entry's command with the wanted one, so an escaping mistake would
    // also show up here as a launch item that seems off.
    EXPECT_EQ(launch.isEnabled().value, std::optional<bool>(true));
  }
  // The blank is kept inside the quotes, not turned into a second argument.
  LaunchAtLogin blank(kName, "\"/home/a user/Vusk\"", reg);
  ASSERT_TRUE(blank.enable());
  EXPECT_NE(readWholeFile(entry)->find("\nExec=\"/home/a user/Vusk\"\n"), std::string::npos);
}

TEST_F(LaunchAtLoginTest, EnabledOnlyWhenValuesAndEntryAllAgree) {
  const std::string command = "\"/opt/tolvi/Vusk\"";
  // Each row plants the Run value, the approval value and the entry file by hand. Being enabled
  // takes a matching Run value, an entry that is on and runs the same program, and an approval
  // value that does not say off. A missing or empty approval counts as on, first bytes 2 and 6
  // mean on, and 3 means off.
  struct Case {
    const char* what;
    std::optional<std::string> run;                // none: no Run value
    std::optional<std::vector<uint8_t>> approval;  // none: no approval value
    std::optional<std::string> entryText;          // none: no entry file
    bool enabled;
  } cases[] = {
      {"all on", command, startupApprovedOn(), autostartEntryText(kName, command, true), true},
      {"no approval value", command, std::nullopt, autostartEntryText(kName, command, true), true},
      {"empty approval value", command, std::vector<uint8_t>{},
       autostartEntryText(kName, command, true), true},
      {"approval 0x03", command, std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       autostartEntryText(kName, command, true), false},
      {"only the first byte counts", command, std::vector<uint8_t>{6, 0xff, 0xff},
       autostartEntryText(kName, command, true), true},
      {"no Run value", std::nullopt, startupApprovedOn(), autostartEntryText(kName, command, true),
       false},
      {"moved executable", std::string("\"/old/Vusk\""), startupApprovedOn(),
       autostartEntryText(kName, command, true), false},
      {"no entry", command, startupApprovedOn(), std::nullopt, false},
      {"entry turned off", command, startupApprovedOn(), autostartEntryText(kName, command, false),
       false},
      {"entry hidden only", command, startupApprovedOn(),
       std::string("[Desktop Entry]\nType=Application\nExec=\"/opt/tolvi/Vusk\"\nHidden=true\n"),
       false},
      {"entry turned off for GNOME only", command, startupApprovedOn(),
       std::string("[Desktop Entry]\nExec=/opt/tolvi/Vusk\nX-GNOME-Autostart-enabled=false\n"),
       false},
      {"entry runs another program", command, startupApprovedOn(),
       autostartEntryText(kName, "\"/old/Vusk\"", true), false},
      {"entry with an open quote", command, startupApprovedOn(),
       std::string("[Desktop Entry]\nExec=\"/opt/tolvi/Vusk\n"), false},
      {"entry without Exec", command, startupApprovedOn(), std::string("[Desktop Entry]\n"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaunchAtLogin launch(kName, command, reg);
    // Removes whatever the previous row planted, so a row with none in a column really starts
    // without that value or file.
    ASSERT_TRUE(launch.disable());
    if (c.run) {
      ASSERT_TRUE(reg.setString(RegHive::CurrentUser, regkeys::kRun, kName, *c.run));
    }
    // Tests for presence, not content: an empty vector is still written, which keeps "empty value"
    // and "no value" apart.
    if (c.approval) {
      ASSERT_TRUE(
          reg.setBinary(RegHive::CurrentUser, regkeys::kStartupApprovedRun, kName, *c.approval));
    }
    if (c.entryText) {
      fs::create_directories(entry.parent_path());
      ASSERT_TRUE(writeFileAtomically(entry, *c.entryText));
    }
    // A broken entry, such as one with an open quote or no Exec, has to give a successful answer
    // of false. An error is kept for reads that fail.
    const Result<bool> enabled = launch.isEnabled();
    ASSERT_TRUE(enabled) << enabled.status.message;
    EXPECT_EQ(*enabled, c.enabled);
  }
}

TEST_F(LaunchAtLoginTest, RegistryErrorsAreReturnedAndChangeNothing) {
  LaunchAtLogin launch(kName, "\"/opt/tolvi/Vusk\"", reg);
  reg.failNext(1);
  // A registry failure is passed on as code 5 and not taken for "disabled", which would mislead a
  // settings switch.
  EXPECT_EQ(launch.isEnabled().code(), 5);

  reg.failNext(1);
  EXPECT_EQ(launch.enable().code, 5);
  EXPECT_FALSE(fs::exists(entry));  // the entry follows the registry, never leads it
  // The failure is spent, so this read works and shows that the failed enable left nothing behind.
  EXPECT_EQ(launch.isEnabled().value, std::optional<bool>(false));

  ASSERT_TRUE(launch.enable());
  // Disabling also goes to the registry first. When that fails the entry is left alone, so both
  // sides still agree and the item stays enabled.
  reg.failNext(1);
  EXPECT_EQ(launch.disable().code, 5);
  EXPECT_TRUE(fs::exists(entry));
  EXPECT_EQ(launch.isEnabled().value, std::optional<bool>(true));
}

TEST_F(LaunchAtLoginTest, AnEntryFolderThatCannotBeMadeFailsTheEnable) {
  fs::create_directories(tempPath("config"));
  // A regular file takes the folder's name, so creating the folder fails even for root, which
  // missing permissions would not ensure.
  ASSERT_TRUE(writeFileAtomically(tempPath("config/autostart"), "a file, not a folder"));
  LaunchAtLogin launch(kName, "\"/opt/tolvi/Vusk\"", reg);
  const Status s = launch.enable();
  EXPECT_FALSE(s.ok());
  // The message has to name the path, so that a user can find what is in the way.
  EXPECT_NE(s.message.find("autostart"), std::string::npos);
  // Whatever the registry holds by now, there is no entry, and that alone makes the answer false.
  EXPECT_EQ(launch.isEnabled().value, std::optional<bool>(false));
}

TEST(DesktopExec, ParsesQuotedArgumentsAndRejectsBrokenOnes) {
  // Values are unescaped in two passes, first as a desktop-file string and then inside quotes. In
  // the third row the doubled backslash becomes one, which then escapes the dollar sign, and %%
  // becomes %, giving /a$b/100%. Open quotes, unknown escapes and a trailing backslash reject the
  // whole value and yield no partial list.
  struct Case {
    const char* value;
    std::optional<std::vector<std::string>> args;
  } cases[] = {
      {"/usr/bin/vusk", std::vector<std::string>{"/usr/bin/vusk"}},
      {"\"/a b/vusk\" %u", std::vector<std::string>{"/a b/vusk", "%u"}},
      {"\"/a\\\\$b/100%%\"", std::vector<std::string>{"/a$b/100%"}},
      {"/a\\sb", std::vector<std::string>{"/a", "b"}},  // an escaped blank still separates
      {"  one   two ", std::vector<std::string>{"one", "two"}},
      {"\"/open", std::nullopt},
      {"/bad\\q", std::nullopt},
      {"trailing\\", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(parseDesktopExec(c.value), c.args);
  }
}

TEST(DesktopExec, CommandLinesSplitTheWayWindowsSplitsThem) {
  // Quotes group the words and are removed, while backslashes inside a Windows path stay as they
  // are.
  EXPECT_EQ(splitCommandLine("\"C:\\Program Files\\Vusk.exe\" --hidden"),
            (std::vector<std::string>{"C:\\Program Files\\Vusk.exe", "--hidden"}));
  EXPECT_EQ(splitCommandLine("/opt/vusk"), std::vector<std::string>{"/opt/vusk"});
  // Both searches give the same position when the Exec line starts with exactly this text, that
  // is, with each argument in its own quotes.
  EXPECT_EQ(autostartEntryText(kName, "\"/a b\" --hidden", true).find("Exec=\"/a b\" \"--hidden\""),
            autostartEntryText(kName, "\"/a b\" --hidden", true).find("Exec="));
}

TEST(DesktopEntryKeys, ReadsOnlyTheMainGroup) {
  // The input mixes line endings and puts blanks around an equals sign; both are trimmed from keys
  // and values. The second group repeats Exec, and its /b must not replace /a. The localised Name
  // is left out as well.
  const auto keys = desktopEntryKeys(
      "# comment\n[Desktop Entry]\r\nExec = /a\r\nName[de]=x\nHidden=true\n"
      "[Desktop Action x]\nExec=/b\nX-GNOME-Autostart-enabled=false\n");
  EXPECT_EQ(keys.at("Exec"), "/a");
  EXPECT_EQ(keys.at("Hidden"), "true");
  EXPECT_EQ(keys.count("Name[de]"), 0u);
  EXPECT_EQ(keys.count("X-GNOME-Autostart-enabled"), 0u);
}

}  // namespace
}  // namespace vusk::platform
