/*
 * Checks the boot log through its files: tests write with bootLog() and bootLogError(), then read
 * the log and the crash marker back from disk. The fixture points TEMP into the test root and
 * plays one or more process starts, each with its own process id, on one virtual clock. The log's
 * state and the environment belong to the whole process, so a test that changes the folder sets
 * the variables first, calls startProcess() next and logs last. The last test needs no fixture, as
 * it only checks the rules for file names.
 */
#include "shell/boot/boot_log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>

#include "foundation/clock.h"
#include "foundation/uncaught_errors.h"
#include "platform/folders.h"
#include "support/temp_root.h"

namespace vusk::shell {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as empty text, so checks that look for text
// fail on it without stopping the run.
QString readText(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Replaces what the file held; the stream closes at the end of the statement, so a file time set
// afterwards stays.
void writeFile(const fs::path& path, const std::string& text = "old\n") {
  std::ofstream(path) << text;
}

// Sets or clears an environment variable while it lives.
class EnvSetting {
 public:
  // The old state is saved before the change. The name is kept as a pointer only, so it must
  // outlive the object; the tests pass string literals.
  EnvSetting(const char* name, const std::optional<fs::path>& value) : name_(name) {
    // Kept apart from the value, because a variable that is set but empty and one that is not set
    // read the same.
    had_ = qEnvironmentVariableIsSet(name);
    old_ = qgetenv(name);
    if (value)
      qputenv(name, QByteArray::fromStdString(value->string()));
    else
      qunsetenv(name);
  }
  // Puts back the value found at construction, so nested settings of one variable must end in
  // reverse order, as scopes do.
  ~EnvSetting() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  QByteArray old_;
};

// Each startProcess() is a process of its own as far as the boot log goes: fresh state, its own
// process id, the boot files in TEMP inside the test root.
class BootLogTest : public test::TempDirFixture {
 protected:
  // The variables are set before startProcess(), so the log of process 4242 lands in the test's
  // folder.
  void SetUp() override {
    temp = tempPath("temp");
    fs::create_directories(temp);
    tempVar.emplace("TEMP", temp);
    // TMP is removed so that only TEMP can lead the log to its folder.
    tmpVar.emplace("TMP", std::nullopt);
    startProcess(4242);
  }
  // Both states outlive a test: without the resets, the log settings would still point to this
  // fixture's clock and queued errors would show up in the next test.
  void TearDown() override {
    detail::resetBootLogForTest();
    vusk::detail::resetUncaughtErrorsForTest();
  }
  // Drops only what the log holds in memory. Files of earlier starts stay on disk, which the
  // marker and folder tests build on. The process id is remembered so that logPath() names the
  // current start's file.
  void startProcess(qint64 pid) {
    detail::resetBootLogForTest();
    BootLogSettings settings;
    settings.processId = pid;
    settings.clock = &clock;
    configureBootLog(settings);
    currentPid = pid;
  }
  // The name is written out by hand, so a change in the naming function shows up as a failure.
  fs::path logPath(const fs::path& folder) const {
    return folder / ("vusk-boot-diagnostics-" + std::to_string(currentPid) + ".log");
  }
  fs::path logPath() const { return logPath(temp); }
  // Keeps only lines that open with a bracket, which leaves out the header and the stack lines.
  QStringList eventLines() const {
    QStringList lines;
    for (const QString& line : readText(logPath()).split(u'\n'))
      if (line.startsWith(u'[')) lines << line;
    return lines;
  }
  // Unlike the log, the marker has no process id in its name, so a later process can find it.
  fs::path marker() const { return temp / "vusk-vusk-boot-crashed.marker"; }

  VirtualClock clock;
  fs::path temp;
  qint64 currentPid = 0;
  // Optional because the values are known only in SetUp(). They restore the environment when the
  // fixture is destroyed.
  std::optional<EnvSetting> tempVar;
  std::optional<EnvSetting> tmpVar;
};

TEST_F(BootLogTest, LinesCarryTheElapsedMillisecondsRightAlignedAndNeverCut) {
  bootLog(QStringLiteral("main:entry"), QStringLiteral("args=2"));
  clock.advance(Millis(1234));
  bootLog(QStringLiteral("main:after-webview-titlebar-check"));
  // The clock now stands at 1234 + 1'000'000 = 1001234 ms, one digit more than the column holds.
  clock.advance(Millis(1'000'000));
  bootLog(QStringLiteral("main:after-runApp"));
  const QStringList lines = eventLines();
  ASSERT_EQ(lines.size(), 3);
  // The number is padded to six places: five spaces and 0 here, two spaces and 1234 on the next
  // line. The seven digits of the last line widen the column and lose nothing.
  EXPECT_EQ(lines[0], QStringLiteral("[     0ms] main:entry :: args=2"));
  EXPECT_EQ(lines[1], QStringLiteral("[  1234ms] main:after-webview-titlebar-check"));
  EXPECT_EQ(lines[2], QStringLiteral("[1001234ms] main:after-runApp"));
}

TEST_F(BootLogTest, HeaderOpensTheFileOnceAfterAnEmptyLine) {
  bootLog(QStringLiteral("main:entry"), QStringLiteral("args=0"));
  bootLog(QStringLiteral("main:after-webview-titlebar-check"));
  const QString text = readText(logPath());
  EXPECT_TRUE(text.startsWith(QStringLiteral("\n===== boot "))) << text.toStdString();
  EXPECT_EQ(text.count(QStringLiteral("===== boot ")), 1);
  // Part 0 is the empty line in front, so the header is part 1. Should it be missing, value()
  // gives an empty string and the checks fail in the normal way.
  const QString header = text.split(u'\n').value(1);
  EXPECT_TRUE(header.contains(QStringLiteral(" (pid=4242) os="))) << header.toStdString();
  EXPECT_TRUE(header.contains(QStringLiteral(" exe=")));
  EXPECT_TRUE(header.endsWith(QStringLiteral(" =====")));
  EXPECT_EQ(bootLogFilePath(), logPath());
  // Only the owner may read or write the file; any bit for the group or others fails this.
  EXPECT_EQ(fs::status(logPath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(BootLogTest, DetailIsRedactedButTheEventTextIsNot) {
  // An address stands on both sides of the separator, so one line shows that the event keeps its
  // text and the detail does not.
  bootLog(QStringLiteral("probe:10.20.30.40"), QStringLiteral("peer 192.168.7.21 answered"));
  const QStringList lines = eventLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("] probe:10.20.30.40 :: ")))
      << lines[0].toStdString();
  EXPECT_FALSE(lines[0].contains(QStringLiteral("192.168.7.21")));
  EXPECT_TRUE(lines[0].contains(QStringLiteral("[ip]")));
}

TEST_F(BootLogTest, PruningKeepsTheThreeNewestOfThePrefixAndNothingElseIsTouched) {
  const auto now = fs::file_time_type::clock::now();
  // File 101 gets a time 9 hours back and file 105 one 5 hours back, so age and number run in
  // step.
  for (int i = 1; i <= 5; ++i) {
    const fs::path old = temp / ("vusk-boot-diagnostics-" + std::to_string(100 + i) + ".log");
    writeFile(old);
    // 101 is the oldest, 105 the newest.
    fs::last_write_time(old, now - std::chrono::hours(10 - i));
  }
  // Each name misses the pattern in one way: another prefix, a letter after the digits, no digits,
  // something after the extension, something before the prefix.
  const std::vector<fs::path> untouched = {
      temp / "other-boot-diagnostics-7.log", temp / "vusk-boot-diagnostics-7a.log",
      temp / "vusk-boot-diagnostics-.log", temp / "vusk-boot-diagnostics-8.log.txt",
      temp / "xvusk-boot-diagnostics-9.log"};
  for (const auto& p : untouched) {
    writeFile(p);
    // Older than every real log, so if one of them were counted it would be among the first to go.
    fs::last_write_time(p, now - std::chrono::hours(20));
  }
  // The name fits the pattern, but it is a folder and has to be left alone.
  fs::create_directory(temp / "vusk-boot-diagnostics-6.log");

  // The first line creates this process's log, which counts as one of the three: it stays with 105
  // and 104, and 101 to 103 go.
  bootLog(QStringLiteral("main:entry"), QStringLiteral("args=2"));

  EXPECT_TRUE(fs::exists(logPath()));
  EXPECT_TRUE(fs::exists(temp / "vusk-boot-diagnostics-105.log"));
  EXPECT_TRUE(fs::exists(temp / "vusk-boot-diagnostics-104.log"));
  for (int i : {101, 102, 103})
    EXPECT_FALSE(fs::exists(temp / ("vusk-boot-diagnostics-" + std::to_string(i) + ".log"))) << i;
  for (const auto& p : untouched) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::is_directory(temp / "vusk-boot-diagnostics-6.log"));
}

TEST_F(BootLogTest, ErrorDuringTheBootPhaseWritesStackAndCrashMarker) {
  bootLog(QStringLiteral("main:entry"), QStringLiteral("args=2"));
  bootLogError(QStringLiteral("shared-prefs-corrupt"),
               std::make_exception_ptr(std::runtime_error("bad file at 10.0.0.9")),
               QStringLiteral("#0 loadPrefs\n#1 runStartup"));
  const QString text = readText(logPath());
  // The stack follows the error line as it was given, with a line break added at its end. The
  // address in the exception's text is masked like any other detail.
  EXPECT_TRUE(text.contains(QStringLiteral(
      "ms] ERROR/shared-prefs-corrupt :: bad file at [ip]\n#0 loadPrefs\n#1 runStartup\n")))
      << text.toStdString();
  ASSERT_TRUE(fs::exists(marker()));
  EXPECT_FALSE(readText(marker()).isEmpty());
  EXPECT_EQ(fs::status(marker()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // An error does not end the boot phase; that takes a call to endBootPhase().
  EXPECT_FALSE(bootPhaseEnded());
}

TEST_F(BootLogTest, ErrorAfterTheBootPhaseIsARuntimeErrorWithoutMarker) {
  bootLog(QStringLiteral("main:entry"), QStringLiteral("args=2"));
  // Writes a line of its own, which is why three lines are expected below.
  endBootPhase();
  bootLogError(QStringLiteral("global-state-init"), QStringLiteral("state failed"),
               QStringLiteral("#0 initGlobalState"));
  const QStringList lines = eventLines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[1].endsWith(
      QStringLiteral("] main:boot-phase-ended :: subsequent ERROR/* → RUNTIME-ERROR/*")));
  EXPECT_TRUE(
      lines[2].endsWith(QStringLiteral("] RUNTIME-ERROR/global-state-init :: state failed")));
  // The closing bracket belongs to the pattern: a bare ERROR/ would also match inside
  // RUNTIME-ERROR/ and in the line that ends the phase.
  EXPECT_FALSE(readText(logPath()).contains(QStringLiteral("] ERROR/")));
  EXPECT_TRUE(readText(logPath()).contains(QStringLiteral("\n#0 initGlobalState\n")));
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(BootLogTest, TheNextStartFindsTheMarkerOnceAndRemovesIt) {
  bootLog(QStringLiteral("main:entry"), QStringLiteral("args=2"));
  bootLogError(QStringLiteral("zone-guarded"), QStringLiteral("boom"));
  ASSERT_TRUE(fs::exists(marker()));

  // A new process id in the same folder, so the marker found below can only come from the earlier
  // start.
  startProcess(4243);
  bootLog(QStringLiteral("main:entry"), QStringLiteral("args=2"));
  EXPECT_TRUE(consumeCrashMarker());
  EXPECT_FALSE(fs::exists(marker()));
  // The first call removed the marker, so one crash is told to one start only.
  EXPECT_FALSE(consumeCrashMarker());
  // The earlier process's log stays beside the new one.
  EXPECT_TRUE(fs::exists(temp / "vusk-boot-diagnostics-4242.log"));
}

TEST_F(BootLogTest, FolderIsTempElseTmpElseThePlatformTemporaryFolder) {
  const fs::path tmp = tempPath("tmp-only");
  fs::create_directories(tmp);
  {
    // These settings cover the fixture's own until the block ends, and they must come before
    // startProcess().
    EnvSetting noTemp("TEMP", std::nullopt);
    EnvSetting onlyTmp("TMP", tmp);
    startProcess(7);
    bootLog(QStringLiteral("main:entry"), QStringLiteral("args=0"));
    bootLogError(QStringLiteral("zone-guarded"), QStringLiteral("boom"));
    EXPECT_TRUE(fs::exists(logPath(tmp)));
    EXPECT_TRUE(fs::exists(tmp / "vusk-vusk-boot-crashed.marker"));
  }
  {
    EnvSetting noTemp("TEMP", std::nullopt);
    EnvSetting noTmp("TMP", std::nullopt);
    startProcess(8);
    bootLog(QStringLiteral("main:entry"), QStringLiteral("args=0"));
    // With neither variable set, the log goes to the folder that the platform layer names.
    EXPECT_TRUE(fs::exists(logPath(platform::temporaryDir())));
  }
  EXPECT_FALSE(fs::exists(logPath(temp)));
}

TEST_F(BootLogTest, UnusableFolderLeavesOnlyTheConsole) {
  EnvSetting missing("TEMP", tempPath("no/such/folder"));
  startProcess(9);
  bootLog(QStringLiteral("main:entry"), QStringLiteral("args=1"));
  bootLogError(QStringLiteral("zone-guarded"), QStringLiteral("boom"), QStringLiteral("#0"));
  // No path is given while the folder is missing, and the folder is not created for the log's
  // sake.
  EXPECT_FALSE(bootLogFilePath().has_value());
  EXPECT_FALSE(fs::exists(tempPath("no/such/folder")));
}

TEST_F(BootLogTest, FrameworkErrorsAreLoggedAndReportedUnlessSilent) {
  // The two errors also carry their text in two ways: this one as plain text, the next as an
  // exception whose message is used.
  FrameworkErrorDetails silent;
  silent.errorText = QStringLiteral("layout overflow");
  silent.silent = true;
  onFrameworkError(silent);
  FrameworkErrorDetails loud;
  loud.error = std::make_exception_ptr(std::logic_error("null binding"));
  loud.stack = QStringLiteral("#0 bind");
  onFrameworkError(loud);

  const QStringList lines = eventLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] ERROR/framework-error :: layout overflow")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] ERROR/framework-error :: null binding")));
  // Crash reporting has not started: only the loud one waits for it.
  ASSERT_EQ(pendingErrorQueue().size(), 1);
  EXPECT_EQ(pendingErrorQueue().front().stack, QStringLiteral("#0 bind"));
}

