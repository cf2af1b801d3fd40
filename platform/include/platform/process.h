#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace vusk::platform {

// Real child processes: start with arguments and an environment override, captured output
// lines, exit code and crash reporting, terminate-then-kill with limits; plus the process
// list and port-owner lookups that stand in for tasklist, netstat and Get-CimInstance.

struct ProcessOptions {
  std::filesystem::path program;  // a bare name is looked up on PATH
  std::vector<std::string> arguments;
  // Laid over the inherited environment: a value sets the variable, none removes it.
  std::map<std::string, std::optional<std::string>> environment;
  bool inheritEnvironment = true;
  std::filesystem::path workingDirectory;  // empty: the caller's
  // Called for every line of standard output / error, on a reader thread of the process.
  // Lines end at LF, CR LF or CR; a last line without an end counts too.
  std::function<void(const std::string&)> onStdoutLine;
  std::function<void(const std::string&)> onStderrLine;
  size_t keepLines = 1000;  // per stream; the oldest are dropped beyond it
  // Start it in a session of its own (setsid), as a service or a detached tool is.
  bool newSession = false;
  // When set, standard output and error go to this file (appended, created 0600) instead of
  // being captured: for processes that outlive their starter.
  std::filesystem::path outputFile;
  // Descriptors handed to the child: child descriptor number -> the caller's descriptor.
  std::map<int, int> passDescriptors;
};

struct ExitStatus {
  int exitCode = 0;      // the code it exited with, or 128 + signal when it crashed
  bool crashed = false;  // ended by a signal
  int signal = 0;
  bool operator==(const ExitStatus&) const = default;
};

class Process {
 public:
  // Start failures carry the system code (2 program not found, 5 not executable).
  static Result<std::unique_ptr<Process>> start(ProcessOptions options);
  // A process still running when its object goes is killed and reaped.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  std::optional<ExitStatus> exitStatus();  // none while running
  std::optional<ExitStatus> waitFor(std::chrono::milliseconds limit);
  ExitStatus wait();
  void terminate();  // SIGTERM
  void kill();       // SIGKILL
  // Asks it to end, waits `termLimit`, then kills it and waits `killLimit` more.
  std::optional<ExitStatus> stop(std::chrono::milliseconds termLimit,
                                 std::chrono::milliseconds killLimit);
  // Lets it run on: the object no longer kills it, a thread of its own reaps it.
  void detach();
  void closeStdin();
  bool writeStdin(const std::string& data);

  // Captured lines so far (up to keepLines each); complete once outputDone().
  std::vector<std::string> stdoutLines() const;
  std::vector<std::string> stderrLines() const;
  uint64_t stdoutBytes() const;
  uint64_t stderrBytes() const;
  // Waits until both output streams ended (the process and its children closed them).
  bool waitOutputDone(std::chrono::milliseconds limit);

  struct State;

 private:
  Process() = default;
  pid_t pid_ = -1;
  int pidFd_ = -1;
  int stdinFd_ = -1;
  bool detached_ = false;
  std::shared_ptr<State> state_;
};

struct CommandResult {
  int exitCode = 0;
  std::string standardOutput;
  std::string standardError;
  bool timedOut = false;  // killed at the limit
};
// Runs a console tool to its end and collects its output (killed when `limit` runs out).
Result<CommandResult> runCommand(const std::filesystem::path& program,
                                 const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds limit = std::chrono::seconds(30),
                                 const std::map<std::string, std::optional<std::string>>& env = {});

// The first executable file of that name in a folder of the PATH; none when there is none.
std::optional<std::filesystem::path> findOnPath(const std::string& name);

struct ProcessEntry {
  pid_t pid = 0;
  uint32_t uid = 0;
  std::filesystem::path executable;  // empty when it cannot be read
};
std::vector<ProcessEntry> listProcesses();
// Processes whose image is exactly this file (same path once canonical, or the same file
// identity), optionally of one user only. Never matches by file name alone.
std::vector<pid_t> findProcessesByExecutable(const std::filesystem::path& executable,
                                             std::optional<uint32_t> uid = std::nullopt);
// The process that listens on a local TCP port (IPv4 or IPv6), from /proc/net/tcp{,6}.
std::optional<pid_t> tcpListenerOwner(uint16_t port);

}  // namespace vusk::platform
