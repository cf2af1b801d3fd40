#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>

#include "foundation/clock.h"

namespace vusk {

// What the sink asks of the platform and the build.
struct FileLogSinkEnvironment {
  // The client flag (build setting); the sanitised form names the folder and the files.
  QString clientFlag = QStringLiteral("vusk");
  // The application-support folder; may throw when the platform cannot name it.
  std::function<std::filesystem::path()> supportDir;
  // "<version>+<build>"; may throw or give none, which the banner shows as "unknown".
  std::function<std::optional<QString>()> versionText;
  // The operating system's product name; none when it does not answer in time.
  std::function<std::optional<QString>()> productName;
  // The operating-system version text the platform reports.
  std::function<QString()> osVersionText;
  // The ABI the client runs on ("windows_x64" for the Windows build).
  QString abi = QStringLiteral("windows_x64");
  // Where "[FileLogSink] init failed: ..." goes (standard error unless set).
  std::function<void(const QString&)> console;

  // Platform folders and Qt's system information.
  static FileLogSinkEnvironment platformDefaults();
};

// The client's log file: redacted lines queued in memory (at most 5000), appended in batches
// (100 ms after the first line of a batch, at once from 200 lines), rotated at 5 MiB keeping
// ".1" and ".2", a banner at initialisation, and the redacted tail for reports.
class FileLogSink {
 public:
  static constexpr std::size_t kMaxPending = 5000;
  static constexpr std::size_t kFlushAtLines = 200;
  static constexpr Millis kFlushDelay{100};
  static constexpr qint64 kRotateBytes = 5'242'880;
  static constexpr qsizetype kReportTailChars = 65'536;

  FileLogSink(Clock& clock, FileLogSinkEnvironment env);
  ~FileLogSink();
  FileLogSink(const FileLogSink&) = delete;
  FileLogSink& operator=(const FileLogSink&) = delete;

  // Initialises once (a later call after a failure tries again); never throws.
  QCoro::Task<void> initFileLogSink(std::optional<QString> suffix = std::nullopt);
  // Redact, queue, schedule a flush.
  void appLogWrite(const QString& line);
  void scheduleLogFlush();
  void flushLogFile();
  void flushLogFileNow();
  void rotateLogFiles();
  // The redacted tail (65,536 characters at most) of the current file as UTF-8, or none.
  std::optional<QByteArray> readLogTailForReport();

  // Read by the diagnostics.
  bool ready() const { return ready_; }
  std::optional<std::filesystem::path> logFolder() const { return folder_; }
  std::optional<std::filesystem::path> currentFile() const { return current_; }
  QString flag() const { return flag_; }
  QString baseName() const { return baseName_; }
  std::size_t pendingCount() const { return pending_.size(); }
  std::optional<QString> initError() const { return initError_; }
  QStringList logFiles() const;
  bool flushScheduled() const { return timer_.has_value(); }

  QString deviceDescriptionText() const;
  QString windowsVersionLabel() const;

 private:
  QString bannerText() const;

  Clock& clock_;
  FileLogSinkEnvironment env_;
  std::optional<std::filesystem::path> folder_;
  std::optional<std::filesystem::path> current_;
  QString flag_;
  QString baseName_;
  std::deque<QString> pending_;
  std::optional<Clock::TimerId> timer_;
  bool ready_ = false;
  bool initialising_ = false;
  std::optional<QString> initError_;
};

// "[^A-Za-z0-9_-]" -> "_"; empty gives "app".
QString sanitizeAppId(const QString& text);
// "Windows 10" becomes "Windows 11" from build 22000 on.
QString windowsVersionLabelFor(const QString& osText);

// The process-wide sink, created on first use (not initialised). The shell configures it
// before first use with setFileLogSinkEnvironment(); otherwise platform defaults apply.
FileLogSink& fileLogSinkInstance();
void setFileLogSinkEnvironment(FileLogSinkEnvironment env, Clock* clock = nullptr);
// Drops the process-wide sink (tests only).
void resetFileLogSinkForTest();

// The report tail of the process-wide sink.
std::optional<QByteArray> readLogTailForReport();

}  // namespace vusk
