// The read side of the log files: boot logs from TEMP/TMP only, the sink's files newest first,
// its health report in its healthy and failed forms, the core's snapshot over the stand-in
// core, and the banner's platform text.
#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/external_core_handler.h"
#include "core_test_support.h"
#include "foundation/file_log_sink.h"
#include "real_core_rig.h"
#include "screens/tools/diagnostics/log_files.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk::screens::tools {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binary mode keeps "\n" as one byte on Windows too, so the texts and sizes compared below are
// exact. The stream closes on return, so a caller can read the file or set its time straight away.
void writeLogFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Keeps TEMP and TMP as they were before the test.
class BootLogs : public test::TempDirFixture {
 protected:
  void SetUp() override {
    savedTemp = qgetenv("TEMP");
    savedTmp = qgetenv("TMP");
    // qgetenv returns an empty array both for an unset variable and for an empty one, so whether
    // each was set is kept apart from its value. All of this has to be read before the two
    // variables are removed below.
    hadTemp = qEnvironmentVariableIsSet("TEMP");
    hadTmp = qEnvironmentVariableIsSet("TMP");
    // With both gone, a test sees only the folders it names itself and never boot logs that happen
    // to lie in the machine's own temporary folder.
    qunsetenv("TEMP");
    qunsetenv("TMP");
  }
  void TearDown() override {
    if (hadTemp)
      qputenv("TEMP", savedTemp);
    else
      qunsetenv("TEMP");
    if (hadTmp)
      qputenv("TMP", savedTmp);
    else
      qunsetenv("TMP");
  }
  QByteArray savedTemp, savedTmp;
  bool hadTemp = false, hadTmp = false;
};

// Each file but the first misses in one respect only: 42 has the wrong ending, 43 is a folder, 44
// has another prefix and 45 lies one level deeper. A reader that drops one of these checks fails
// on exactly that entry.
TEST_F(BootLogs, OnlyMatchingPlainLogFilesOfTheTempFolderAreRead) {
  const fs::path temp = tempPath("temp");
  writeLogFile(temp / "vusk-boot-diagnostics-41.log", "boot line\n");
  writeLogFile(temp / "vusk-boot-diagnostics-42.txt", "not a log");
  fs::create_directories(temp / "vusk-boot-diagnostics-43.log");  // a folder
  writeLogFile(temp / "other-boot-diagnostics-44.log", "someone else");
  writeLogFile(temp / "sub" / "vusk-boot-diagnostics-45.log", "not descended into");
  qputenv("TEMP", QByteArray::fromStdString(temp.string()));
  EXPECT_EQ(readBootDiagnostics(),
            QStringLiteral("--- vusk-boot-diagnostics-41.log ---\nboot line\n"));

  writeLogFile(temp / "vusk-boot-diagnostics-46.log", "second");
  const QString both = readBootDiagnostics().value_or(QString());
  // The order of the two logs is left open. Splitting at the blank line before a header gives two
  // pieces when there is one join; a missing result becomes an empty string, which gives one piece
  // and fails.
  EXPECT_EQ(both.split(QStringLiteral("\n\n---")).size(), 2) << both.toStdString();
  EXPECT_TRUE(both.contains(QStringLiteral("--- vusk-boot-diagnostics-46.log ---\nsecond")));
}

