#pragma once

// The diagnostic bundle: the one ZIP a user sends to support. It holds a fresh connection
// self-check, the log files, the log writer's health, this session's in-app log, the core's
// internals and the early boot diagnostics, every text redacted, plus a README for support
// staff (never redacted). The archive is built on a worker thread of its own that receives
// copies of every input and reads the log files itself, so the UI never waits on disk or
// compression; the user picks where it is saved.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "models/app_state.h"
#include "panel_api/screen_actions/log_rows.h"

class QuaZip;

namespace vusk::screens::tools {

// The platform's file-save service: asks where to save `bytes`, suggesting `suggestedName` in
// `startFolder`, and writes them there. The saved path, or none when the user cancelled.
class FileSaveDialog {
 public:
  virtual ~FileSaveDialog() = default;
  virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QString startFolder,
                                                       QByteArray bytes) = 0;
};

// Saves exported bytes through the file-save service, starting in the app's downloads folder.
class FileExportService {
 public:
  using DownloadsFolder = std::function<QCoro::Task<std::filesystem::path>()>;
  // `dialog` outlives the service.
  FileExportService(FileSaveDialog& dialog, DownloadsFolder downloads);

  // Waits for the downloads folder, then lets the user save; the saved path, or none when the
  // save was cancelled.
  QCoro::Task<std::optional<QString>> saveExportFile(QString suggestedName, QByteArray bytes);

 private:
  FileSaveDialog& dialog_;
  DownloadsFolder downloads_;
  Lifetime life_;
};

// "Tolvi_yyyy-MM-dd.zip" for the local date of `localNow`.
QString diagnosticZipFileName(const QDateTime& localNow);

// Adds an entry whose bytes are the UTF-8 form of `text`. Throws when the archive refuses it.
void addZipTextEntry(QuaZip& zip, const QString& name, const QString& text);

// The README for support staff: version "unknown" when the package is not known yet.
QString diagnosticReadme(const std::optional<QString>& version, const QDateTime& exportedAt);

// The in-app log list, one "Log(...)" line per entry in the list's order.
QString sessionLogText(const std::vector<Log>& entries);

// The text the archive stands in for a self-check that failed or ran out of time.
QString selfCheckFailureText(const QString& errorText);

// Everything the worker needs, by value: nothing in here is shared with the UI thread.
struct DiagnosticBundleInputs {
  QString connectivity;
  QString logStatus;
  QString sessionLog;
  std::optional<QString> coreDiag;
  std::optional<QString> bootLog;
  // Newest first; each becomes "logs/" + its base name when it reads as UTF-8 text.
  QStringList logFiles;
  std::optional<QString> version;
  QDateTime exportedAt;
  std::function<QString(const QString&)> redact;
};

// The archive's bytes; runs on any thread. Throws when the archive cannot be written.
QByteArray buildDiagnosticZip(const DiagnosticBundleInputs& inputs);

// buildDiagnosticZip on a worker thread started for this call and ended with it.
QCoro::Task<QByteArray> buildDiagnosticZipOnWorker(DiagnosticBundleInputs inputs);

// Where the export gathers its texts: the connection self-check and the log writer's and
// core's reports. Each may fail; an unset one counts as having nothing to give.
struct DiagnosticSources {
  // The self-check report (run without a limit; the export caps it).
  std::function<QCoro::Task<QString>()> runSelfCheck;
  // Makes sure the log writer is started.
  std::function<QCoro::Task<void>()> initLogSink;
  // Writes the log writer's queued lines to its file.
  std::function<void()> flushLogs;
  // The log files, newest first.
  std::function<QStringList()> listLogFiles;
  // The log writer's health report.
  std::function<QString()> describeLogStatus;
  // The core's diagnostic snapshot; none when the core gave nothing.
  std::function<QCoro::Task<std::optional<QString>>()> fetchCoreDiag;
  // The early boot diagnostics; none when there were none.
  std::function<std::optional<QString>()> readBootDiagnostics;
  // The in-app log list.
  std::function<std::vector<Log>()> sessionLog;
  // The package version without build number; none while the package is not known.
  std::function<std::optional<QString>()> packageVersion;
  // The redaction every entry but the README passes; unset: redactSensitiveText.
  std::function<QString(const QString&)> redact;
};

inline constexpr Millis kSelfCheckCap{60000};
inline constexpr Millis kLogSinkStartCap{5000};
inline constexpr Millis kCoreDiagCap{10000};

// The export of the diagnostic bundle behind the log-export tile, the logs page and the network
// error dialog: true when saved, false when the user cancelled the save. Failures of the flush,
// of listing the log files, of building the archive or of the save reach the caller.
class DiagnosticBundleExporter final : public panel_api::DiagnosticExporter {
 public:
  // `clock` and `files` outlive the exporter.
  DiagnosticBundleExporter(Clock& clock, DiagnosticSources sources, FileExportService& files);

  QCoro::Task<bool> exportDiagnosticBundle() override;

  // The steps before the archive: every text the bundle will hold.
  QCoro::Task<DiagnosticBundleInputs> collectInputs();

 private:
  Clock& clock_;
  DiagnosticSources sources_;
  FileExportService& files_;
  Lifetime life_;
};

}  // namespace vusk::screens::tools
