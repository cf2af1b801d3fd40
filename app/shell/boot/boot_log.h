#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>
#include <filesystem>
#include <optional>

#include "foundation/boot_log_names.h"
#include "foundation/uncaught_errors.h"

namespace vusk {
class Clock;
}

namespace vusk::shell {

// The boot diagnostics log: every start of the module writes its progress line by line into
// "<prefix>-boot-diagnostics-<pid>.log" in the temporary folder, each line flushed before the
// call returns and echoed to the console, so that a start that hangs or dies leaves a trace the
// runner's watchdog can show. Errors during the boot phase also leave a crash marker that the
// next start reports. Nothing here ever throws to its caller.

// Where and how the log is written. Read at the first bootLog/openBootLog of the process.
struct BootLogSettings {
  QString prefix = bootLogPrefixFor({});
  // None: bootLogFolder() (TEMP, else TMP, else the platform's temporary folder).
  std::optional<std::filesystem::path> folder;
  // 0: this process's id.
  qint64 processId = 0;
  // The stopwatch of the line stamps and the local time of the header and the marker;
  // none: the system clock.
  Clock* clock = nullptr;
};
void configureBootLog(BootLogSettings settings);

// The tag of error lines written by the framework-error hook.
inline constexpr const char* kFrameworkErrorTag = "framework-error";

// Opens the log on first use, appends "[<ms, 6 wide>ms] <event>[ :: <redacted detail>]".
void bootLog(const QString& event, const std::optional<QString>& detail = std::nullopt);
// "ERROR/<tag>" during the boot phase (and the crash marker), "RUNTIME-ERROR/<tag>" after it,
// with the error's text as detail and the redacted stack below.
void bootLogError(const QString& tag, const QString& error,
                  const std::optional<QString>& stack = std::nullopt);
void bootLogError(const QString& tag, std::exception_ptr error,
                  const std::optional<QString>& stack = std::nullopt);
// First call only: opens the file, writes the header, prunes old logs of the prefix.
void openBootLog();
// Keeps the three newest boot logs of the prefix in the folder (by modification time).
void pruneBootLogs(const std::filesystem::path& folder);
// The crash marker file, or none when its path cannot be formed.
std::optional<std::filesystem::path> crashMarkerFile();
// Writes the current local time into the marker, replacing what it held.
void writeCrashMarker();
// Deletes the marker left by an earlier start; true when it existed and was deleted.
bool consumeCrashMarker();
// Ends the boot phase: later errors are "RUNTIME-ERROR/" lines and leave no marker.
void endBootPhase();
bool bootPhaseEnded();
// The framework-error hook: the stack to the app log, an error line, then the uncaught-error
// sink unless the toolkit handled the error.
void onFrameworkError(const FrameworkErrorDetails& details);

// The path of the open log file, or none when it is not open (not yet, or opening failed).
std::optional<std::filesystem::path> bootLogFilePath();

namespace detail {
// Forgets the process-wide state (file, stopwatch, phase, settings); only for tests.
void resetBootLogForTest();
}  // namespace detail

}  // namespace vusk::shell