TEST(BootLogNames, FileNamesAndTheirPattern) {
  EXPECT_EQ(bootLogPrefixFor(QString()), QStringLiteral("vusk"));
  // The space and the dot both become underscores.
  EXPECT_EQ(bootLogPrefixFor(QStringLiteral("Tolvi Client.exe")),
            QStringLiteral("Tolvi_Client_exe"));
  EXPECT_EQ(bootDiagnosticsLogFileName(QStringLiteral("vusk"), 31),
            QStringLiteral("vusk-boot-diagnostics-31.log"));
  EXPECT_EQ(crashMarkerFileName(QStringLiteral("vusk")),
            QStringLiteral("vusk-vusk-boot-crashed.marker"));
  // The number must be digits up to the extension, and the prefix is taken literally: the dot in
  // a.b stands for a dot, so axb does not match.
  struct Case {
    const char* name;
    const char* prefix;
    bool matches;
  } cases[] = {{"vusk-boot-diagnostics-1.log", "vusk", true},
               {"vusk-boot-diagnostics-123456.log", "vusk", true},
               {"vusk-boot-diagnostics-12a.log", "vusk", false},
               {"vusk-boot-diagnostics-.log", "vusk", false},
               {"vusk-boot-diagnostics-1.log.bak", "vusk", false},
               {"a.b-boot-diagnostics-1.log", "a.b", true},
               {"axb-boot-diagnostics-1.log", "a.b", false},
               {"other-boot-diagnostics-1.log", "vusk", false}};
  for (const auto& c : cases)
    EXPECT_EQ(isBootDiagnosticsLogFile(QString::fromLatin1(c.name), QString::fromLatin1(c.prefix)),
              c.matches)
        << c.name;
  EXPECT_TRUE(bindingReadyMarker().startsWith(QStringLiteral("main:")));
}

}  // namespace
}  // namespace vusk::shell
