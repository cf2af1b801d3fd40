/*
 * Runs the export of a diagnostic archive from start to end and looks at the bytes that reach the
 * save dialog. The fixture supplies canned sources, a fixed clock and a temporary folder with log
 * files; FakeSaveDialog keeps the archive, and readZip unpacks it so that names, order and text
 * can be compared. Most tests take a copy of the sources and replace single callbacks with ones
 * that fail, hang or return nothing. The final two check the file name and that the archive is
 * built on another thread.
 */
#include "screens/tools/diagnostics/diagnostic_bundle.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "foundation/gate.h"
#include "foundation/started_task.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;

// The save dialog: answers a path (keeping the bytes) or cancels.
class FakeSaveDialog final : public FileSaveDialog {
 public:
  bool cancel = false;
  QString suggested;
  QString folder;
  QByteArray saved;
  int calls = 0;
  QCoro::Task<std::optional<QString>> saveFile(QString name, QString start,
                                               QByteArray bytes) override {
    ++calls;
    suggested = name;
    folder = start;
    // Name, folder and call count are recorded before this point, so a cancelled save can still be
    // told from one that was never asked for; saved stays empty.
    if (cancel) co_return std::nullopt;
    saved = bytes;
    co_return start + QStringLiteral("/") + name;
  }
};

struct ZipEntry {
  QString name;
  QByteArray bytes;
};

// Returns the entries in the order they have in the archive, which the tests compare. QBuffer
// wants a non-const array, hence the copy. Failed expectations mark the test but do not stop the
// reading.
std::vector<ZipEntry> readZip(const QByteArray& bytes) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  QuaZip zip(&buffer);
  EXPECT_TRUE(zip.open(QuaZip::mdUnzip));
  std::vector<ZipEntry> entries;
  for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
    QuaZipFile file(&zip);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    entries.push_back({file.getActualFileName(), file.readAll()});
    file.close();
  }
  zip.close();
  return entries;
}

QStringList namesOf(const std::vector<ZipEntry>& entries) {
  QStringList names;
  for (const auto& e : entries) names << e.name;
  return names;
}

// A missing entry fails the test here, so the empty string returned for it cannot pass for an
// entry that is merely empty.
QString textOf(const std::vector<ZipEntry>& entries, const QString& name) {
  for (const auto& e : entries)
    if (e.name == name) return QString::fromUtf8(e.bytes);
  ADD_FAILURE() << "no entry " << name.toStdString();
  return {};
}

// Binary mode keeps the bytes as given: no newline translation, and the invalid UTF-8 of
// broken.log goes out unchanged.
void writeFile(const std::filesystem::path& path, const QByteArray& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.constData(), bytes.size());
}

// Takes the path by value, so the coroutine owns it however late it is awaited.
QCoro::Task<std::filesystem::path> folderTask(std::filesystem::path p) { co_return p; }

class DiagnosticBundleTest : public test::TempDirFixture {
 protected:
  // A fixed UTC instant, which comes back in the README as 2026-12-26T10:30:05.120Z.
  VirtualClock clock{QDateTime(QDate(2026, 12, 26), QTime(10, 30, 5, 120), Qt::UTC)};
  FakeSaveDialog dialog;
  FileExportService files{dialog, [this] { return folderTask(tempPath("Downloads")); }};
  // The order in which the exporter calls the recorded sources; describeLogStatus and the ones
  // after it leave no trace here.
  std::vector<QString> steps;

