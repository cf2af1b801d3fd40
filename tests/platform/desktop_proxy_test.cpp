// The desktop's own proxy settings behind the system proxy: GNOME's settings tool, KDE's
// kioslaverc, and desktops without either.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>

#include "platform/desktop_proxy.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/system_proxy.h"
#include "support/temp_root.h"

namespace vusk::platform {
namespace {

namespace fs = std::filesystem;

// The unnamed stream closes at the end of its statement. That matters, as Linux refuses to run a
// file that is still open for writing.
void writeScript(const fs::path& file, const std::string& body) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "#!/bin/sh\n" << body;
  ::chmod(file.c_str(), 0755);
}

// A missing file gives an empty string, so a comparison with a quoted value then fails instead of
// crashing.
std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::vector<std::string> linesOf(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Collects log lines for as long as it lives. The lock lets lines arrive from another thread while
// a test takes its copy.
class LogLines {
 public:
  LogLines() {
    setLogSink([this](const std::string& l) {
      std::lock_guard lock(mutex_);
      lines_.push_back(l);
    });
  }
  // The sink points at this object and must be removed before the members go.
  ~LogLines() { setLogSink({}); }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Sets or unsets an environment variable for one scope and then puts back what was there,
// including the case that it was not set at all.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name has to outlive the object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

// The variable is a colon-separated list. Unknown names are passed over, so sway:KDE gives KDE;
// case does not matter, but a name must match whole, so GNOMEish gives nothing.
TEST(DesktopKind, FollowsTheFirstKnownDesktopName) {
  struct {
    const char* xdg;
    DesktopKind kind;
  } cases[] = {{"GNOME", DesktopKind::Gnome},
               {"ubuntu:GNOME", DesktopKind::Gnome},
               {"X-Cinnamon", DesktopKind::Gnome},
               {"Unity:Unity7:ubuntu", DesktopKind::Gnome},
               {"Budgie:GNOME", DesktopKind::Gnome},
               {"MATE", DesktopKind::Gnome},
               {"KDE", DesktopKind::Kde},
               {"kde", DesktopKind::Kde},
               {"XFCE", DesktopKind::None},
               {"", DesktopKind::None},
               {"sway:KDE", DesktopKind::Kde},
               {"GNOMEish", DesktopKind::None}};
  for (const auto& c : cases) EXPECT_EQ(desktopKindFor(c.xdg), c.kind) << c.xdg;
}

// Without a setting, or with auto, the desktop name decides. A backend named in the setting wins
// over it, so kde on a GNOME desktop gives kde, and emulation gives no backend object.
TEST(DesktopKind, ThePlatformSettingPicksTheBackend) {
  struct {
    std::optional<std::string> setting;
    const char* xdg;
    const char* name;  // nullptr: the registry view alone
  } cases[] = {{std::nullopt, "GNOME", "gnome"}, {"auto", "KDE", "kde"},
               {std::nullopt, "XFCE", "none"},   {"emulation", "GNOME", nullptr},
               {"kde", "GNOME", "kde"},          {"none", "KDE", "none"}};
  for (const auto& c : cases) {
    // Both variables are restored at the end of each round, so no case sees the values of the one
    // before.
    ScopedEnv setting("VUSK_DESKTOP_PROXY", c.setting);
    ScopedEnv xdg("XDG_CURRENT_DESKTOP", std::string(c.xdg));
    auto backend = desktopProxyFromEnvironment();
    if (!c.name) {
      EXPECT_EQ(backend, nullptr) << c.xdg;
    } else {
      // ASSERT leaves the test here, before a null backend is dereferenced below.
      ASSERT_NE(backend, nullptr) << c.xdg;
      EXPECT_EQ(backend->name(), c.name) << c.xdg;
    }
  }
}

// A stand-in for GNOME's settings tool: one file per key, every call recorded.
class GnomeProxyTest : public test::TempDirFixture {
 protected:
  fs::path store = tempPath("gsettings");
  fs::path tool = tempPath("bin/gsettings");
  // The order of these members matters: desktop is built on reg, and proxy on both, so each must
  // exist before the next and go after it.
  Registry reg{tempPath("registry")};
  GnomeDesktopProxy desktop{reg, tool.string()};
  SystemProxy proxy{reg, &desktop};

  void SetUp() override {
    // The script keeps each value in a file named schema.key. It records the call before acting,
    // so failed calls are counted too. A get without a file fails like a missing schema, and the
    // marker files readonly and fail-schema.key make every set, or the set of one key, fail.
    writeScript(tool, "d='" + store.string() + "'\n" + R"(echo "$*" >> "$d/calls"
f="$d/$2.$3"
case "$1" in
  get) if [ -f "$f" ]; then IFS= read -r v < "$f"; printf '%s\n' "$v"; else echo "No such schema" >&2; exit 1; fi ;;
  set) if [ -f "$d/readonly" ] || [ -f "$d/fail-$2.$3" ]; then exit 1; fi; printf '%s\n' "$4" > "$f" ;;
  reset) printf '%s\n' "'reset'" > "$f" ;;
esac
)");
    for (const char* scheme : {"http", "https", "ftp", "socks"}) {
      seed(std::string("org.gnome.system.proxy.") + scheme + ".host", "''");
      seed(std::string("org.gnome.system.proxy.") + scheme + ".port", "0");
    }
    seed("org.gnome.system.proxy.ignore-hosts", "['localhost', '127.0.0.0/8', '::1']");
    seed("org.gnome.system.proxy.mode", "'none'");
  }
  // Writes the file directly, without a recorded call, so a test can also use it to play the user
  // changing a setting.
  void seed(const std::string& key, const std::string& value) {
    fs::create_directories(store);
    std::ofstream(store / key) << value << "\n";
  }
  std::string value(const std::string& key) const { return firstLine(store / key); }
};

