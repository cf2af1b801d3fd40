/*
 * Writes the start-up's progress and error lines to one log file per process, and leaves a crash
 * marker for errors that come before the boot phase ends. The functions share one static state
 * holding the settings, the opened file, the stopwatch and the phase flag. bootLog opens the log
 * itself and bootLogError goes through bootLog, so a caller only has to configure the settings
 * before the first line. endBootPhase flips the flag that picks the error prefix and decides
 * whether a marker is written.
 */
#include "shell/boot/boot_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QSysInfo>
#include <algorithm>
#include <system_error>
#include <vector>

#include "foundation/clock.h"
#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"

namespace vusk::shell {
namespace {

// Like every other file of the app: readable by its owner only.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

struct BootLogState {
  BootLogSettings settings;
  // Set before the attempt, so a failed open is not tried again with every line; the lines then go
  // to the console alone.
  bool openAttempted = false;
  std::optional<std::filesystem::path> file;  // set only when the header was written
  // Taken at the first bootLog call, so that line is stamped 0 ms and later ones count from it.
  std::optional<Millis> stopwatchStart;
  bool phaseEnded = false;
};

// Built on the first call, so a line can be logged however early the process asks for it.
BootLogState& state() {
  static BootLogState s;
  return s;
}

Clock& bootClock() {
  Clock* clock = state().settings.clock;
  return clock ? *clock : systemClock();
}

qint64 bootProcessId() {
  const qint64 pid = state().settings.processId;
  return pid != 0 ? pid : QCoreApplication::applicationPid();
}

std::filesystem::path bootFolder() {
  const auto& folder = state().settings.folder;
  return folder ? *folder : bootLogFolder();
}

QString localTimeText() { return bootClock().now().toLocalTime().toString(Qt::ISODateWithMs); }

// Before the application object exists Qt cannot tell the path, so the link under /proc is read;
// where that fails the header shows an empty path.
QString executablePath() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? QString() : QString::fromStdString(self.string());
}

// Appends bytes and flushes them to disk before returning; false on any failure.
bool appendFlushed(const std::filesystem::path& path, const QByteArray& bytes) {
  // Opened and closed for each call, so nothing written waits in a buffer of this process when it
  // dies.
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly)) return false;
  const bool written = file.write(bytes) == bytes.size();
  const bool flushed = file.flush();
  file.close();
  return written && flushed;
}

QString errorLineEvent(const QString& tag) {
  return QString::fromLatin1(state().phaseEnded ? kRuntimeErrorPrefix : kBootErrorPrefix) + tag;
}

}  // namespace

void configureBootLog(BootLogSettings settings) { state().settings = std::move(settings); }

void openBootLog() {
  auto& s = state();
  if (s.openAttempted) return;
  s.openAttempted = true;
  try {
    const auto folder = bootFolder();
    const auto path =
        folder / bootDiagnosticsLogFileName(s.settings.prefix, bootProcessId()).toStdString();
    // The leading line break sets this start apart from an earlier one whose file had the same
    // process id, since the file is appended to.
    const QString header = QStringLiteral("\n===== boot ") + localTimeText() +
                           QStringLiteral(" (pid=") + QString::number(bootProcessId()) +
                           QStringLiteral(") os=") + QSysInfo::prettyProductName() +
                           QStringLiteral(" exe=") + executablePath() + QStringLiteral(" =====\n");
    // The path is kept only after the header went in, so bootLogFilePath never names a file that
    // could not be written.
    if (!appendFlushed(path, header.toUtf8())) return;
    s.file = path;
    // Pruned after the header is written: the new log then has a fresh modification time and
    // counts among the newest.
    pruneBootLogs(path.parent_path());
  } catch (...) {
    s.file.reset();
  }
}