TEST_F(BootLogs, TmpIsTheFallbackAndNeitherMeansNothingToReadButStillAPath) {
  const fs::path temp = tempPath("tmp");
  writeLogFile(temp / "vusk-boot-diagnostics-7.log", "x");
  // The matching file exists, but neither variable points to its folder, so it must not be found.
  EXPECT_EQ(readBootDiagnostics(), std::nullopt);
  // With neither set, the path falls back to the platform's temporary folder, while the read
  // above found nothing.
  const fs::path path = bootDiagnosticsLogPath();
  EXPECT_EQ(path.parent_path(), vusk::bootLogFolder());
  EXPECT_NE(path.parent_path(), temp);
  EXPECT_EQ(QString::fromStdString(path.filename().string()),
            QStringLiteral("vusk-boot-diagnostics-%1.log").arg(processId()));
  // The name made for writing has to pass the clean-up filter; if the two drifted apart, the
  // filter would no longer recognise the files this process writes.
  EXPECT_TRUE(isBootDiagnosticsLogFile(QString::fromStdString(path.filename().string())));

  qputenv("TMP", QByteArray::fromStdString(temp.string()));
  EXPECT_EQ(readBootDiagnostics(), QStringLiteral("--- vusk-boot-diagnostics-7.log ---\nx"));
  EXPECT_EQ(bootDiagnosticsLogPath().parent_path(), temp);
  // TMP still names the folder with the readable log, so an empty result shows that a TEMP folder
  // that is missing does not make the reader fall back to TMP.
  qputenv("TEMP", QByteArray::fromStdString(tempPath("missing").string()));
  EXPECT_EQ(readBootDiagnostics(), std::nullopt);  // TEMP wins, and it does not exist
}

TEST(BootLogNames, TheCleanUpFilterTakesOnlyThisPrefixAndADecimalId) {
  // The whole name has to match: the id may not be empty or contain a letter, nothing may stand
  // before the prefix, and nothing may follow ".log".
  struct Case {
    const char* name;
    bool match;
  } cases[] = {{"vusk-boot-diagnostics-123.log", true},  {"vusk-boot-diagnostics-.log", false},
               {"vusk-boot-diagnostics-12a.log", false}, {"vusk-boot-diagnostics-1.log.bak", false},
               {"xvusk-boot-diagnostics-1.log", false},  {"vusk-boot-diagnostics-1.txt", false}};
  for (const auto& c : cases)
    EXPECT_EQ(isBootDiagnosticsLogFile(QString::fromLatin1(c.name)), c.match) << c.name;
  EXPECT_EQ(bootLogPrefix(), QStringLiteral("vusk"));
}

TEST(LogBanner, PlatformTextCleansBothPartsAndLeavesAnEmptyDescriptionOut) {
  // The outer spaces go, the tab becomes a plain space and "|" becomes "/", in the description and
  // in the run part alike.
  EXPECT_EQ(logBannerPlatformText(QStringLiteral("  Windows 10\tPro | x  "),
                                  QStringLiteral("windows_x64")),
            QStringLiteral("Windows 10 Pro / x run=windows_x64"));
  // A description of white space only is empty once cleaned. It is left out together with the
  // space that would follow it, so the text begins with "run=".
  EXPECT_EQ(logBannerPlatformText(QStringLiteral(" \n "), QStringLiteral(" linux | x64 ")),
            QStringLiteral("run=linux / x64"));
  EXPECT_GT(processId(), 0);
}

// Fixed version and system texts keep the sink independent of the machine. Only the support folder
// is passed in, because it decides whether the initialisation succeeds or throws.
FileLogSinkEnvironment sinkEnv(std::function<fs::path()> support) {
  FileLogSinkEnvironment env;
  env.supportDir = std::move(support);
  env.versionText = [] { return std::optional<QString>(QStringLiteral("1.0.0+1")); };
  env.productName = [] { return std::optional<QString>(); };
  env.osVersionText = [] { return QStringLiteral("Windows 10 Pro Build 19045"); };
  env.console = [](const QString&) {};
  return env;
}

class LogStatus : public test::TempDirFixture {
 protected:
  VirtualClock clock;
};

