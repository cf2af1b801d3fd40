/*
 * Follows log calls from the logger to their three outputs: the console, the log file and the
 * in-app list. The fixture replaces the process-wide clock, console writer and file sink, so tests
 * can compare whole lines with fixed times. Lines for the file first wait in the sink's queue,
 * which is why the helpers flush before they read. Further groups check that correlation ids stay
 * with their own run when coroutines interleave, that secrets are masked, and that the sink
 * batches, rotates and recovers from a failed start.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "foundation/clock.h"
#include "foundation/correlation.h"
#include "foundation/file_log_sink.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "qstring_printer.h"
#include "support/await.h"
#include "support/temp_root.h"

using namespace std::chrono_literals;

namespace vusk {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty list, the same as an empty file.
QStringList readLines(const fs::path& p) {
  QFile f(QString::fromStdString(p.string()));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
  // Each line ends in a newline, so splitting leaves one empty piece at the end. Only that one is
  // removed; blank lines inside the file still count.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Fixed answers for everything the sink asks of the system, so the banner text is predictable. Its
// own console output is discarded; a test that needs it replaces the callback.
FileLogSinkEnvironment testEnv(const fs::path& support, QString flag = QStringLiteral("vusk")) {
  FileLogSinkEnvironment env;
  env.clientFlag = std::move(flag);
  env.supportDir = [support] { return support; };
  env.versionText = [] { return std::optional<QString>(QStringLiteral("1.2.3+45")); };
  // The double space and the | are deliberate: the banner uses | between its parts, so this must
  // come out as "Windows 10 Pro / x".
  env.productName = [] { return std::optional<QString>(QStringLiteral("Windows 10  Pro | x")); };
  env.osVersionText = [] { return QStringLiteral("Windows 10 Pro Build 22631"); };
  env.console = [](const QString&) {};
  return env;
}

// Wires the process-wide logging to a virtual clock, a captured console, a captured in-app list
// and a sink in the test's folder.
class LoggingFixture : public test::TempDirFixture {
 protected:
  // Logging state is process-wide and outlives a test, so each test starts by replacing the sink
  // and clearing the redaction names that an earlier one may have left.
  void SetUp() override {
    setLoggingClock(&clock);
    setConsoleWriter([this](const QString& l) { console << l; });
    resetFileLogSinkForTest();
    setFileLogSinkEnvironment(testEnv(tempPath("support")), &clock);
    detail::resetRedactionNamesForTest();
  }
  // The consumer and the console writer capture this fixture, and the clock is one of its members.
  // All of them must be detached before the fixture is destroyed, or a later log call would reach
  // freed memory.
  void TearDown() override {
    setLogEntryConsumer(nullptr);
    setProcessLogger(nullptr);
    resetFileLogSinkForTest();
    setConsoleWriter(nullptr);
    setLoggingClock(nullptr);
  }
  // Kept out of SetUp because one test logs before the list is attached and expects nothing in it.
  void attachList() {
    setLogEntryConsumer([this](const AppLogEntry& e) { list.push_back(e); });
  }
  // Flushes first, since lines still waiting in a batch are not in the file yet. Before the sink
  // is initialised there is no current file and the result is empty.
  QStringList fileLines() {
    fileLogSinkInstance().flushLogFileNow();
    auto f = fileLogSinkInstance().currentFile();
    return f ? readLines(*f) : QStringList{};
  }
  // File lines without the banner.
  QStringList bodyLines() {
    auto lines = fileLines();
    if (!lines.isEmpty()) lines.removeFirst();
    return lines;
  }
  void initSink() { test::awaitTask(fileLogSinkInstance().initFileLogSink(), 2s); }

  // Moves only when a test advances it, so a line logged without an advance carries exactly
  // 05:06:07.089.
  VirtualClock clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89))};
  QStringList console;
  std::vector<AppLogEntry> list;
};

// ---- level routing ----

struct Route {
  const char* name;
  LogLevel coreLevel;
  bool capture;
  LogLevel call;
  bool toConsole, toFile, toList;
};
// GoogleTest finds this by argument-dependent lookup and prints the route's name in failures
// instead of its raw bytes.
void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }

class LevelRouting : public LoggingFixture, public ::testing::WithParamInterface<Route> {};

TEST_P(LevelRouting, ReachesTheRightOutputs) {
  const Route r = GetParam();
  installAppLogger(r.coreLevel, r.capture);
  attachList();
  initSink();
  switch (r.call) {
    case LogLevel::debug:
      logDebug("the line");
      break;
    case LogLevel::info:
      logInfo("the line");
      break;
    case LogLevel::warning:
      logWarn("the line", LoggedError("boom"));
      break;
    case LogLevel::error:
      logError("the line", LoggedError("boom"), QString("trace"));
      break;
    // The other levels have no call in this switch, so a route that uses one fails instead of
    // passing without logging.
    default:
      FAIL();
  }
  // Only presence is compared here, because a call with an error and a trace prints several
  // console lines but a single file line.
  EXPECT_EQ(!console.isEmpty(), r.toConsole);
  EXPECT_EQ(bodyLines().size(), r.toFile ? 1 : 0);
  EXPECT_EQ(list.size(), r.toList ? 1u : 0u);
}

// Two rules explain every row. The file takes everything except debug, and takes debug too when
// capture is on, whatever the minimum level. The list takes what the console takes, but only with
// capture on. So infomin_cap_debug reaches the file alone, and silent still lets errors through.
INSTANTIATE_TEST_SUITE_P(
    Logging, LevelRouting,
    ::testing::Values(
        Route{"warnmin_nocap_info", LogLevel::warning, false, LogLevel::info, false, true, false},
        Route{"warnmin_nocap_debug", LogLevel::warning, false, LogLevel::debug, false, false,
              false},
        Route{"warnmin_nocap_warn", LogLevel::warning, false, LogLevel::warning, true, true, false},
        Route{"warnmin_cap_warn", LogLevel::warning, true, LogLevel::warning, true, true, true},
        Route{"infomin_cap_debug", LogLevel::info, true, LogLevel::debug, false, true, false},
        Route{"infomin_cap_info", LogLevel::info, true, LogLevel::info, true, true, true},
        Route{"debugmin_cap_debug", LogLevel::debug, true, LogLevel::debug, true, true, true},
        Route{"debugmin_nocap_debug", LogLevel::debug, false, LogLevel::debug, true, false, false},
        Route{"silent_is_error_only_info", LogLevel::silent, true, LogLevel::info, false, true,
              false},
        Route{"silent_error", LogLevel::silent, true, LogLevel::error, true, true, true},
        Route{"app_is_info", LogLevel::app, false, LogLevel::info, true, true, false},
        Route{"errormin_nocap_error", LogLevel::error, false, LogLevel::error, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// No logger is installed here, so this covers the state before installAppLogger runs: the info
// line reaches the console, but the file holds only its banner.
TEST_F(LoggingFixture, InitialConsoleLoggerPrintsOnlyFromInfoAndWritesNoFile) {
  initSink();
  logDebug("d");
  logInfo("i");
  EXPECT_EQ(console.size(), 1);
  EXPECT_TRUE(bodyLines().isEmpty());
}

TEST_F(LoggingFixture, FileAndConsoleLineFormats) {
  installAppLogger(LogLevel::debug, true);
  attachList();
  initSink();
  // The tag is the file name without folder or extension.
  TaggedLogger log = TaggedLogger::forFile("/src/app/subscription/subscription_downloader.cpp");
  log.logTaggedInfo("[PaymentWaiting] started");
  log.logTaggedWarn("slow", LoggedError("late"));
  log.logTaggedError("failed", LoggedError("bad"), QString("frame 1"));
  log.logTaggedDebug("detail");
  appLog("plain");
  // Level names are padded to seven characters, so the text after them starts in the same column.
  const QRegularExpression fileLine(QStringLiteral(
      R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3} \[(INFO   |WARNING|ERROR  |DEBUG  |APP    )\] \[Tolvi\] .*$)"));
  const auto lines = bodyLines();
  ASSERT_EQ(lines.size(), 5);
  for (const auto& l : lines) EXPECT_TRUE(fileLine.match(l).hasMatch()) << l.toStdString();
  EXPECT_EQ(lines[0],
            "2026-03-04T05:06:07.089 [INFO   ] [Tolvi] [subscription_downloader] [PaymentWaiting] "
            "started");
  // The file joins the error to the message on one line, while the console prints it separately.
  // That is why the console indexes below run ahead: the warning takes entries 1 and 2, the error
  // 3 to 5. The stack trace appears only on the console.
  EXPECT_EQ(lines[1],
            "2026-03-04T05:06:07.089 [WARNING] [Tolvi] [subscription_downloader] slow — late");
  EXPECT_EQ(lines[2],
            "2026-03-04T05:06:07.089 [ERROR  ] [Tolvi] [subscription_downloader] failed — bad");
  EXPECT_EQ(lines[4], "2026-03-04T05:06:07.089 [APP    ] [Tolvi] plain");
  EXPECT_EQ(console[0],
            "[Tolvi][05:06:07][INFO] [subscription_downloader] [PaymentWaiting] started");
  EXPECT_EQ(console[1], "[Tolvi][05:06:07][WARN] [subscription_downloader] slow");
  EXPECT_EQ(console[2], "[Tolvi][05:06:07][WARN] Error: late");
  EXPECT_EQ(console[4], "[Tolvi][05:06:07][ERROR] Error: bad");
  EXPECT_EQ(console[5], "[Tolvi][05:06:07][ERROR] StackTrace:\nframe 1");
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].dateTime, "2026-03-04 05:06:07.089");
  // QJsonObject keeps its keys sorted, with capitals before small letters, so this exact text does
  // not depend on insertion order.
  EXPECT_EQ(
      QJsonDocument(logEntryToJson(list[0])).toJson(QJsonDocument::Compact),
      R"({"LogLevel":"info","Payload":"[Tolvi] [subscription_downloader] [PaymentWaiting] started","dateTime":"2026-03-04 05:06:07.089"})");
}

TEST(CompactErrorText, FoldsCutsAndAddsErrno) {
  EXPECT_EQ(compactErrorText("m", std::nullopt), "m");
  // Lines are split at \n or \r\n, trimmed and joined with a bar. A lone \r is not a line break
  // and stays in the text.
  EXPECT_EQ(compactErrorText("m", LoggedError("a\n  b \r\n c\rd")), "m — a | b | c\rd");
  const QString exact(400, u'x');
  EXPECT_EQ(compactErrorText("m", LoggedError(exact)), "m — " + exact);
  // The limit counts the error text alone: 400 characters pass whole, and the 401st is replaced by
  // an ellipsis.
  EXPECT_EQ(compactErrorText("m", LoggedError(exact + "y")), "m — " + exact + QChar(0x2026));
  EXPECT_EQ(compactErrorText("m", LoggedError("refused", 10061)), "m — refused (errno=10061)");
}

TEST_F(LoggingFixture, CorrelationIdsFollowInterleavedRuns) {
  installAppLogger(LogLevel::info, false);
  initSink();
  auto run = [this](QString id) {
    return runInCorrelationZone<void>(id, [this, id]() -> QCoro::Task<void> {
      appLog("start " + id);
      co_await clock.sleep(10ms);
      logInfo("middle " + id);
      co_await clock.sleep(10ms);
      appLog("end " + id);
    });
  };
  auto a = run("connect-1-aa");
  // Starting the second run 5 ms after the first makes their wake-ups alternate, at 10, 15, 20 and
  // 25 ms. An id that leaked from one run would show up on the other's line.
  clock.advance(5ms);
  auto b = run("disconnect-2-bb");
  appLog("outside");
  test::awaitTask(std::move(a), clock, 1s, 1ms);
  test::awaitTask(std::move(b), clock, 1s, 1ms);
  appLog("after");
  int seen = 0;
  for (const QString& l : bodyLines()) {
    // The message itself carries the id, so a line is assigned to its run by its text and the
    // suffix is then checked against it.
    if (l.contains("connect-1-aa")) {
      EXPECT_TRUE(l.endsWith(" [cid=connect-1-aa]")) << l.toStdString();
      ++seen;
    } else if (l.contains("disconnect-2-bb")) {
      EXPECT_TRUE(l.endsWith(" [cid=disconnect-2-bb]")) << l.toStdString();
      ++seen;
    } else {
      EXPECT_FALSE(l.contains("[cid=")) << l.toStdString();
    }
  }
  // Three lines from each run; without this count the loop would also pass on an empty file.
  EXPECT_EQ(seen, 6);
  EXPECT_FALSE(currentCorrelationId().has_value());
}

// Resumed from a Qt timer event, not through the injected clock.
struct QtTimerAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    // A real one-millisecond timer, so the Qt event loop must turn before the coroutine goes on.
    // Advancing the virtual clock does not resume it.
    QTimer::singleShot(1, [h] { h.resume(); });
  }
  void await_resume() const noexcept {}
};

// A plain QCoro task that does nothing about the correlation id, which is what keepCorrelationId
// has to make up for.
QCoro::Task<void> waitForQtTimer() { co_await QtTimerAwaiter{}; }

// A run resumed by a Qt signal (not the injected clock) gets its id back through
// keepCorrelationId; work in between sees none.
TEST_F(LoggingFixture, CorrelationIdSurvivesResumesFromQtSignals) {
  initSink();
  std::optional<QString> seenAfter;
  std::optional<QString> seenBetween;
  auto task = runInCorrelationZone<void>("connect-9-zz", [&]() -> QCoro::Task<void> {
    co_await keepCorrelationId(waitForQtTimer());
    seenAfter = currentCorrelationId();
    appLog("resumed");
  });
  // Read while the run is suspended on its timer: the id must not stay set for the code that
  // started the run.
  seenBetween = currentCorrelationId();
  test::awaitTask(std::move(task), 5s);
  EXPECT_EQ(seenBetween, std::nullopt);
  EXPECT_EQ(seenAfter, QString("connect-9-zz"));
  // value(0) gives an empty string when there is no line, so a missing line fails the check
  // instead of indexing past the end.
  EXPECT_TRUE(bodyLines().value(0).endsWith("[Tolvi] resumed [cid=connect-9-zz]"));
  EXPECT_EQ(currentCorrelationId(), std::nullopt);
}

// The name is taken by value, so it lives in the coroutine frame across both waits. The id is not
// passed in; the line logged here must still carry the one of the calling run.
CorrelatedTask<int> childStep(QString name) {
  co_await QtTimerAwaiter{};
  appLog("child " + name);
  co_await QtTimerAwaiter{};
  co_return 7;
}

// Functions written as CorrelatedTask keep the id across every resume, nested or not, while
// two runs interleave on Qt timer events.
TEST_F(LoggingFixture, CorrelatedTasksKeepTheirRunsIdAcrossForeignResumes) {
  initSink();
  auto run = [](QString id) {
    return runInCorrelationZone<int>(id, [id]() -> CorrelatedTask<int> {
      co_await QtTimerAwaiter{};
      appLog("step " + id);
      const int n = co_await childStep(id);
      appLog("done " + id);
      co_return n;
    });
  };
  auto a = run("connect-a");
  auto b = run("connect-b");
  appLog("outside");
  EXPECT_EQ(test::awaitTask(std::move(a), 5s), 7);
  EXPECT_EQ(test::awaitTask(std::move(b), 5s), 7);
  int tagged = 0;
  for (const QString& l : bodyLines()) {
    for (const char* id : {"connect-a", "connect-b"}) {
      // The leading space matters: it matches the id in the message, but not in the suffix, where
      // an equals sign comes before it. A line tagged with the wrong id is therefore still judged
      // by the run that wrote it.
      if (l.contains(QStringLiteral(" %1").arg(QLatin1String(id)))) {
        EXPECT_TRUE(l.endsWith(QStringLiteral(" [cid=%1]").arg(QLatin1String(id))))
            << l.toStdString();
        ++tagged;
      }
    }
    if (l.contains("outside")) {
      EXPECT_FALSE(l.contains("[cid=")) << l.toStdString();
    }
  }
  // Each run logs its step, its child's line and its end, so two runs give six.
  EXPECT_EQ(tagged, 6);
  EXPECT_EQ(currentCorrelationId(), std::nullopt);
}

TEST(CorrelatedTaskTest, ExceptionsPassToTheAwaiter) {
  auto failing = []() -> CorrelatedTask<void> {
    co_await QtTimerAwaiter{};
    // Thrown after the wait, when the coroutine is running from a timer event and not from its
    // caller. The task has to hold the exception until the awaiting code can catch it.
    throw std::runtime_error("boom");
  };
  auto outer = [&]() -> QCoro::Task<QString> {
    try {
      co_await failing();
    } catch (const std::exception& e) {
      co_return QString::fromUtf8(e.what());
    }
    co_return QString();
  };
  EXPECT_EQ(test::awaitTask(outer(), 5s), "boom");
}

TEST_F(LoggingFixture, AppLogEntriesAreRedactedAndOnlyListedOnceAttached) {
  initSink();
  appLog("before attach token=abcdefghijkl");
  // Lines logged before the list is attached are not delivered to it later, though the file does
  // keep them.
  EXPECT_TRUE(list.empty());
  attachList();
  appLog("password=hunter2hunter2 at 10.1.2.3");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].level, LogLevel::app);
  // A password is masked whole, while a token keeps its first and last four characters:
  // abcdefghijkl becomes abcd...ijkl.
  EXPECT_EQ(list[0].payload, "[Tolvi] password=**** at [ip]");
  const auto lines = bodyLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith("[Tolvi] before attach token=abcd...ijkl"));
}

TEST_F(LoggingFixture, LogCaptureAndLevelChangeInPlace) {
  setLogCapture(true, LogLevel::warning);  // no AppLogger yet: one is built and installed
  ASSERT_NE(installedAppLogger(), nullptr);
  EXPECT_TRUE(installedAppLogger()->logCapture());
  EXPECT_EQ(installedAppLogger()->console().minimumLevel(), LogLevel::warning);
  AppLogger* before = installedAppLogger();
  setConsoleMinimumLevel(LogLevel::silent);
  setLogCapture(false, LogLevel::info);
  // The logger must be changed in place, since a new one would invalidate the pointer held in
  // before. The level given to setLogCapture counts only when it builds the logger: here info is
  // ignored, and the minimum stays at error, which is what silent was turned into.
  EXPECT_EQ(installedAppLogger(), before);
  EXPECT_EQ(before->console().minimumLevel(), LogLevel::error);
  EXPECT_FALSE(before->logCapture());
}

// ---- the sink ----

TEST_F(LoggingFixture, LinesBeforeInitKeepTheNewest5000InOrderAfterTheBanner) {
  FileLogSink& sink = fileLogSinkInstance();
  for (int i = 0; i < 5001; ++i) sink.appLogWrite(QStringLiteral("line %1").arg(i));
  EXPECT_EQ(sink.pendingCount(), 5000u);
  initSink();
  const auto lines = fileLines();
  ASSERT_EQ(lines.size(), 5001);
  // The system text says Windows 10, but its build 22631 makes the banner say Windows 11.
  EXPECT_TRUE(lines[0].startsWith(QString(11, QChar(0x2550)) +
                                  " Tolvi 1.2.3+45 | windows Windows 11 Pro Build 22631 | Windows "
                                  "10 Pro / x run=windows_x64 | flag=vusk | pid="));
  EXPECT_TRUE(lines[0].contains(" | @ 2026-03-04T"));
  EXPECT_TRUE(lines[0].endsWith("Z " + QString(11, QChar(0x2550))));
  EXPECT_EQ(lines[1], "line 1");
  EXPECT_EQ(lines[5000], "line 5000");
}

TEST_F(LoggingFixture, BatchesFlushAfter100msOrAt200Lines) {
  FileLogSink& sink = fileLogSinkInstance();
  initSink();
  // The banner waits for the batch timer like any other line. Writing it out now makes the file
  // start at one line, so the counts below are 1, 200, 400 and 401.
  clock.advance(100ms);  // the banner
  const auto file = *sink.currentFile();
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // One line short of a full batch, so only the timer can write these.
  for (int i = 0; i < 199; ++i) sink.appLogWrite("x");
  clock.advance(99ms);
  EXPECT_EQ(readLines(file).size(), 1);
  clock.advance(1ms);
  EXPECT_EQ(readLines(file).size(), 200);
  for (int i = 0; i < 200; ++i) sink.appLogWrite("y");
  EXPECT_EQ(readLines(file).size(), 400);  // the 200th waiting line flushes at once
  // A flush caused by the line count must also cancel the waiting timer.
  EXPECT_FALSE(sink.flushScheduled());
  sink.appLogWrite("z");
  sink.flushLogFileNow();
  EXPECT_EQ(readLines(file).size(), 401);
  sink.appLogWrite("again");
  EXPECT_TRUE(sink.flushScheduled());  // the next single line waits for a new timer
}

TEST_F(LoggingFixture, RotatesAtExactly5MiB) {
  FileLogSink& sink = fileLogSinkInstance();
  initSink();
  sink.flushLogFileNow();
  const fs::path current = *sink.currentFile();
  const fs::path folder = *sink.logFolder();
  auto fill = [](const fs::path& p, std::uintmax_t size) {
    // The stream is a temporary, so the file is closed at the end of the statement and the full
    // size is on disk before the sink appends.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << std::string(size, 'a');
  };
  fs::resize_file(current, 0);
  // Ten bytes mark the older file, so its move from vusk.1.log to vusk.2.log can be told from the
  // new rotation.
  fill(folder / "vusk.1.log", 10);
  fill(current, FileLogSink::kRotateBytes - 2);
  sink.appLogWrite("b");  // "b\n" brings it to exactly 5,242,880 bytes
  sink.flushLogFileNow();
  EXPECT_EQ(fs::file_size(current), 0u);
  // A log file the sink creates, first or after a rotation, is its owner's only.
  EXPECT_EQ(fs::status(current).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::file_size(folder / "vusk.1.log"),
            static_cast<std::uintmax_t>(FileLogSink::kRotateBytes));
  EXPECT_EQ(fs::file_size(folder / "vusk.2.log"), 10u);
  // Three bytes short plus the two of "c\n" leaves the file one byte under the limit, the largest
  // size that does not rotate.
  fill(current, FileLogSink::kRotateBytes - 3);
  sink.appLogWrite("c");  // 5,242,879 bytes: stays
  sink.flushLogFileNow();
  EXPECT_EQ(fs::file_size(current), static_cast<std::uintmax_t>(FileLogSink::kRotateBytes - 1));
}

TEST_F(LoggingFixture, FlagAndSuffixAreSanitised) {
  FileLogSink sink(clock, testEnv(tempPath("support"), "my app.v2"));
  test::awaitTask(sink.initFileLogSink(QString("service")), 2s);
  // The space and the dot each become an underscore, in the folder name as well as the file name.
  EXPECT_EQ(*sink.currentFile(), tempPath("support") / "my_app_v2-logs" / "my_app_v2-service.log");
  EXPECT_EQ(sanitizeAppId(""), "app");
}

// A device service that gives no answer leaves only the platform text in the banner.
TEST_F(LoggingFixture, BannerWithoutVersionOrDevice) {
  auto env = testEnv(tempPath("support"));
  // A version lookup that throws must not stop the sink from starting; the banner then says
  // unknown. An empty product name removes its whole part, leaving no empty space between bars.
  env.versionText = []() -> std::optional<QString> { throw std::runtime_error("no package"); };
  env.productName = [] { return std::optional<QString>(); };
  env.osVersionText = [] { return QStringLiteral("Windows 10 Pro Build 19045"); };
  FileLogSink sink(clock, env);
  test::awaitTask(sink.initFileLogSink(), 2s);
  sink.flushLogFileNow();
  const auto lines = readLines(*sink.currentFile());
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(
      lines[0].contains(" Tolvi unknown | windows Windows 10 Pro Build 19045 | run=windows_x64 | "
                        "flag=vusk | pid="))
      << lines[0].toStdString();
}

TEST_F(LoggingFixture, FailedInitKeepsQueuingAndCanRetry) {
  auto env = testEnv(tempPath("support"));
  QStringList printed;
  bool fail = true;
  // The callback reads fail by reference, so the same sink can be refused first and succeed on the
  // second call.
  env.supportDir = [&]() -> fs::path {
    if (fail) throw std::runtime_error("no folder");
    return tempPath("support");
  };
  env.console = [&](const QString& l) { printed << l; };
  FileLogSink sink(clock, env);
  sink.appLogWrite("kept");
  // The failure does not come out as an exception: it is printed, kept in initError, and the
  // queued line waits for the next attempt.
  test::awaitTask(sink.initFileLogSink(), 2s);
  EXPECT_FALSE(sink.ready());
  EXPECT_EQ(sink.initError(), QString("no folder"));
  EXPECT_EQ(printed, QStringList{"[FileLogSink] init failed: no folder"});
  fail = false;
  test::awaitTask(sink.initFileLogSink(), 2s);
  sink.flushLogFileNow();
  // Index 1, because the banner goes in front even of lines queued before the first attempt.
  EXPECT_EQ(readLines(*sink.currentFile()).value(1), "kept");
}

TEST_F(LoggingFixture, ReportTailIsTheLast64KiCharactersRedacted) {
  FileLogSink& sink = fileLogSinkInstance();
  EXPECT_FALSE(sink.readLogTailForReport().has_value());
  initSink();
  // Writes the waiting banner out now, so it is not appended after the test's own content.
  sink.flushLogFileNow();
  {
    std::ofstream out(*sink.currentFile(), std::ios::binary | std::ios::trunc);
    // 70000 characters in all, more than 65536, so the tail cannot hold the whole file. The
    // address stands within the last 20 characters and must be masked in the returned text.
    out << std::string(70000 - 20, 'a') << " 10.9.8.7 ";
    out << std::string(10, 'b');
  }
  const auto tail = sink.readLogTailForReport();
  ASSERT_TRUE(tail.has_value());
  const QString text = QString::fromUtf8(*tail);
  EXPECT_TRUE(text.endsWith(" [ip] bbbbbbbbbb"));
  EXPECT_FALSE(text.contains("10.9.8.7"));
}

TEST(WindowsVersionLabel, Build22000AndLaterIsWindows11) {
  // The choice rests on the build number, not on the name in the text: 22631 is past 22000 and
  // 19045 is not. A text without a build number comes back unchanged.
  EXPECT_EQ(windowsVersionLabelFor("Windows 10 Pro (Build 22631)"), "Windows 11 Pro (Build 22631)");
  EXPECT_EQ(windowsVersionLabelFor("Windows 10 Pro (Build 19045)"), "Windows 10 Pro (Build 19045)");
  EXPECT_EQ(windowsVersionLabelFor("Linux"), "Linux");
}

}  // namespace
}  // namespace vusk
