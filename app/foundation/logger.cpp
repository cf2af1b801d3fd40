/*
 * Carries messages to the console, the log file and an in-app consumer. The free functions such as
 * logInfo go through the process logger; when that is an AppLogger, it tries the console first,
 * and writeAppLoggerEntry then uses the outcome to decide who else gets the message. In contrast,
 * appLog skips the logger and its levels. The logger, clock, console writer and consumer live in
 * one shared state, each with a fallback while unset.
 */
#include "foundation/logger.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

#include "foundation/clock.h"
#include "foundation/correlation.h"
#include "foundation/file_log_sink.h"
#include "foundation/redaction.h"

namespace vusk {

namespace {

struct LoggingState {
  std::unique_ptr<Logger> logger;
  // Not owned: a clock set here must outlive its use. Null selects the system clock.
  Clock* clock = nullptr;
  // Replaces standard output when set.
  std::function<void(const QString&)> console;
  std::function<void(const AppLogEntry&)> consumer;
};

LoggingState& state() {
  // Built on first use, so logging does not depend on the initialization order of other statics.
  static LoggingState s;
  return s;
}

void writeConsole(const QString& line) {
  auto& s = state();
  // The writer gets the line without a line feed; only the stdout path adds one.
  if (s.console) {
    s.console(line);
    return;
  }
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fputc('\n', stdout);
  // Shows the line at once, even when stdout is buffered, as it is for a pipe.
  std::fflush(stdout);
}

void printConsoleLogLines(const QString& label, const QString& message, const OptError& error,
                          const OptStack& stackTrace) {
  // Only the text after the prefix is redacted: the console time "[HH:mm:ss]" has the shape of a
  // bracketed IPv6 address and would otherwise be printed as "[ipv6]".
  const QString prefix = QStringLiteral("[Tolvi]") + consoleTimestamp() + u'[' + label + u']';
  // Message, error and stack trace are printed separately but share one prefix, so they carry the
  // same time.
  writeConsole(prefix + redactSensitiveText(u' ' + message));
  if (error) writeConsole(prefix + redactSensitiveText(QStringLiteral(" Error: ") + error->text));
  if (stackTrace) {
    writeConsole(prefix + redactSensitiveText(QStringLiteral(" StackTrace:\n") + *stackTrace));
  }
}

// Seven is the length of "WARNING", the longest name, so the texts after the level line up in the
// file.
QString upperPadded(LogLevel level) { return logLevelName(level).toUpper().leftJustified(7, u' '); }

}  // namespace

// Call it only while an exception is being handled: the bare throw rethrows that exception to find
// its type, and without one it ends the process.
LoggedError LoggedError::current() {
  try {
    throw;
  } catch (const std::exception& e) {
    return fromException(e);
  } catch (...) {
    return LoggedError(QStringLiteral("unknown error"));
  }
}

// ---------------------------------------------------------------------------------------------
// times

void setLoggingClock(Clock* clock) { state().clock = clock; }
Clock& loggingClock() { return state().clock ? *state().clock : systemClock(); }

QString consoleTimestamp() {
  return loggingClock().now().toLocalTime().toString(QStringLiteral("[HH:mm:ss]"));
}

QString fileTimeText(const QDateTime& local) {
  // QDateTime keeps milliseconds; the microsecond digits are therefore always zero and left out.
  return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString currentFileTimeText() { return fileTimeText(loggingClock().now().toLocalTime()); }

QString currentTimeText() {
  return loggingClock().now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// ---------------------------------------------------------------------------------------------
// console

bool ConsoleLogger::consoleDebug(const QString& message) {
  // The result tells AppLogger whether the level let the message through, which later decides if
  // the consumer gets it. The other console methods follow the same rule.
  if (!prints(LogLevel::debug)) return false;
  printConsoleLogLines(QStringLiteral("DEBUG"), message, std::nullopt, std::nullopt);
  return true;
}

bool ConsoleLogger::consoleInfo(const QString& message) {
  if (!prints(LogLevel::info)) return false;
  printConsoleLogLines(QStringLiteral("INFO"), message, std::nullopt, std::nullopt);
  return true;
}

bool ConsoleLogger::consoleWarn(const QString& message, const OptError& error) {
  if (!prints(LogLevel::warning)) return false;
  printConsoleLogLines(QStringLiteral("WARN"), message, error, std::nullopt);
  return true;
}

bool ConsoleLogger::consoleError(const QString& message, const OptError& error,
                                 const OptStack& stackTrace) {
  if (!prints(LogLevel::error)) return false;
  printConsoleLogLines(QStringLiteral("ERROR"), message, error, stackTrace);
  return true;
}

// ---------------------------------------------------------------------------------------------
// compact error text

QString compactErrorText(const QString& message, const OptError& error) {
  if (!error) return message;
  QString text = error->text;
  if (error->osErrorCode) {
    text += QStringLiteral(" (errno=") + QString::number(*error->osErrorCode) + u')';
  }
  // Any white space around a line feed becomes one " | "; a lone carriage return stays.
  static const QRegularExpression lineBreak(
      QStringLiteral("[\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}"
                     "\\x{202f}\\x{205f}\\x{3000}\\x{feff}]*\\n"
                     "[\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}"
                     "\\x{202f}\\x{205f}\\x{3000}\\x{feff}]*"));
  // Neighbouring breaks collapse into one separator: "a", two line feeds and "b" become "a | b".
  // This runs before the cut, so the limit applies to the joined text.
  text.replace(lineBreak, QStringLiteral(" | "));
  // Only the error text is limited, to 400 characters plus the ellipsis; the message keeps its
  // full length.
  if (text.size() > 400) text = text.left(400) + QChar(0x2026);
  return message + QStringLiteral(" \u2014 ") + text;
}

// ---------------------------------------------------------------------------------------------
// app logger

void AppLogger::appLoggerDebug(const QString& message) {
  const bool printed = console_.consoleDebug(message);
  writeAppLoggerEntry(LogLevel::debug, message, printed);
}

void AppLogger::appLoggerInfo(const QString& message) {
  const bool printed = console_.consoleInfo(message);
  writeAppLoggerEntry(LogLevel::info, message, printed);
}

void AppLogger::appLoggerWarn(const QString& message, const OptError& error) {
  const bool printed = console_.consoleWarn(message, error);
  // The file and the consumer get message and error as one line, while the console printed them
  // separately.
  writeAppLoggerEntry(LogLevel::warning, compactErrorText(message, error), printed);
}

void AppLogger::appLoggerError(const QString& message, const OptError& error,
                               const OptStack& stackTrace) {
  // The stack trace goes to the console only; the entry below leaves it out.
  const bool printed = console_.consoleError(message, error, stackTrace);
  writeAppLoggerEntry(LogLevel::error, compactErrorText(message, error), printed);
}

void AppLogger::writeAppLoggerEntry(LogLevel level, const QString& text, bool passedConsole) {
  // Debug lines reach the file only while capture is on; other levels do so even when the console
  // rejected them.
  if (level != LogLevel::debug || logCapture_) {
    try {
      const QString line = currentFileTimeText() + QStringLiteral(" [") + upperPadded(level) +
                           QStringLiteral("] [Tolvi] ") + text;
      logWithCorrelationId(fileLogSinkInstance(), line);
    } catch (...) {
      // The file side is skipped; logging never fails its caller.
    }
  }
  // The consumer needs all three conditions. With a console minimum of error, an info message is
  // written to the file but not passed on here.
  if (passedConsole && logCapture_ && state().consumer) {
    try {
      AppLogEntry entry{level, QStringLiteral("[Tolvi] ") + redactSensitiveText(text),
                        currentTimeText()};
      state().consumer(entry);
    } catch (...) {
    }
  }
}

// ---------------------------------------------------------------------------------------------
// entries

QJsonObject logEntryToJson(const AppLogEntry& entry) {
  QJsonObject o;
  o.insert(QStringLiteral("LogLevel"), logLevelName(entry.level));
  o.insert(QStringLiteral("Payload"), entry.payload);
  o.insert(QStringLiteral("dateTime"), entry.dateTime);
  return o;
}

// Stores the text as given, so redaction is up to the caller, as in appLog.
AppLogEntry newAppLogEntry(const QString& text) {
  return AppLogEntry{LogLevel::app, text, currentTimeText()};
}

void setLogEntryConsumer(std::function<void(const AppLogEntry&)> consumer) {
  state().consumer = std::move(consumer);
}
bool hasLogEntryConsumer() { return static_cast<bool>(state().consumer); }
void setConsoleWriter(std::function<void(const QString&)> writer) {
  state().console = std::move(writer);
}

// ---------------------------------------------------------------------------------------------
// the process-wide slot

Logger& processLogger() {
  auto& s = state();
  // Until another logger is installed, messages from info up go to the console alone, with no file
  // line or consumer entry.
  if (!s.logger) s.logger = std::make_unique<ConsoleLogger>(LogLevel::info);
  return *s.logger;
}

// Destroys the previous logger, so references from processLogger() end here. After a null pointer,
// the next processLogger() call creates the default again.
void setProcessLogger(std::unique_ptr<Logger> logger) { state().logger = std::move(logger); }

// Reads the slot directly, so asking does not create the default logger. Null when the slot is
// empty or holds another kind.
AppLogger* installedAppLogger() { return dynamic_cast<AppLogger*>(state().logger.get()); }

void installAppLogger(LogLevel coreLogLevel, bool logCapture) {
  setProcessLogger(
      std::make_unique<AppLogger>(minimumLevelForCoreLogLevel(coreLogLevel), logCapture));
}

void setConsoleMinimumLevel(LogLevel coreLogLevel) {
  // Does nothing without an app logger; a plain console logger keeps its level.
  if (AppLogger* app = installedAppLogger()) {
    app->console().setMinimumLevel(minimumLevelForCoreLogLevel(coreLogLevel));
  }
}

void setLogCapture(bool logCapture, LogLevel currentCoreLogLevel) {
  // An existing app logger keeps its console level and only the flag changes; the core level
  // matters only when a logger has to be installed.
  if (AppLogger* app = installedAppLogger()) {
    app->setLogCapture(logCapture);
    return;
  }
  installAppLogger(currentCoreLogLevel, logCapture);
}

void logInfo(const QString& message) { processLogger().info(message); }
void logDebug(const QString& message) { processLogger().debug(message); }
void logWarn(const QString& message, const OptError& error) {
  processLogger().warn(message, error);
}
void logError(const QString& message, const OptError& error, const OptStack& stackTrace) {
  processLogger().error(message, error, stackTrace);
}

void appLog(const QString& message) {
  const QString text = QStringLiteral("[Tolvi] ") + message;
  try {
    // Written whatever the capture flag and the levels are, and not printed on the console. The
    // label is padded to seven characters like those from upperPadded.
    logWithCorrelationId(fileLogSinkInstance(),
                         currentFileTimeText() + QStringLiteral(" [APP    ] ") + text);
  } catch (...) {
  }
  if (state().consumer) {
    try {
      // Redacted like the app logger's entries: the in-app list can be copied and exported.
      state().consumer(newAppLogEntry(redactSensitiveText(text)));
    } catch (...) {
    }
  }
}

void logWithCorrelationId(FileLogSink& sink, const QString& line) {
  // The id goes at the end, so the time and level columns stay in place.
  if (const auto cid = currentCorrelationId()) {
    sink.appLogWrite(line + QStringLiteral(" [cid=") + *cid + u']');
  } else {
    sink.appLogWrite(line);
  }
}

TaggedLogger TaggedLogger::forFile(const char* path) {
  // Drops the directory and the last suffix only: "net/api.client.cpp" gives "api.client".
  return TaggedLogger(QFileInfo(QString::fromUtf8(path)).completeBaseName());
}

}  // namespace vusk