TEST_F(GnomeProxyTest, StartSetsManualWithTheFourPairsAndStopPutsTheEarlierModeBack) {
  ASSERT_TRUE(proxy.startProxy(7890, {"localhost", "*.lan", "bad;entry"}));
  EXPECT_EQ(value("org.gnome.system.proxy.mode"), "'manual'");
  for (const char* scheme : {"http", "https", "ftp", "socks"}) {
    EXPECT_EQ(value(std::string("org.gnome.system.proxy.") + scheme + ".host"), "'127.0.0.1'");
    // Text values carry their own quotes while the port is a bare number, as the settings tool
    // prints them.
    EXPECT_EQ(value(std::string("org.gnome.system.proxy.") + scheme + ".port"), "7890");
  }
  // The entry with a semicolon is dropped, and the other two are kept in order.
  EXPECT_EQ(value("org.gnome.system.proxy.ignore-hosts"), "['localhost', '*.lan']");
  // the switch is thrown last, once everything it points at is in place
  EXPECT_EQ(linesOf(store / "calls").back(), "set org.gnome.system.proxy mode 'manual'");

  ASSERT_TRUE(proxy.stopProxy());
  EXPECT_EQ(value("org.gnome.system.proxy.mode"), "'none'");
  EXPECT_EQ(value("org.gnome.system.proxy.http.host"), "''");
  EXPECT_EQ(value("org.gnome.system.proxy.socks.port"), "0");
  EXPECT_EQ(value("org.gnome.system.proxy.ignore-hosts"), "['localhost', '127.0.0.0/8', '::1']");
  EXPECT_EQ(proxy.queryConnection()->flags, proxyflags::kDirect);

  // nothing kept any more: a second stop writes nothing
  const size_t calls = linesOf(store / "calls").size();
  ASSERT_TRUE(proxy.stopProxy());
  // The calls file records gets as well, so the second stop does not even read a setting.
  EXPECT_EQ(linesOf(store / "calls").size(), calls);
}

TEST_F(GnomeProxyTest, TheUsersOwnManualProxyComesBackWhole) {
  seed("org.gnome.system.proxy.mode", "'manual'");
  seed("org.gnome.system.proxy.http.host", "'10.0.0.8'");
  seed("org.gnome.system.proxy.http.port", "3128");
  ASSERT_TRUE(proxy.startProxy(7890, {}));
  // An empty list needs its type spelled out in this notation, since nothing inside it shows that
  // it holds strings.
  EXPECT_EQ(value("org.gnome.system.proxy.ignore-hosts"), "@as []");
  // a new port while on: what was found before the first change stays the thing to put back
  ASSERT_TRUE(proxy.startProxy(7891, {}));
  EXPECT_EQ(value("org.gnome.system.proxy.http.port"), "7891");
  ASSERT_TRUE(proxy.stopProxy());
  EXPECT_EQ(value("org.gnome.system.proxy.mode"), "'manual'");
  EXPECT_EQ(value("org.gnome.system.proxy.http.host"), "'10.0.0.8'");
  // The first start kept 3128. The second found 7890 in place, and had it kept that, the stop
  // would bring back the program's own port.
  EXPECT_EQ(value("org.gnome.system.proxy.http.port"), "3128");
}

