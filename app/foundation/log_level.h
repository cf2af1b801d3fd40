/*
 * Names, parses and orders log levels. The enumerator order carries meaning, because atOrBelow
 * compares the underlying numbers, and logLevelFromName searches the names logLevelName returns,
 * so the spelling is kept in one place.
 */
#pragma once

#include <QString>
#include <optional>

namespace vusk {

// Levels in their order; every "at or below" comparison follows it.
enum class LogLevel { debug, info, warning, error, silent, app };

inline QString logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return QStringLiteral("debug");
    case LogLevel::info:
      return QStringLiteral("info");
    case LogLevel::warning:
      return QStringLiteral("warning");
    case LogLevel::error:
      return QStringLiteral("error");
    case LogLevel::silent:
      return QStringLiteral("silent");
    case LogLevel::app:
      return QStringLiteral("app");
  }
  return QStringLiteral("info");
}

inline std::optional<LogLevel> logLevelFromName(const QString& name) {
  for (LogLevel l : {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error,
                     LogLevel::silent, LogLevel::app}) {
    // The match is exact and case-sensitive: "INFO" gives nothing. A new level must also join the
    // list above, or its name will not parse.
    if (logLevelName(l) == name) return l;
  }
  return std::nullopt;
}

// Since silent and app rank above error, atOrBelow(error, silent) is true.
inline bool atOrBelow(LogLevel a, LogLevel b) { return static_cast<int>(a) <= static_cast<int>(b); }

// The console's minimum level for the core's log level: silent gives error, app gives info.
inline LogLevel minimumLevelForCoreLogLevel(LogLevel core) {
  switch (core) {
    case LogLevel::debug:
      return LogLevel::debug;
    case LogLevel::info:
      return LogLevel::info;
    case LogLevel::warning:
      return LogLevel::warning;
    case LogLevel::error:
      return LogLevel::error;
    case LogLevel::silent:
      // Errors still pass the console minimum when the core itself is silent.
      return LogLevel::error;
    case LogLevel::app:
      return LogLevel::info;
  }
  return LogLevel::info;
}

}  // namespace vusk
