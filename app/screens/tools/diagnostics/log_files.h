#pragma once

// The read side of the client's own log files and the small queries a diagnostic bundle
// collects: the log writer's files and health, the early boot logs and the core's snapshot.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/boot_log_names.h"
#include "foundation/log_banner.h"

namespace vusk {
class ExternalCoreHandler;
class FileLogSink;
}  // namespace vusk

namespace vusk::screens::tools {

// The sanitised prefix of every boot file of this build, computed once.
const QString& bootLogPrefix();
// The boot diagnostics log of this process (the boot log's own naming rule).
std::filesystem::path bootDiagnosticsLogPath();
// Whether a file name is a boot diagnostics log of this build.
bool isBootDiagnosticsLogFile(const QString& fileName);

// Every boot diagnostics file in TEMP (else TMP), each as "--- name ---\n" + text, joined by
// a blank line; none when neither variable names an existing folder or no file is readable.
// Unlike the boot log's own path, it never falls back to the system's temporary folder.
std::optional<QString> readBootDiagnostics(const QString& prefix = bootLogPrefix());

// The sink's log files (rotated ones and those with a suffix included), newest first; empty
// without a log folder. A listing error is thrown as std::runtime_error.
QStringList listLogFiles(const FileLogSink& sink);

// The sink's health report, one line each, for support; never fails.
QString describeLogStatus(const FileLogSink& sink);

// The running core's "/vusk/diag" text; none at once while no core runs, and none for an empty
// body, a failure or after 5 s.
QCoro::Task<std::optional<QString>> fetchCoreDiag(ExternalCoreHandler& handler);

}  // namespace vusk::screens::tools