TEST_F(GnomeProxyTest, ASettingTheUserChangedSinceIsLeftAlone) {
  LogLines log;
  ASSERT_TRUE(proxy.startProxy(7890, {"localhost"}));
  // The mode is no longer the 'manual' that the start wrote, so the stop takes it as the user's
  // choice, leaves every key as it is and logs one line, yet still succeeds.
  seed("org.gnome.system.proxy.mode", "'auto'");
  ASSERT_TRUE(proxy.stopProxy());
  EXPECT_EQ(value("org.gnome.system.proxy.mode"), "'auto'");
  EXPECT_EQ(value("org.gnome.system.proxy.http.host"), "'127.0.0.1'");
  EXPECT_EQ(log.lines().size(), 1u);

  // only the bypass list edited: still ours, put back
  ASSERT_TRUE(proxy.startProxy(7890, {"localhost"}));
  // Ownership does not hang on this key: the mode is still 'manual', so the stop restores it, here
  // to the 'auto' that the second start found.
  seed("org.gnome.system.proxy.ignore-hosts", "['localhost', 'intranet']");
  ASSERT_TRUE(proxy.stopProxy());
  EXPECT_EQ(value("org.gnome.system.proxy.mode"), "'auto'");
}

TEST_F(GnomeProxyTest, ADesktopThatCannotBeChangedMakesStartFalseAndLeavesNothingOn) {
  LogLines log;
  fs::remove(store / "org.gnome.system.proxy.mode");  // the schema is not installed
  EXPECT_FALSE(proxy.startProxy(7890, {}));
  EXPECT_EQ(proxy.queryConnection()->flags, proxyflags::kDirect);
  EXPECT_EQ(value("org.gnome.system.proxy.http.host"), "''");
  ASSERT_FALSE(log.lines().empty());

  seed("org.gnome.system.proxy.mode", "'none'");
  // Now gets work and each set fails, so the start breaks at writing, not at reading the earlier
  // values.
  std::ofstream(store / "readonly") << "";
  EXPECT_FALSE(proxy.startProxy(7890, {}));
  EXPECT_EQ(proxy.queryConnection()->flags, proxyflags::kDirect);
  // With the marker gone a write could succeed again, so an unchanged call count means that none
  // was tried.
  fs::remove(store / "readonly");
  // nothing was kept from the failed start
  const size_t calls = linesOf(store / "calls").size();
  ASSERT_TRUE(proxy.stopProxy());
  EXPECT_EQ(linesOf(store / "calls").size(), calls);
}

TEST_F(GnomeProxyTest, AStartThatFailsHalfWayPutsBackWhatItHadSet) {
  // The mode is written last, so by the time it fails the hosts, ports and bypass list have been
  // changed and need undoing.
  std::ofstream(store / "fail-org.gnome.system.proxy.mode") << "";
  EXPECT_FALSE(proxy.startProxy(7890, {"localhost"}));
  EXPECT_EQ(value("org.gnome.system.proxy.http.host"), "''");
  EXPECT_EQ(value("org.gnome.system.proxy.socks.port"), "0");
  EXPECT_EQ(value("org.gnome.system.proxy.ignore-hosts"), "['localhost', '127.0.0.0/8', '::1']");
  EXPECT_EQ(proxy.queryConnection()->flags, proxyflags::kDirect);
}

TEST_F(GnomeProxyTest, TheKeptSettingsOutliveTheProcessThatChangedThem) {
  ASSERT_TRUE(proxy.startProxy(7890, {}));
  // a later run (after a crash) finds them in the registry and puts them back
  GnomeDesktopProxy again(reg, tool.string());
  // This object never started anything; what it restores comes from the registry that it shares
  // with the first one.
  ASSERT_TRUE(again.release());
  EXPECT_EQ(value("org.gnome.system.proxy.mode"), "'none'");
}

class KdeProxyTest : public test::TempDirFixture {
 protected:
  fs::path bin = tempPath("kbin");
  fs::path config = tempPath("config");  // XDG_CONFIG_HOME of the fixture
  Registry reg{tempPath("registry")};
  // The whole search path is this one folder, so no tool installed on the machine can be picked up
  // or run.
  ScopedEnv path{"PATH", bin.string()};
  // Both are optional so that SetUp can build them once the scripts are in place.
  std::optional<KdeDesktopProxy> desktop;
  std::optional<SystemProxy> proxy;

  void SetUp() override {
    fs::create_directories(bin);
    // The script gets by with the shell's built-in echo, because no other program can be found on
    // this path.
    writeScript(bin / "dbus-send", "echo \"$*\" >> '" + (bin / "signals").string() + "'\n");
    desktop.emplace(reg);
    // Holds a pointer into the optional above, so desktop must not be emptied or refilled while
    // proxy is in use.
    proxy.emplace(reg, &*desktop);
  }
  // Dereferences the result, so the file has to exist when this is called.
  std::string rc() const { return *readWholeFile(config / "kioslaverc"); }
};

