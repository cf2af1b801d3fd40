#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/log_level.h"

namespace vusk {

class Clock;
class FileLogSink;

// The display name that every line carries.
inline constexpr const char* kLogDisplayName = "Tolvi";

// An error handed to warn/error: its text, and the operating-system error code when it is a
// socket error that carries one.
struct LoggedError {
  QString text;
  std::optional<int> osErrorCode;

  LoggedError() = default;
  LoggedError(QString t, std::optional<int> code = std::nullopt)
      : text(std::move(t)), osErrorCode(code) {}
  LoggedError(const char* t) : text(QString::fromUtf8(t)) {}
  static LoggedError fromException(const std::exception& e) {
    return LoggedError(QString::fromUtf8(e.what()));
  }
  // The error in flight inside a catch block ("unknown error" for non-standard exceptions).
  static LoggedError current();
};

using OptError = std::optional<LoggedError>;
using OptStack = std::optional<QString>;

// The process-wide logger's interface.
class Logger {
 public:
  virtual ~Logger() = default;
  virtual void debug(const QString& message) = 0;
  virtual void info(const QString& message) = 0;
  virtual void warn(const QString& message, const OptError& error = std::nullopt) = 0;
  virtual void error(const QString& message, const OptError& error = std::nullopt,
                     const OptStack& stackTrace = std::nullopt) = 0;
};

// Prints to the console (standard output by default), each line redacted.
class ConsoleLogger : public Logger {
 public:
  explicit ConsoleLogger(LogLevel minimum = LogLevel::info) : minimum_(minimum) {}
  LogLevel minimumLevel() const { return minimum_; }
  void setMinimumLevel(LogLevel level) { minimum_ = level; }
  // Whether a line of this level is printed.
  bool prints(LogLevel level) const { return atOrBelow(minimum_, level); }

  void debug(const QString& message) override { consoleDebug(message); }
  void info(const QString& message) override { consoleInfo(message); }
  void warn(const QString& message, const OptError& error = std::nullopt) override {
    consoleWarn(message, error);
  }
  void error(const QString& message, const OptError& error = std::nullopt,
             const OptStack& stackTrace = std::nullopt) override {
    consoleError(message, error, stackTrace);
  }

  // Each returns whether it printed.
  bool consoleDebug(const QString& message);
  bool consoleInfo(const QString& message);
  bool consoleWarn(const QString& message, const OptError& error);
  bool consoleError(const QString& message, const OptError& error, const OptStack& stackTrace);

 private:
  LogLevel minimum_;
};

// The console logger that also feeds the log file and, with log capture on, the in-app list.
class AppLogger : public Logger {
 public:
  AppLogger(LogLevel consoleMinimum, bool logCapture)
      : console_(consoleMinimum), logCapture_(logCapture) {}
  ConsoleLogger& console() { return console_; }
  bool logCapture() const { return logCapture_; }
  void setLogCapture(bool on) { logCapture_ = on; }

  void debug(const QString& message) override { appLoggerDebug(message); }
  void info(const QString& message) override { appLoggerInfo(message); }
  void warn(const QString& message, const OptError& error = std::nullopt) override {
    appLoggerWarn(message, error);
  }
  void error(const QString& message, const OptError& error = std::nullopt,
             const OptStack& stackTrace = std::nullopt) override {
    appLoggerError(message, error, stackTrace);
  }

  void appLoggerDebug(const QString& message);
  void appLoggerInfo(const QString& message);
  void appLoggerWarn(const QString& message, const OptError& error);
  void appLoggerError(const QString& message, const OptError& error, const OptStack& stackTrace);
  void writeAppLoggerEntry(LogLevel level, const QString& text, bool passedConsole);

