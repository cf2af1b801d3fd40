#pragma once

#include <QMap>
#include <QString>
#include <optional>

namespace vusk {

// How the core's owner reads the exit of a core that was running.

// Exit codes of a core ended by the system (shutdown, log-off, restart) rather than a crash:
// "0", "1073807364" (0x40010004), "-1073741510" and "3221225786" (0xC000013A).
bool isEndedBySystemExitCode(const std::optional<QString>& exitCode);
// "unknown" without a code, "alive_" + probe error (or "none") for "alive", else "exit_" + code.
QString coreExitLabel(const QMap<QString, QString>& exitInformation);
// The log line for a running core that crashed or was ended.
QString coreCrashLogLine(const QMap<QString, QString>& exitInformation,
                         const std::optional<QString>& reason);
// The issue report's key for such an exit.
QString coreCrashReportKey(const QMap<QString, QString>& exitInformation);

}  // namespace vusk