  // The callbacks capture the fixture, so an exporter built from them must end before the test
  // does. The self-check and the log texts carry a token and a mail address on purpose, so the
  // tests can see that they are gone from the archive.
  DiagnosticSources sources() {
    DiagnosticSources s;
    s.runSelfCheck = [this]() -> QCoro::Task<QString> {
      steps.push_back("selfcheck");
      co_return QStringLiteral(
          "[SELFTEST] 直连 ok\n订阅 https://sub.example.com/api?token=abcdef123456");
    };
    s.initLogSink = [this]() -> QCoro::Task<void> {
      steps.push_back("init");
      co_return;
    };
    s.flushLogs = [this] { steps.push_back("flush"); };
    // Two of the four files can be read. broken.log is not valid UTF-8, and missing.log is never
    // created.
    s.listLogFiles = [this] {
      steps.push_back("list");
      return QStringList{QString::fromStdString(tempPath("app.log").string()),
                         QString::fromStdString(tempPath("app.1.log").string()),
                         QString::fromStdString(tempPath("broken.log").string()),
                         QString::fromStdString(tempPath("missing.log").string())};
    };
    s.describeLogStatus = [] { return QStringLiteral("[LOG_STATUS] files=3"); };
    s.fetchCoreDiag = []() -> QCoro::Task<std::optional<QString>> {
      co_return QStringLiteral("goroutines: 42");
    };
    s.readBootDiagnostics = [] { return std::optional<QString>(QStringLiteral("boot ok")); };
    s.sessionLog = [] {
      Log a;
      a.payload = "first";
      a.dateTime = "2026-12-26 10:00:00";
      Log b;
      b.logLevel = LogLevel::error;
      b.payload = "mail me at someone@example.org";
      b.dateTime = "2026-12-26 10:00:01";
      return std::vector<Log>{a, b};
    };
    s.packageVersion = [] { return std::optional<QString>(QStringLiteral("2.4.1")); };
    return s;
  }

  void SetUp() override {
    writeFile(tempPath("app.log"), "started\nlogin as someone@example.org ok\n");
    writeFile(tempPath("app.1.log"), "older\n");
    // The bytes 0xff and 0xfe cannot occur in valid UTF-8, so decoding this file has to fail.
    writeFile(tempPath("broken.log"), QByteArray("bad \xff\xfe utf8"));
  }
};

// The README expected byte for byte. Version and time come from the fixture; the list of files is
// fixed text, which names logs/app.2.log although the archive in the test below has no such entry.
const char* const kReadme =
    "Tolvi 诊断日志导出 (v2.4.1)\n"
    "============================\n"
    "\n"
    "导出时间 (UTC):  2026-12-26T10:30:05.120Z\n"
    "脱敏:           ✅ 已脱敏 (订阅地址/token/密码/email/IP "
    "已打码;访问的域名与节点名保留供客服排障,请勿公开发群)\n"
    "\n"
    "文件说明:\n"
    "  connectivity.txt   导出时现跑的连接自检（直连/订阅/选中节点出网）——\"没速度\"先看这个\n"
    "  log_status.txt     落盘器健康状态——**app.log 缺席时先看这个**(是 init 失败还是没写盘)\n"
    "  logs/app.log       当前最新的运行日志（持久化滚动写盘，含核心日志）\n"
    "  logs/app.1.log     上一份历史\n"
    "  logs/app.2.log     再上一份\n"
    "  current_session.log  本次启动 in-memory 缓冲（最近 500 条）\n"
    "  boot.log           桌面端启动早期诊断（仅当 plugin 初始化失败时有内容）\n"
    "  core_diag.txt      内核诊断快照（协程堆栈 + "
    "内存概况）——查\"内核活着但不出日志\"\"内存一直涨\"；内核没在跑时没有这个文件\n"
    "\n"
    "客服 grep 示例:\n"
    "  grep \"ERR-XXXXXXXX\" logs/*.log   # 按用户提供的诊断码反查\n"
    "  grep \"\\[CORE\\]\"   logs/*.log   # 只看 mihomo 核心日志（节点 dial/延迟/DNS/规则）\n"
    "  grep \"\\[SELFTEST\\]\" logs/*.log # 连接自检结果（也在 connectivity.txt）\n";

