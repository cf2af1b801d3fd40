#pragma once

#include <QString>
#include <QtGlobal>
#include <filesystem>
#include <optional>

namespace vusk {

// The names the boot diagnostics log shares between its writer (the shell), the runner's boot
// watchdog and the diagnostics export. The texts here are a contract between the deliverables:
// change them only on both sides at once.

// Written once when the UI toolkit's binding is ready; the watchdog lengthens its limit from
// 30 s to 90 s when it sees it.
inline constexpr const char* kBindingReadyMarker = "main:binding-ready";
QString bindingReadyMarker();
// Written when the root view has started; the watchdog ends silently once the log holds it.
inline constexpr const char* kAfterRunAppMarker = "main:after-runApp";
// Error lines begin "ERROR/" + tag during the boot phase and "RUNTIME-ERROR/" + tag after it;
// the watchdog looks for "] ERROR/" only.
inline constexpr const char* kBootErrorPrefix = "ERROR/";
inline constexpr const char* kRuntimeErrorPrefix = "RUNTIME-ERROR/";

// The application base name when the build gives none.
inline constexpr const char* kDefaultAppBaseName = "vusk";

// The prefix of every boot file: the base name sanitised (characters outside A-Z, a-z, 0-9,
// "_" and "-" become "_"); an empty base name counts as "vusk".
QString bootLogPrefixFor(const QString& appBaseName);

// The environment variable TEMP, else TMP, else none (empty values count as unset).
std::optional<std::filesystem::path> tempDirectoryPath();
// The folder of the boot files: tempDirectoryPath(), else the platform's temporary folder
// (where a Windows build would take the executable's folder).
std::filesystem::path bootLogFolder();

// prefix + "-boot-diagnostics-" + pid + ".log"
QString bootDiagnosticsLogFileName(const QString& prefix, qint64 processId);
// bootLogFolder() / bootDiagnosticsLogFileName(prefix, processId)
std::filesystem::path bootDiagnosticsLogPath(const QString& prefix, qint64 processId);
// Whether a file name (its last component) is a boot log of this prefix:
// "^" + escaped prefix + "-boot-diagnostics-\d+\.log$".
bool isBootDiagnosticsLogFile(const QString& fileName, const QString& prefix);

// prefix + "-vusk-boot-crashed.marker": one marker for all processes, in bootLogFolder().
QString crashMarkerFileName(const QString& prefix);

}  // namespace vusk
