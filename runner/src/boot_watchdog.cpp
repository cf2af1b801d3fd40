/*
 * Watches the client's start from a detached thread and offers the user the log's folder when the
 * start seems stuck. startBootWatchdog supplies the sleep, read and box functions; bootWatchdog
 * polls the log through them until a marker shows that the start is over or the limit is reached.
 * The box runs in a second process of the same executable, because Qt widgets belong on the main
 * thread and the watchdog is not on it; watchdogBoxRequest parses the arguments that
 * showBoxInChild passes.
 */
#include "boot_watchdog.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMessageBox>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "foundation/boot_log_names.h"
#include "platform/shell.h"

extern char** environ;

namespace vusk::runner {
namespace fs = std::filesystem;

namespace {
// The log is read every 5 seconds, so 6 times within the first limit and 18 times within the
// longer one.
constexpr int kCycleSeconds = 5;
constexpr int kFirstLimit = 30;
constexpr int kBindingLimit = 90;

bool holds(const std::string& content, const char* marker) {
  return content.find(marker) != std::string::npos;
}
}  // namespace

BootLogReading readBootDiagnosticsLog(const fs::path& folder, long long pid) {
  BootLogReading reading;
  // The dash before the number keeps process 12 from taking the log of process 112.
  const std::string suffix = "-boot-diagnostics-" + std::to_string(pid) + ".log";
  std::error_code ec;
  std::vector<std::string> names;
  // An error ends the scan without throwing; a missing folder therefore reads as no log.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > suffix.size() && name.ends_with(suffix)) names.push_back(name);
  }
  if (names.empty()) return reading;
  // With several matches the smallest name wins, so the choice does not depend on the directory's
  // order.
  reading.path = folder / *std::min_element(names.begin(), names.end());
  std::ifstream in(reading.path, std::ios::binary);
  if (in) reading.content.assign(std::istreambuf_iterator<char>(in), {});
  return reading;
}

BootLogReading readBootDiagnosticsLog() {
  return readBootDiagnosticsLog(bootLogFolder(), static_cast<long long>(::getpid()));
}

WatchdogEnd bootWatchdog(const WatchdogParts& parts) {
  int elapsed = 0;
  int limit = kFirstLimit;
  bool bindingSeen = false;
  while (elapsed < limit) {
    parts.sleep(std::chrono::seconds(kCycleSeconds));
    const BootLogReading r = parts.read();
    if (!r.path.empty()) {
      if (holds(r.content, kAfterRunAppMarker)) return WatchdogEnd::Finished;
      if (!bindingSeen && holds(r.content, kBindingReadyMarker)) {
        // The longer limit counts from the start, not from this moment: a marker seen at 20
        // seconds leaves 70 more.
        limit = kBindingLimit;
        bindingSeen = true;
      }
    }
    // Adds up the sleeps only; time spent reading the log is not counted.
    elapsed += kCycleSeconds;
  }
  const BootLogReading last = parts.read();
  if (last.path.empty()) return WatchdogEnd::NoLog;
  const std::string bootError = std::string("] ") + kBootErrorPrefix;
  // Stricter than in the loop: here the marker counts only if no boot error stands in the log
  // after a closing bracket and a space.
  if (holds(last.content, kAfterRunAppMarker) && !holds(last.content, bootError.c_str()))
    return WatchdogEnd::Finished;
  parts.showBox(limit, last.path);
  return WatchdogEnd::BoxShown;
}

WatchdogBox watchdogBoxText(int limitSeconds, const QString& logPath) {
  WatchdogBox box;
  box.caption = QStringLiteral("Tolvi Tolvi") + QStringLiteral(" 启动诊断");
  box.text = QStringLiteral("Tolvi Tolvi") + QStringLiteral(" 启动可能异常（已超过 ") +
             QString::number(limitSeconds) +
             QStringLiteral(" 秒且检测到错误日志）。\n\n诊断日志位置：\n") + logPath +
             QStringLiteral("\n\n是否打开 TEMP 文件夹？\n") +
             QStringLiteral("  [是] 打开文件夹（找日志发给客服）\n") +
             QStringLiteral("  [否] 继续等待（可能只是启动慢）");
  return box;
}

std::optional<WatchdogBoxRequest> watchdogBoxRequest(const QStringList& arguments) {
  // The list must not include the program's name, only the flag, the limit and the log's path.
  if (arguments.size() != 3 || arguments[0] != QLatin1String(kWatchdogBoxArgument))
    return std::nullopt;
  bool ok = false;
  const int limit = arguments[1].toInt(&ok);
  if (!ok || limit <= 0 || arguments[2].isEmpty()) return std::nullopt;
  return WatchdogBoxRequest{limit, arguments[2]};
}

int showWatchdogBox(const WatchdogBoxRequest& request) {
  const WatchdogBox text = watchdogBoxText(request.limitSeconds, request.logPath);
  QMessageBox box(QMessageBox::Warning, text.caption, text.text,
                  QMessageBox::Yes | QMessageBox::No);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  if (box.exec() == QMessageBox::Yes)
    platform::shellOpenFile(fs::path(request.logPath.toStdString()).parent_path());
  return 0;
}

void showBoxInChild(const fs::path& executable, int limitSeconds, const fs::path& log) {
  // argv needs writable character pointers, so the texts are copied into strings that live through
  // the spawn.
  std::string exe = executable.string();
  std::string flag = kWatchdogBoxArgument;
  std::string limit = std::to_string(limitSeconds);
  std::string path = log.string();
  char* argv[] = {exe.data(), flag.data(), limit.data(), path.data(), nullptr};
  pid_t child = 0;
  if (::posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv, environ) != 0) return;
  int status = 0;
  // Blocks the calling thread until the box is closed and reaps the child; a wait interrupted by a
  // signal is started again.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

void startBootWatchdog() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  WatchdogParts parts;
  parts.sleep = [](std::chrono::seconds s) { std::this_thread::sleep_for(s); };
  parts.read = [] { return readBootDiagnosticsLog(); };
  parts.showBox = [self](int limit, const fs::path& log) {
    // If the executable's link could not be read, the watch still runs but shows no box.
    if (!self.empty()) showBoxInChild(self, limit, log);
  };
  try {
    // The thread gets its own copy of parts, since it outlives this function.
    std::thread([parts] { bootWatchdog(parts); }).detach();
  } catch (const std::system_error&) {
    // No thread for it: the client starts without the watchdog.
  }
}

}  // namespace vusk::runner