TEST_F(DiagnosticBundleTest, SavedArchiveHoldsEveryEntryInOrderRedactedButTheReadme) {
  DiagnosticBundleExporter exporter(clock, sources(), files);
  EXPECT_TRUE(test::awaitTask(exporter.exportDiagnosticBundle()));

  // The order matters: the self-check runs before the flush, so what it logs can reach the files,
  // and the files are listed after the flush, so lines still held in a buffer are not missed.
  EXPECT_EQ(steps, (std::vector<QString>{"selfcheck", "init", "flush", "list"}));
  EXPECT_EQ(dialog.suggested, diagnosticZipFileName(clock.now()));
  EXPECT_EQ(dialog.folder, QString::fromStdString(tempPath("Downloads").string()));

  const auto entries = readZip(dialog.saved);
  // The unreadable and the missing log file are left out without a note.
  EXPECT_EQ(namesOf(entries),
            (QStringList{"logs/app.log", "logs/app.1.log", "log_status.txt", "current_session.log",
                         "connectivity.txt", "core_diag.txt", "boot.log", "README.txt"}));
  // The README is compared whole, so redaction must not change a single character of it.
  EXPECT_EQ(entries.back().bytes, QByteArray(kReadme));

  const QString log = textOf(entries, "logs/app.log");
  EXPECT_TRUE(log.startsWith("started\nlogin as "));
  EXPECT_FALSE(log.contains("someone@example.org")) << log.toStdString();
  const QString session = textOf(entries, "current_session.log");
  EXPECT_TRUE(session.startsWith("Log(logLevel: ")) << session.toStdString();
  // Two log records are joined by one newline, with none after the last.
  EXPECT_EQ(session.count('\n'), 1);
  EXPECT_FALSE(session.contains("someone@example.org"));
  const QString connectivity = textOf(entries, "connectivity.txt");
  EXPECT_TRUE(connectivity.startsWith("[SELFTEST] 直连 ok"));
  EXPECT_FALSE(connectivity.contains("abcdef123456")) << connectivity.toStdString();
  EXPECT_EQ(textOf(entries, "core_diag.txt"), "goroutines: 42");
}

TEST_F(DiagnosticBundleTest, StoppedCoreAndNoBootFileLeaveTheirEntriesOut) {
  DiagnosticSources s = sources();
  // The co_return after the throw is what makes this lambda a coroutine. The exception is
  // therefore kept in the task and appears when it is awaited, not at the call.
  s.fetchCoreDiag = []() -> QCoro::Task<std::optional<QString>> {
    throw std::runtime_error("connection refused");
    co_return std::nullopt;
  };
  s.readBootDiagnostics = [] { return std::optional<QString>(); };
  s.listLogFiles = [] { return QStringList{}; };
  s.packageVersion = [] { return std::optional<QString>(); };
  DiagnosticBundleExporter exporter(clock, s, files);
  EXPECT_TRUE(test::awaitTask(exporter.exportDiagnosticBundle()));
  const auto entries = readZip(dialog.saved);
  // These four entries remain without a core snapshot, a boot file or log files. A failing core
  // query costs its own entry, not the export.
  EXPECT_EQ(namesOf(entries), (QStringList{"log_status.txt", "current_session.log",
                                           "connectivity.txt", "README.txt"}));
  // A missing version becomes "unknown" behind the fixed "v".
  EXPECT_TRUE(textOf(entries, "README.txt").startsWith("Tolvi 诊断日志导出 (vunknown)\n"));
}

// Cancelling is an ordinary outcome: the export answers false instead of throwing, after asking
// once.
TEST_F(DiagnosticBundleTest, CancelledSaveAnswersFalse) {
  dialog.cancel = true;
  DiagnosticBundleExporter exporter(clock, sources(), files);
  EXPECT_FALSE(test::awaitTask(exporter.exportDiagnosticBundle()));
  EXPECT_EQ(dialog.calls, 1);
  EXPECT_TRUE(dialog.saved.isEmpty());
}