 private:
  ConsoleLogger console_;
  bool logCapture_;
};

// An entry of the in-app log list.
struct AppLogEntry {
  LogLevel level = LogLevel::info;
  QString payload;
  QString dateTime;
  bool operator==(const AppLogEntry&) const = default;
};
QJsonObject logEntryToJson(const AppLogEntry& entry);
AppLogEntry newAppLogEntry(const QString& text);

// --- the process-wide slot ---
// Initially a ConsoleLogger with minimum level info.
Logger& processLogger();
void setProcessLogger(std::unique_ptr<Logger> logger);
// The AppLogger in the slot, or null.
AppLogger* installedAppLogger();
// Builds an AppLogger (console minimum from the core's log level) and installs it.
void installAppLogger(LogLevel coreLogLevel, bool logCapture);
// When an AppLogger is installed: sets its console's minimum level from the core's log level.
void setConsoleMinimumLevel(LogLevel coreLogLevel);
// When an AppLogger is installed its flag changes in place; otherwise one is built from the
// given core log level and installed.
void setLogCapture(bool logCapture, LogLevel currentCoreLogLevel);

// --- facade ---
void logInfo(const QString& message);
void logDebug(const QString& message);
void logWarn(const QString& message, const OptError& error = std::nullopt);
void logError(const QString& message, const OptError& error = std::nullopt,
              const OptStack& stackTrace = std::nullopt);

// Plain application lines, marked "[APP    ]", always written to the log file.
void appLog(const QString& message);

// Appends " [cid=<id>]" when a correlated run is in progress, then hands the line to the sink.
// Also the entry for lines that other parts compose themselves ("[CORE]", "[SDK]", ...).
void logWithCorrelationId(FileLogSink& sink, const QString& line);

// The message, " — " and the error text (with " (errno=N)" for socket errors), line breaks
// folded into " | " and cut at 400 characters.
QString compactErrorText(const QString& message, const OptError& error);

// --- time texts, all in local time, from the logging clock ---
QString consoleTimestamp();                    // [HH:mm:ss]
QString fileTimeText(const QDateTime& local);  // 2026-01-02T03:04:05.678
QString currentFileTimeText();
QString currentTimeText();  // 2026-01-02 03:04:05.678

// --- wiring seams ---
// The clock that stamps lines (the system clock unless set).
void setLoggingClock(Clock* clock);
Clock& loggingClock();
// Where console lines go (standard output unless set); null restores the default.
void setConsoleWriter(std::function<void(const QString& line)> writer);
// The in-app log list: set when the app controller is attached to the global state (its
// appendLogEntry), cleared with null. Entries are dropped while none is set.
void setLogEntryConsumer(std::function<void(const AppLogEntry& entry)> consumer);
bool hasLogEntryConsumer();

// One per source file; its tag is the file's name without extension.
class TaggedLogger {
 public:
  explicit TaggedLogger(QString tag) : tag_(std::move(tag)) {}
  // The tag for a __FILE__ path: "a/b/subscription_downloader.cpp" -> "subscription_downloader".
  static TaggedLogger forFile(const char* path);
  const QString& tag() const { return tag_; }

  void logTaggedInfo(const QString& message) const { logInfo(prefix(message)); }
  void logTaggedDebug(const QString& message) const { logDebug(prefix(message)); }
  void logTaggedWarn(const QString& message, const OptError& error = std::nullopt) const {
    logWarn(prefix(message), error);
  }
  void logTaggedError(const QString& message, const OptError& error = std::nullopt,
                      const OptStack& stackTrace = std::nullopt) const {
    logError(prefix(message), error, stackTrace);
  }
  // Short forms.
  void info(const QString& m) const { logTaggedInfo(m); }
  void debug(const QString& m) const { logTaggedDebug(m); }
  void warn(const QString& m, const OptError& e = std::nullopt) const { logTaggedWarn(m, e); }
  void error(const QString& m, const OptError& e = std::nullopt,
             const OptStack& s = std::nullopt) const {
    logTaggedError(m, e, s);
  }

 private:
  QString prefix(const QString& message) const {
    return u'[' + tag_ + QStringLiteral("] ") + message;
  }
  QString tag_;
};

}  // namespace vusk

// The tagged logger of the current source file.
#define VUSK_FILE_LOGGER()                                                              \
  ([]() -> const ::vusk::TaggedLogger& {                                                \
    static const ::vusk::TaggedLogger logger = ::vusk::TaggedLogger::forFile(__FILE__); \
    return logger;                                                                      \
  }())