TEST_F(KdeProxyTest, TheKeysAreSetInTheFileAndPutBack) {
  // The user's own proxy is set but switched off, and a second group follows to show that the edit
  // stays within its group.
  const std::string before =
      "[Proxy Settings]\nProxyType=0\nhttpProxy=http://10.0.0.8 3128\n\n"
      "[Cache Settings]\nMaxCacheSize=51200\n";
  ASSERT_TRUE(writeFileAtomically(config / "kioslaverc", before));
  ASSERT_EQ(desktop->file(), config / "kioslaverc");

  ASSERT_TRUE(proxy->startProxy(7890, {"localhost", "*.lan"}));
  // Keys already there are changed in place, and new ones are added at the end of the group,
  // before the blank line.
  EXPECT_EQ(rc(),
            "[Proxy Settings]\nProxyType=1\nhttpProxy=http://127.0.0.1 7890\n"
            "httpsProxy=http://127.0.0.1 7890\nsocksProxy=socks://127.0.0.1 7890\n"
            "NoProxyFor=localhost,*.lan\n\n[Cache Settings]\nMaxCacheSize=51200\n");
  EXPECT_EQ(linesOf(bin / "signals"),
            std::vector<std::string>{"--session --type=signal /KIO/Scheduler "
                                     "org.kde.KIO.Scheduler.reparseSlaveConfiguration string:"});

  ASSERT_TRUE(proxy->stopProxy());
  // The match is exact: httpProxy gets its old value back, and keys that were absent are removed,
  // not left empty.
  EXPECT_EQ(rc(), before);
  // One signal for the start and one for the stop, so running programs reread the settings both
  // times.
  EXPECT_EQ(linesOf(bin / "signals").size(), 2u);
}

TEST_F(KdeProxyTest, WithoutAFileTheGroupIsAddedAndGoesAgain) {
  ASSERT_TRUE(proxy->startProxy(7890, {}));
  EXPECT_NE(rc().find("ProxyType=1\n"), std::string::npos);
  EXPECT_EQ(rc().find("[Proxy Settings]"), 0u);
  ASSERT_TRUE(proxy->stopProxy());
  // The keys had no earlier values and are removed, but the group heading stays behind.
  EXPECT_EQ(rc(), "[Proxy Settings]\n");
}

TEST_F(KdeProxyTest, TheConfigToolIsUsedWhenPresent) {
  const fs::path calls = bin / "calls";
  // The tool appears after SetUp has built desktop, so it has to be looked up when the start runs,
  // not at construction.
  writeScript(bin / "kwriteconfig6", "echo \"$*\" >> '" + calls.string() + "'\n");
  ASSERT_TRUE(proxy->startProxy(7890, {"localhost"}));
  // The script joins its arguments with spaces, so the group name, which contains one, shows no
  // quotes here.
  const std::string prefix =
      "--file " + (config / "kioslaverc").string() + " --group Proxy Settings --key ";
  // ProxyType comes last, so the proxy is switched on only once the addresses and the bypass list
  // are written.
  EXPECT_EQ(linesOf(calls),
            (std::vector<std::string>{prefix + "httpProxy http://127.0.0.1 7890",
                                      prefix + "httpsProxy http://127.0.0.1 7890",
                                      prefix + "socksProxy socks://127.0.0.1 7890",
                                      prefix + "NoProxyFor localhost", prefix + "ProxyType 1"}));
  EXPECT_FALSE(fs::exists(config / "kioslaverc"));  // the tool writes it, not we
}

TEST(NoDesktopProxyTest, ChangesNothingAndSaysSoOnce) {
  test::TempRoot root;
  LogLines log;
  Registry reg{root / "registry"};
  NoDesktopProxy desktop("XFCE");
  SystemProxy proxy(reg, &desktop);
  // Having no desktop backend to change is not a failure: the start and the stop still succeed.
  ASSERT_TRUE(proxy.startProxy(7890, {}));
  ASSERT_TRUE(proxy.stopProxy());
  ASSERT_TRUE(proxy.startProxy(7891, {}));
  const auto lines = log.lines();
  // Two starts and a stop give one line in total, and it names the desktop.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("XFCE"), std::string::npos);
  EXPECT_FALSE(fs::exists(root / "config" / "kioslaverc"));
}

}  // namespace
}  // namespace vusk::platform