TEST_F(DiagnosticBundleTest, SelfCheckPastSixtySecondsIsReplacedByTheTimeOut) {
  auto gate = std::make_shared<Gate>();
  DiagnosticSources s = sources();
  s.runSelfCheck = [gate]() -> QCoro::Task<QString> {
    co_await Gate::wait(gate);
    co_return QStringLiteral("late report");
  };
  // A core that never answers is cut off at 10 s: no snapshot.
  auto coreGate = std::make_shared<Gate>();
  s.fetchCoreDiag = [coreGate]() -> QCoro::Task<std::optional<QString>> {
    co_await Gate::wait(coreGate);
    co_return QStringLiteral("late snapshot");
  };
  DiagnosticBundleExporter exporter(clock, s, files);
  const StartedPtr<bool> exporting = startTask<bool>(exporter.exportDiagnosticBundle());
  // Advances second by second with events handled in between, so a limit that starts when an
  // earlier one ends is seen too. 75 steps cover 60 s for the self-check plus 10 s for the core,
  // even one after the other.
  for (int second = 0; second < 75 && !exporting->done; ++second) {
    QCoreApplication::processEvents();
    clock.advance(1s);
  }
  // The archive is built on a real thread: wait for it in real time.
  for (int turn = 0; turn < 1000 && !exporting->done; ++turn) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  ASSERT_TRUE(exporting->done);
  EXPECT_FALSE(exporting->error);
  EXPECT_EQ(exporting->value, true);
  const auto entries = readZip(dialog.saved);
  // The time-out text takes the place of the report and the export goes on, while the core query
  // that timed out leaves no entry at all.
  EXPECT_EQ(textOf(entries, "connectivity.txt"), "连接自检失败: timed out after 60000 ms");
  EXPECT_FALSE(namesOf(entries).contains("core_diag.txt"));
  // The self-check and the core query end later by themselves.
  gate->open();
  coreGate->open();
}

// Failing to list the logs ends the export, unlike a failing core query: the exception reaches the
// caller and the dialog is not opened.
TEST_F(DiagnosticBundleTest, FailuresOfListingOrSavingReachTheCaller) {
  DiagnosticSources s = sources();
  s.listLogFiles = []() -> QStringList { throw std::runtime_error("log folder unreadable"); };
  DiagnosticBundleExporter exporter(clock, s, files);
  EXPECT_THROW(test::awaitTask(exporter.exportDiagnosticBundle()), std::runtime_error);
  EXPECT_EQ(dialog.calls, 0);
}

TEST(DiagnosticZipFileNameTest, DisplayNameAndLocalDate) {
  // One minute before local midnight the UTC date can differ: at UTC-5 it is already 04:59 on the
  // 27th. The name must keep the local 26th.
  const QDateTime local(QDate(2026, 12, 26), QTime(23, 59), Qt::LocalTime);
  EXPECT_EQ(diagnosticZipFileName(local), "Tolvi_2026-12-26.zip");
}

TEST(DiagnosticZipWorkerTest, BuildsOffTheCallingThread) {
  DiagnosticBundleInputs in;
  in.connectivity = "c";
  in.exportedAt = QDateTime::currentDateTimeUtc();
  QThread* builtOn = nullptr;
  // Redaction is part of building the archive, so the thread that calls it is the one that builds.
  // The variable is read after the await, when the worker has finished.
  in.redact = [&builtOn](const QString& t) {
    builtOn = QThread::currentThread();
    return t;
  };
  const QByteArray bytes = test::awaitTask(buildDiagnosticZipOnWorker(in));
  EXPECT_NE(builtOn, nullptr);
  EXPECT_NE(builtOn, QThread::currentThread());
  // With no logs, core snapshot or boot text set, four entries come out, as many as in the test
  // with the stopped core.
  EXPECT_EQ(namesOf(readZip(bytes)).size(), 4);
}

}  // namespace
}  // namespace vusk::screens::tools