TEST_F(LogStatus, FilesOfThePrefixNewestFirstAndTheReportCountsThem) {
  FileLogSink sink(clock, sinkEnv([this] { return tempPath("support"); }));
  test::awaitTask(sink.initFileLogSink(), 2s);
  // The clock is not moved in this test, and the report below has to count this line among those
  // not yet written to disk.
  sink.appLogWrite(QStringLiteral("queued"));
  // The folder is an optional that is filled by a successful initialisation, so it may be
  // dereferenced only after the wait above.
  const fs::path folder = *sink.logFolder();
  writeLogFile(folder / "vusk.log", "12345");
  writeLogFile(folder / "vusk.1.log", "123");
  writeLogFile(folder / "notes.txt", "unrelated");
  const auto now = fs::file_time_type::clock::now();
  // The times are set by hand because files written in quick succession can get equal ones. With
  // vusk.1.log an hour older, the order is certain.
  fs::last_write_time(folder / "vusk.1.log", now - 1h);
  fs::last_write_time(folder / "vusk.log", now);

  const QStringList files = listLogFiles(sink);
  ASSERT_EQ(files.size(), 2);
  EXPECT_TRUE(files[0].endsWith(QStringLiteral("/vusk.log")));
  EXPECT_TRUE(files[1].endsWith(QStringLiteral("/vusk.1.log")));

  // The report is compared in full, padding included. The sizes are the 5 and 3 bytes written
  // above, the files come in the order of listLogFiles, and a healthy sink has no initError line.
  const QString expected =
      QStringLiteral("initialized: true\n") + QStringLiteral("logsDir:     ") +
      QString::fromStdString(folder.string()) + u'\n' + QStringLiteral("flag:        vusk\n") +
      QStringLiteral("bufferedLines(未刷盘): 2\n") +
      QStringLiteral("diskLogFiles: 2\n  - vusk.log  5B\n  - vusk.1.log  3B\n");
  EXPECT_EQ(describeLogStatus(sink), expected);

  // A folder that has disappeared since the initialisation gives an empty list, not an exception.
  fs::remove_all(folder);
  EXPECT_TRUE(listLogFiles(sink).isEmpty());
}

TEST_F(LogStatus, AFailedInitialisationReportsItsErrorAndNoFiles) {
  // The exception from the support folder must not leave the initialisation: the sink keeps its
  // message, which the report shows as initError, and stays usable for both calls below.
  FileLogSink sink(clock, sinkEnv([]() -> fs::path { throw std::runtime_error("no folder"); }));
  test::awaitTask(sink.initFileLogSink(), 2s);
  EXPECT_TRUE(listLogFiles(sink).isEmpty());
  EXPECT_EQ(describeLogStatus(sink),
            QStringLiteral("initialized: false\n"
                           "logsDir:     (null — init 未成功?)\n"
                           "flag:        vusk\n"
                           "bufferedLines(未刷盘): 0\n"
                           "initError:   no folder\n"
                           "diskLogFiles: 0\n"
                           "⚠️ 盘上无日志文件。若 initialized=false 见 initError;若 "
                           "initialized=true 仍空,可能是本次会话刚起未写、或写盘权限丢。\n"));
}

// The core's snapshot over the stand-in core.
class CoreDiag : public test::RealCoreRig {
 protected:
  void SetUp() override {
    useStandInBuilder();
    startRig();
    // The profile is only selected here. The test applies it itself, so its first fetch meets a
    // handler without a running core.
    useProfile("1700000000001");
  }
  void TearDown() override { stopRig(); }
};

TEST_F(CoreDiag, NoneWithoutARunningCoreTheTextWithOneAndNoneForAnEmptyBody) {
  EXPECT_EQ(test::awaitTask(fetchCoreDiag(*handler), 5s), std::nullopt);

  test::awaitTask(controller->applyProfileNow(), 40s);
  ASSERT_TRUE(handler->runState().coreRunning) << toasts.firstText();
  const auto text = test::awaitTask(fetchCoreDiag(*handler), 10s);
  ASSERT_TRUE(text);
  // The port belongs to this rig, which ties the text to the configuration the core was started
  // with.
  EXPECT_TRUE(text->contains(QStringLiteral("mixed-port: %1").arg(mixedPort)))
      << text->toStdString();

  // The fault reaches the core through a file in its home folder, so the effect is polled for
  // instead of expected at once. An empty body has to become "no value", not an empty string.
  test::writeFaults(home.toStdString(), Json{{"diagEmpty", true}});
  ASSERT_TRUE(test::waitFor(
      [&] { return !test::awaitTask(fetchCoreDiag(*handler), 10s).has_value(); }, 5000));
}

}  // namespace
}  // namespace vusk::screens::tools