void bootLog(const QString& event, const std::optional<QString>& detail) {
  try {
    openBootLog();
    auto& s = state();
    const Millis now = bootClock().monotonic();
    if (!s.stopwatchStart) s.stopwatchStart = now;
    const qint64 elapsed = (now - *s.stopwatchStart).count();
    // The number is padded, not cut: 42 gives "[    42ms] ", and a value of seven digits simply
    // widens the line.
    QString line = QStringLiteral("[") + QString::number(elapsed).rightJustified(6, u' ') +
                   QStringLiteral("ms] ") + event;
    // Only the detail is redacted. The event is written as given, so text that may hold secrets
    // belongs in the detail.
    if (detail) line += QStringLiteral(" :: ") + redactSensitiveText(*detail);
    line += u'\n';
    if (s.file) appendFlushed(*s.file, line.toUtf8());
    qDebug().noquote() << (QStringLiteral("[boot] ") + line.trimmed());
  } catch (...) {
  }
}

void bootLogError(const QString& tag, const QString& error, const std::optional<QString>& stack) {
  try {
    // Goes first because it opens the log when needed; the stack below can then find the file.
    bootLog(errorLineEvent(tag), error);
    auto& s = state();
    if (stack && s.file) appendFlushed(*s.file, (redactSensitiveText(*stack) + u'\n').toUtf8());
    if (!s.phaseEnded) writeCrashMarker();
  } catch (...) {
  }
}

void bootLogError(const QString& tag, std::exception_ptr error,
                  const std::optional<QString>& stack) {
  bootLogError(tag, exceptionText(error), stack);
}

void pruneBootLogs(const std::filesystem::path& folder) {
  try {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return;
    struct Entry {
      std::filesystem::path path;
      std::filesystem::file_time_type modified;
    };
    std::vector<Entry> logs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::error_code typeError;
      if (!entry.is_regular_file(typeError)) continue;
      const QString name = QString::fromStdString(entry.path().filename().string());
      if (!isBootDiagnosticsLogFile(name, state().settings.prefix)) continue;
      // Throws when the file vanished after it was listed; the outer catch then ends this pruning
      // with nothing removed.
      logs.push_back({entry.path(), entry.last_write_time()});
    }
    if (logs.size() <= 3) return;
    // Newest first, so with five logs the entries at index 3 and 4, the two oldest, are removed.
    std::sort(logs.begin(), logs.end(),
              [](const Entry& a, const Entry& b) { return a.modified > b.modified; });
    for (std::size_t i = 3; i < logs.size(); ++i) {
      std::error_code removeError;
      std::filesystem::remove(logs[i].path, removeError);
    }
  } catch (...) {
  }
}

std::optional<std::filesystem::path> crashMarkerFile() {
  try {
    return bootFolder() / crashMarkerFileName(state().settings.prefix).toStdString();
  } catch (...) {
    return std::nullopt;
  }
}

void writeCrashMarker() {
  try {
    const auto marker = crashMarkerFile();
    if (!marker) return;
    QFile file(QString::fromStdString(marker->string()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly)) return;
    file.write(localTimeText().toUtf8());
    file.flush();
  } catch (...) {
  }
}

bool consumeCrashMarker() {
  try {
    const auto marker = crashMarkerFile();
    if (!marker) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*marker, ec)) return false;
    // A marker that is found but cannot be deleted counts as false.
    return std::filesystem::remove(*marker, ec) && !ec;
  } catch (...) {
    return false;
  }
}

void endBootPhase() {
  state().phaseEnded = true;
  bootLog(QStringLiteral("main:boot-phase-ended"),
          QStringLiteral("subsequent ERROR/* → RUNTIME-ERROR/*"));
}

bool bootPhaseEnded() { return state().phaseEnded; }

void onFrameworkError(const FrameworkErrorDetails& details) {
  // Has its own guard, so a failing app log does not cost the error line below.
  try {
    if (details.stack) appLog(*details.stack);
  } catch (...) {
  }
  // The exception's own text wins; the supplied text is used only when there is no exception.
  const QString text = details.error ? exceptionText(details.error) : details.errorText;
  bootLogError(QString::fromLatin1(kFrameworkErrorTag), text, details.stack);
  reportErrorUnlessHandled(details);
}

std::optional<std::filesystem::path> bootLogFilePath() { return state().file; }

namespace detail {
// Leaves the files on disk alone; the next line opens a log again and restarts the stopwatch.
void resetBootLogForTest() { state() = BootLogState{}; }
}  // namespace detail

}  // namespace vusk::shell
