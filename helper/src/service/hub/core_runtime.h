#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core_environment.h"
#include "platform/process.h"
#include "service/hub/checked.h"
#include "service/transport/helper_protocol.h"

namespace vusk::helper {

// Environment names the core never inherits from the helper: the same list as the client
// blanks for a core it starts as the user.
inline constexpr const auto& removedCoreEnvironment = platform::coreControlEnvironment;
// The helper's own secrets and registration, and the proxy settings the client's launch also
// clears: a core running with rights gets none of them either.
inline constexpr std::array<const char*, 8> removedHelperEnvironment = {
    "AUTH",       "TOKEN",       "VUSK_CLIENT_EXE", "VUSK_CLIENT_SID",
    "http_proxy", "https_proxy", "all_proxy",       "no_proxy"};

// The environment changes for the core: every inherited name on either list (ASCII case
// ignored) is removed.
std::map<std::string, std::optional<std::string>> coreEnvironmentOverrides();

// The script of the TUN metric task (Windows PowerShell): every Wintun adapter gets interface
// metric 1 with automatic metric off; it exits with 1 while there is none.
std::string_view tunMetricScript();
// One attempt's program and arguments. The task runs with rights, so PowerShell is named by its
// absolute path under the system folder (`systemRoot`, e.g. "C:\Windows"), never found
// through the program search; hidden, without profile, with the script as the command.
struct MetricCommand {
  std::string program;
  std::vector<std::string> arguments;
  bool operator==(const MetricCommand&) const = default;
};
MetricCommand tunMetricCommand(const std::string& systemRoot);

// Runs the metric script once; its exit code and output, or the error text when it cannot run.
struct MetricRun {
  int exitCode = 0;
  std::string standardOutput;
  std::string standardError;
};
using MetricRunner = std::function<Checked<MetricRun>()>;
// The runner tunMetricWorker uses; none on this machine (there is no adapter to tune).
void setMetricRunner(MetricRunner runner);

// The process-wide core state (one core at a time).
std::mutex& coreOperationLock();
std::uint64_t coreGeneration();
std::uint32_t coreSessionId();
bool coreRunning();
std::optional<pid_t> corePid();
bool quickCrashFlag();

// Checks the request again, confines the configuration and starts the core with its output
// going to the helper log. Does not touch the slot, the generation or the session.
Checked<std::unique_ptr<platform::Process>> helperLaunchCore(const StartParams& params);
// Stops the core (the caller holds coreOperationLock); always the empty text.
std::string helperStopCore();
// Watches the core of `generation` and restarts it when it ends, at most 3 times a minute.
void coreSupervisor(std::uint64_t generation);

// The service is ending (STOP): from now on no core is started or restarted, so none outlives
// the process. The caller holds coreOperationLock, so a /start waiting for it sees the change.
void refuseCoreStarts();
inline constexpr const char* kServiceStoppingText = "helper service is stopping";

// The route handlers.
std::string handleStartRequest(const StartParams& params, const RequestContext& context);
std::string handleStopRequest();
std::string handlePurgeRequest();
HelperRoutes helperRoutes();

// Ends every other process running the core file (any user), except the helper and its core.
void sweepOrphanCores(const std::filesystem::path& corePath);

// A user session logged off: the core started from it (or one without a session) stops.
void sessionLogoffWorker(std::uint32_t session);
// After a TUN launch: tries the metric script up to 10 times, 500 ms apart.
void tunMetricWorker();

// Called by the supervisor with the new process id right after a restart's launch, before it
// keeps the process (tests only; none by default).
void setRestartHookForTesting(std::function<void(pid_t)> hook);

// Stops any core and forgets the saved request and history (tests only).
void resetCoreStateForTesting();

}  // namespace vusk::helper
