#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vusk::testbed {

struct CoreOptions {
  std::filesystem::path home;        // "-d": the only folder the core reads or writes
  std::filesystem::path configFile;  // "-f"
  std::vector<std::string> argv;     // recorded when the fault file asks for it
  bool printLogs = false;            // echo log lines on stdout (errors on stderr)
  bool exitProcessOnFault = false;   // an exit fault ends the process at once (the executable)
  bool ephemeralMixedPort = false;   // bind a free port instead of the configured mixed-port
  int streamIntervalMs = 1000;       // period of /traffic and /memory samples
  int faultPollMs = 100;             // how often the fault-control file is re-read
};

struct LogEntry {
  std::string level;  // debug, info, warning, error
  std::string payload;
};

class CoreRuntime;
class CoreThread;

// The stand-in core, started in-process on a thread of its own (so a test may block its own
// thread, e.g. on curl, while the core keeps answering).
class TestbedCore {
 public:
  explicit TestbedCore(CoreOptions options);
  ~TestbedCore();
  TestbedCore(const TestbedCore&) = delete;
  TestbedCore& operator=(const TestbedCore&) = delete;

  // Reads the configuration and opens the controller, the pipe socket and the inbound ports.
  // False (with error()) when the configuration is bad; a busy port is logged, not fatal.
  bool start();
  void stop();
  std::string error() const;

  int controllerPort() const;  // 0 when there is no TCP controller
  int mixedPort() const;       // 0 when the mixed port is off or could not be opened
  int listenerPort(const std::string& name) const;
  std::filesystem::path pipeSocket() const;  // empty when there is no pipe controller
  std::filesystem::path unixSocket() const;  // "external-controller-unix", empty when off
  std::string secret() const;

  // Set once a fault-control switch ended the core (exitAfterMs).
  std::optional<int> exitCode() const;

  std::vector<LogEntry> logs() const;
  // Waits (really) for a log line holding `text`; true when one came.
  bool waitForLog(const std::string& text, int timeoutMs) const;
  void log(const std::string& level, const std::string& payload);

 private:
  std::unique_ptr<CoreThread> thread_;
};

// "-t": the reason the configuration is refused, or none when it is good.
std::optional<std::string> checkConfigFile(const std::filesystem::path& home,
                                           const std::filesystem::path& file);

// The VuskCore command line ("-d <home> -f <config>", "-t", "-v"); returns the exit code.
int runCoreMain(int argc, char** argv);

}  // namespace vusk::testbed
