/*
 * Gathers the texts a support bundle needs, packs them into a ZIP in memory and lets the user save
 * the bytes. An export goes through three awaited steps: collectInputs fills one
 * DiagnosticBundleInputs, a worker thread turns it into the archive, and FileExportService hands
 * the bytes to the save dialog. The member coroutines take a life watch before their first await
 * and test it before they touch a member again, ending with OwnerGoneError when their object is
 * gone.
 */
#include "screens/tools/diagnostics/diagnostic_bundle.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>
#include <memory>
#include <stdexcept>
#include <utility>

#include <qcoro/qcorothread.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/serial_chain.h"

namespace vusk::screens::tools {

namespace {

// Goes into both the archive's file name and the README's title, so a change here shows in both.
const QString kDisplayName = QStringLiteral("Tolvi");

// The log file's text, or none when it cannot be read or is not UTF-8.
std::optional<QString> readUtf8File(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  // readAll() returns what it got when a read breaks off midway, so only error() tells a cut text
  // from a whole one.
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  // Stateless makes a character cut off at the end of the file count as an error instead of being
  // held back for a next call.
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decode(bytes);
  // The decoding runs while the QString above is built, so hasError() has its answer only from
  // here on. One bad byte drops the whole file.
  if (decode.hasError()) return std::nullopt;
  return text;
}

}  // namespace

// ---- saving ----

FileExportService::FileExportService(FileSaveDialog& dialog, DownloadsFolder downloads)
    : dialog_(dialog), downloads_(std::move(downloads)) {}

// Without a downloads function the folder stays empty and the dialog gets no start folder. After
// the dialog's await no member is used, so no further life check is needed.
QCoro::Task<std::optional<QString>> FileExportService::saveExportFile(QString suggestedName,
                                                                      QByteArray bytes) {
  const LifeWatch life = life_.watch();
  QString folder;
  if (downloads_) {
    QCoro::Task<std::filesystem::path> resolving = downloads_();
    const std::filesystem::path path = co_await std::move(resolving);
    // The service may have been destroyed during the folder lookup, and dialog_ is reached through
    // it.
    if (!life) throw OwnerGoneError();
    folder = QString::fromStdString(path.string());
  }
  QCoro::Task<std::optional<QString>> saving =
      dialog_.saveFile(std::move(suggestedName), std::move(folder), std::move(bytes));
  co_return co_await std::move(saving);
}

// ---- texts ----

QString diagnosticZipFileName(const QDateTime& localNow) {
  // The first 10 characters of the ISO form are the date. It is the local one while the README
  // prints UTC, so they can differ: 2024-05-01 23:30 UTC gives "Tolvi_2024-05-02.zip" at UTC+8.
  return kDisplayName + QLatin1Char('_') + localNow.toLocalTime().toString(Qt::ISODate).left(10) +
         QStringLiteral(".zip");
}

void addZipTextEntry(QuaZip& zip, const QString& name, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  QuaZipFile entry(&zip);
  QuaZipNewInfo info(name);
  // Counted in UTF-8 bytes, not characters: "日志" is 2 characters but 6 bytes.
  info.uncompressedSize = static_cast<quint64>(bytes.size());
  if (!entry.open(QIODevice::WriteOnly, info))
    throw std::runtime_error("zip entry " + name.toStdString() + " could not be opened");
  const qint64 written = entry.write(bytes);
  // Closing finishes the entry and can fail by itself, so the error is read after it. It must also
  // come before the next entry, as a QuaZip archive writes one entry at a time.
  entry.close();
  if (written != bytes.size() || entry.getZipError() != 0)
    throw std::runtime_error("zip entry " + name.toStdString() + " could not be written");
}

// The entry names in this text are written by hand: a name changed in buildDiagnosticZip has to be
// changed here too.
QString diagnosticReadme(const std::optional<QString>& version, const QDateTime& exportedAt) {
  const QStringList lines{
      kDisplayName + QStringLiteral(" 诊断日志导出 (v") +
          version.value_or(QStringLiteral("unknown")) + QLatin1Char(')'),
      QString(28, QLatin1Char('=')),
      QString(),
      QStringLiteral("导出时间 (UTC):  ") + exportedAt.toUTC().toString(Qt::ISODateWithMs),
      QStringLiteral("脱敏:           ✅ 已脱敏 (订阅地址/token/密码/email/IP "
                     "已打码;访问的域名与节点名保留供客服排障,请勿公开发群)"),
      QString(),
      QStringLiteral("文件说明:"),
      QStringLiteral("  connectivity.txt   "
                     "导出时现跑的连接自检（直连/订阅/选中节点出网）——\"没速度\"先看这个"),
      QStringLiteral("  log_status.txt     落盘器健康状态——**app.log 缺席时先看这个**(是 init "
                     "失败还是没写盘)"),
      QStringLiteral("  logs/app.log       当前最新的运行日志（持久化滚动写盘，含核心日志）"),
      QStringLiteral("  logs/app.1.log     上一份历史"),
      QStringLiteral("  logs/app.2.log     再上一份"),
      QStringLiteral("  current_session.log  本次启动 in-memory 缓冲（最近 500 条）"),
      QStringLiteral("  boot.log           桌面端启动早期诊断（仅当 plugin 初始化失败时有内容）"),
      QStringLiteral(
          "  core_diag.txt      内核诊断快照（协程堆栈 + "
          "内存概况）——查\"内核活着但不出日志\"\"内存一直涨\"；内核没在跑时没有这个文件"),
      QString(),
      QStringLiteral("客服 grep 示例:"),
      QStringLiteral("  grep \"ERR-XXXXXXXX\" logs/*.log   # 按用户提供的诊断码反查"),
      QStringLiteral(
          "  grep \"\\[CORE\\]\"   logs/*.log   # 只看 mihomo 核心日志（节点 dial/延迟/DNS/规则）"),
      QStringLiteral(
          "  grep \"\\[SELFTEST\\]\" logs/*.log # 连接自检结果（也在 connectivity.txt）"),
  };
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString sessionLogText(const std::vector<Log>& entries) {
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(entries.size()));
  for (const Log& entry : entries) lines << QString::fromStdString(logLineText(entry));
  return lines.join(QLatin1Char('\n'));
}

// Serves a self-check that threw, one that ran out of time and one that was never set, so
// connectivity.txt gives the reason in each case.
QString selfCheckFailureText(const QString& errorText) {
  return QStringLiteral("连接自检失败: ") + errorText;
}

// ---- the archive ----

QByteArray buildDiagnosticZip(const DiagnosticBundleInputs& inputs) {
  // An unset function means the default redaction, not none; calling an empty std::function would
  // throw.
  const auto redact =
      inputs.redact ? inputs.redact : [](const QString& t) { return redactSensitiveText(t); };
  // Entries in the archive's order; a later one of the same name takes the earlier one's place.
  std::vector<std::pair<QString, QString>> entries;
  // Two log paths with the same base name, such as a/app.log and b/app.log, both become
  // "logs/app.log", and the text put last stays.
  auto put = [&entries](QString name, QString text) {
    for (auto& entry : entries) {
      if (entry.first != name) continue;
      entry.second = std::move(text);
      return;
    }
    entries.emplace_back(std::move(name), std::move(text));
  };
  for (const QString& path : inputs.logFiles) {
    std::optional<QString> text = readUtf8File(path);
    // A log file that cannot be read is left out and does not fail the export.
    if (!text) continue;
    put(QStringLiteral("logs/") + QFileInfo(path).fileName(), redact(*text));
  }
  put(QStringLiteral("log_status.txt"), redact(inputs.logStatus));
  put(QStringLiteral("current_session.log"), redact(inputs.sessionLog));
  put(QStringLiteral("connectivity.txt"), redact(inputs.connectivity));
  // None leaves the entry out, while a present but empty text still makes an entry.
  if (inputs.coreDiag) put(QStringLiteral("core_diag.txt"), redact(*inputs.coreDiag));
  if (inputs.bootLog) put(QStringLiteral("boot.log"), redact(*inputs.bootLog));
  put(QStringLiteral("README.txt"), diagnosticReadme(inputs.version, inputs.exportedAt));

  // Declared before the archive that writes into it, so it is destroyed after it.
  QBuffer buffer;
  QuaZip zip(&buffer);
  zip.setUtf8Enabled(true);
  if (!zip.open(QuaZip::mdCreate))
    throw std::runtime_error("the diagnostic archive could not be created");
  try {
    for (const auto& [name, text] : entries) addZipTextEntry(zip, name, text);
  } catch (...) {
    // The half-written archive is dropped with the buffer, and the caller gets the entry's own
    // error.
    zip.close();
    throw;
  }
  // Closing writes the ZIP's central directory, so the buffer is a complete archive only after
  // this and the error check must follow it.
  zip.close();
  if (zip.getZipError() != 0)
    throw std::runtime_error("the diagnostic archive could not be finished");
  return buffer.data();
}

QCoro::Task<QByteArray> buildDiagnosticZipOnWorker(DiagnosticBundleInputs inputs) {
  struct Outcome {
    QByteArray bytes;
    std::exception_ptr error;
  };
  // Held by both the coroutine and the worker. An exception must not leave the thread's function,
  // so it is carried over in here and rethrown on the awaiting side.
  auto outcome = std::make_shared<Outcome>();
  std::unique_ptr<QThread> worker(QThread::create([outcome, in = std::move(inputs)]() mutable {
    try {
      outcome->bytes = buildDiagnosticZip(in);
    } catch (...) {
      outcome->error = std::current_exception();
    }
    // The inputs (and their redaction) end with the worker, on its thread.
    in = DiagnosticBundleInputs{};
  }));
  worker->setObjectName(QStringLiteral("diagnostic-bundle"));
  worker->start();
  QCoro::Task<bool> finishing = qCoro(worker.get()).waitForFinished();
  co_await std::move(finishing);
  // The finished signal comes shortly before the thread has really ended; wait() closes that gap
  // before the outcome is read and the QThread deleted.
  worker->wait();
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return std::move(outcome->bytes);
}

// ---- the export ----

DiagnosticBundleExporter::DiagnosticBundleExporter(Clock& clock, DiagnosticSources sources,
                                                   FileExportService& files)
    : clock_(clock), sources_(std::move(sources)), files_(files) {}

// The order matters: the self-check and the log writer's start come before the flush, and the
// flush before the listing, so lines logged by the first steps can reach the files the worker
// reads later. The three capped steps run one after another, with limits of 60 + 5 + 10 = 75
// seconds together. What the steps without a try throw ends the export.
QCoro::Task<DiagnosticBundleInputs> DiagnosticBundleExporter::collectInputs() {
  const LifeWatch life = life_.watch();
  DiagnosticBundleInputs in;
  // 1. A fresh self-check, capped; it may go on past the cap and still log its lines.
  if (sources_.runSelfCheck) {
    try {
      QCoro::Task<QString> checking =
          withTimeLimit<QString>(clock_, kSelfCheckCap, sources_.runSelfCheck());
      in.connectivity = co_await std::move(checking);
      if (!life) throw OwnerGoneError();
    } catch (...) {
      // The OwnerGoneError thrown above lands here too. With the exporter gone the exception goes
      // on to the caller; otherwise a failure or timeout becomes the entry's text.
      if (!life) throw;
      in.connectivity = selfCheckFailureText(exceptionText(std::current_exception()));
    }
  } else {
    in.connectivity = selfCheckFailureText(QStringLiteral("self-check unavailable"));
  }
  // 2. The log writer, started if it is not yet; a failure changes nothing.
  if (sources_.initLogSink) {
    try {
      QCoro::Task<void> starting =
          withTimeLimit<void>(clock_, kLogSinkStartCap, sources_.initLogSink());
      co_await std::move(starting);
    } catch (...) {
    }
    // Stands outside the try because the catch above swallows everything, this error included.
    if (!life) throw OwnerGoneError();
  }
  // 3-5. Its queued lines on disk, its files and its health.
  if (sources_.flushLogs) sources_.flushLogs();
  if (sources_.listLogFiles) in.logFiles = sources_.listLogFiles();
  if (sources_.describeLogStatus) in.logStatus = sources_.describeLogStatus();
  // 6. This session's in-app log.
  if (sources_.sessionLog) in.sessionLog = sessionLogText(sources_.sessionLog());
  // 7. The core's snapshot, capped; nothing when it fails.
  if (sources_.fetchCoreDiag) {
    try {
      QCoro::Task<std::optional<QString>> fetching =
          withTimeLimit<std::optional<QString>>(clock_, kCoreDiagCap, sources_.fetchCoreDiag());
      in.coreDiag = co_await std::move(fetching);
      if (!life) throw OwnerGoneError();
    } catch (...) {
      if (!life) throw;
      in.coreDiag.reset();
    }
  }
  // 8. The early boot diagnostics.
  if (sources_.readBootDiagnostics) {
    try {
      in.bootLog = sources_.readBootDiagnostics();
    } catch (...) {
      in.bootLog.reset();
    }
  }
  // 9. The version.
  if (sources_.packageVersion) in.version = sources_.packageVersion();
  // Taken once, after the slow steps, and used for both the README's time and the file name.
  in.exportedAt = clock_.now();
  in.redact = sources_.redact;
  co_return in;
}

QCoro::Task<bool> DiagnosticBundleExporter::exportDiagnosticBundle() {
  const LifeWatch life = life_.watch();
  QCoro::Task<DiagnosticBundleInputs> collecting = collectInputs();
  DiagnosticBundleInputs in = co_await std::move(collecting);
  if (!life) throw OwnerGoneError();
  // Copied out now because the inputs move to the worker on the next line.
  const QDateTime now = in.exportedAt;
  QCoro::Task<QByteArray> building = buildDiagnosticZipOnWorker(std::move(in));
  QByteArray bytes = co_await std::move(building);
  // files_ is a member, so it may be used only while the exporter still exists.
  if (!life) throw OwnerGoneError();
  QCoro::Task<std::optional<QString>> saving =
      files_.saveExportFile(diagnosticZipFileName(now), std::move(bytes));
  const std::optional<QString> saved = co_await std::move(saving);
  if (!life) throw OwnerGoneError();
  if (saved) appLog(QStringLiteral("[diagnostics] 诊断包已保存"));
  co_return saved.has_value();
}

}  // namespace vusk::screens::tools
