#pragma once

// The boot watchdog: while the client starts it reads the boot diagnostics log every 5 s. A
// start that has not reached its end within 30 s (90 s once the UI binding is up), or a log
// that shows a boot-phase error at the final read, offers the user the folder with the log.
// It never stops or restarts anything, and it shares no memory with the client.

#include <QString>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vusk::runner {

struct BootLogReading {
  std::filesystem::path path;  // empty when no log was found
  std::string content;         // empty when it could not be read
};

// The first (by name) file of `folder` named "<any prefix>-boot-diagnostics-<pid>.log", read
// whole. The folder is the client's own rule (TEMP, else TMP, else the system's).
BootLogReading readBootDiagnosticsLog(const std::filesystem::path& folder, long long pid);
BootLogReading readBootDiagnosticsLog();

struct WatchdogParts {
  // The wait between two reads (a steady sleep on the watchdog's own thread).
  std::function<void(std::chrono::seconds)> sleep;
  std::function<BootLogReading()> read;
  // The box, with the limit in seconds and the log's path; returns when the user answered.
  std::function<void(int limitSeconds, const std::filesystem::path& log)> showBox;
};

enum class WatchdogEnd { Finished, NoLog, BoxShown };

// The body of the watchdog's thread.
WatchdogEnd bootWatchdog(const WatchdogParts& parts);

struct WatchdogBox {
  QString caption;
  QString text;
};
WatchdogBox watchdogBoxText(int limitSeconds, const QString& logPath);

// The watchdog's box runs in a short-lived child: the runner started with this argument, the
// limit and the log's path. It shows only the box and, on Yes, opens the log's folder.
inline constexpr const char* kWatchdogBoxArgument = "--vusk-boot-watchdog-box";
struct WatchdogBoxRequest {
  int limitSeconds = 0;
  QString logPath;
};
// The request when `arguments` (without the program name) are exactly the child's.
std::optional<WatchdogBoxRequest> watchdogBoxRequest(const QStringList& arguments);
// The child's body: the box, then Yes → the folder through the desktop's opener. Exit code 0.
int showWatchdogBox(const WatchdogBoxRequest& request);
// The default box of the watchdog: `executable` started as that child, waited for.
void showBoxInChild(const std::filesystem::path& executable, int limitSeconds,
                    const std::filesystem::path& log);

// Starts bootWatchdog over this process on a detached thread.
void startBootWatchdog();

}  // namespace vusk::runner
