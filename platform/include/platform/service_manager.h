#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace vusk::platform {

// The Windows Service Control Manager, stood in by a service table file
// ("<platform root>/Services/services.json", 0600 in a 0700 folder) and real processes.
//
// start spawns the service's stored command line (split by the Windows rules) in a session
// of its own with the environment of a service (not its starter's: only PATH, locale, HOME and
// the platform root setting pass through) plus ProgramData = the platform's program-data
// folder and the control environment that lets the service's dispatcher connect. Its login
// session is the kernel's, inherited from the starter: a manager run outside any login (as a
// system service is) starts services in session 0. The dispatcher (below) runs in the service
// process, serves a control socket and writes the status reports into the table; controls
// (STOP, INTERROGATE, SESSIONCHANGE) reach the registered handler through that socket. A service
// process that dies without reporting STOPPED is shown STOPPED with exit code 1067, as Windows
// does.
//
// Errors: 1060 no such service, 1073 exists already, 1056 running already, 1062 not started,
// 1052 control not accepted, 1061 cannot accept controls now, 1053 the process did not connect
// to the dispatcher in time, 1072 marked for deletion, 2 binary missing, 5 access denied.

namespace service {
inline constexpr uint32_t kWin32OwnProcess = 0x10;
// states
inline constexpr uint32_t kStopped = 1;
inline constexpr uint32_t kStartPending = 2;
inline constexpr uint32_t kStopPending = 3;
inline constexpr uint32_t kRunning = 4;
inline constexpr uint32_t kContinuePending = 5;
inline constexpr uint32_t kPausePending = 6;
inline constexpr uint32_t kPaused = 7;
// controls
inline constexpr uint32_t kControlStop = 1;
inline constexpr uint32_t kControlPause = 2;
inline constexpr uint32_t kControlContinue = 3;
inline constexpr uint32_t kControlInterrogate = 4;
inline constexpr uint32_t kControlShutdown = 5;
inline constexpr uint32_t kControlSessionChange = 14;
// controls accepted
inline constexpr uint32_t kAcceptStop = 0x1;
inline constexpr uint32_t kAcceptPauseContinue = 0x2;
inline constexpr uint32_t kAcceptShutdown = 0x4;
inline constexpr uint32_t kAcceptSessionChange = 0x80;
// start types
inline constexpr uint32_t kAutoStart = 2;
inline constexpr uint32_t kDemandStart = 3;
inline constexpr uint32_t kDisabled = 4;
// session change events (WTS_*)
inline constexpr uint32_t kWtsSessionLogon = 5;
inline constexpr uint32_t kWtsSessionLogoff = 6;
}  // namespace service

// The SERVICE_STATUS record (plus the process id of SERVICE_STATUS_PROCESS).
struct ServiceStatus {
  uint32_t serviceType = service::kWin32OwnProcess;
  uint32_t currentState = service::kStopped;
  uint32_t controlsAccepted = 0;
  uint32_t win32ExitCode = 0;
  uint32_t serviceSpecificExitCode = 0;
  uint32_t checkPoint = 0;
  uint32_t waitHint = 0;
  int processId = 0;
  bool operator==(const ServiceStatus&) const = default;
};

struct ServiceConfig {
  std::string name;
  std::string displayName;
  std::string binaryPath;  // the command line: executable and options, Windows-quoted
  uint32_t startType = service::kDemandStart;
  bool operator==(const ServiceConfig&) const = default;
};

class ServiceManager {
 public:
  ServiceManager() = default;                          // table under the platform root
  explicit ServiceManager(std::filesystem::path dir);  // table in a folder of one's own

  Status createService(const ServiceConfig& config);
  // Removes a stopped service at once; a running one is marked and removed when it stops.
  Status deleteService(const std::string& name);
  Result<ServiceConfig> queryConfig(const std::string& name) const;
  Result<ServiceStatus> queryStatus(const std::string& name) const;
  std::vector<std::string> serviceNames() const;
  // The services a process hosts (what `tasklist /svc` shows for a pid).
  std::vector<std::string> servicesInProcess(int pid) const;
  // Spawns the service and waits until its dispatcher connected (limit: setStartTimeout).
  // The service then reports RUNNING (or STOPPED) itself. `extraArgs` reach ServiceMain after
  // the service name (not the process command line), as with StartService.
  Status startService(const std::string& name, const std::vector<std::string>& extraArgs = {});
  // Delivers a control and gives the status after the handler returned. A handler's own error
  // code comes back as the error.
  Result<ServiceStatus> controlService(const std::string& name, uint32_t control,
                                       uint32_t eventType = 0, uint32_t sessionId = 0);
  // Polls the status until it is `state` (or the limit runs out: 258 with the last status).
  Result<ServiceStatus> waitForState(const std::string& name, uint32_t state,
                                     std::chrono::milliseconds limit) const;
  // A user session changed: every running service that accepts SESSIONCHANGE gets it.
  void notifySessionChange(uint32_t eventType, uint32_t sessionId);

  void setStartTimeout(std::chrono::milliseconds limit) { startTimeout_ = limit; }
  std::filesystem::path directory() const;

 private:
  std::filesystem::path dir_;
  std::chrono::milliseconds startTimeout_{30000};
};

// ---------------------------------------------------------------------------- service side

// The control handler a service registers (HandlerEx). `sessionId` carries the
// WTSSESSION_NOTIFICATION's dwSessionId for SESSIONCHANGE, else 0. Returns a system code
// (0, or 120 for a control it does not implement).
using ServiceControlHandler =
    std::function<uint32_t(uint32_t control, uint32_t eventType, uint32_t sessionId)>;
using ServiceMain = std::function<void(const std::vector<std::string>& args)>;
struct ServiceStatusHandleTag;
using ServiceStatusHandle = ServiceStatusHandleTag*;

// StartServiceCtrlDispatcher: false (at once) when the process was not spawned by the service
// manager emulation for a service (no or a forged control environment). Otherwise runs
// `serviceMain` on a thread of its own, serves controls on the calling thread and returns true
// once the service reported STOPPED. Like Windows, the name of an own-process service is
// not checked.
bool startServiceCtrlDispatcher(const std::string& name, ServiceMain serviceMain);
// RegisterServiceCtrlHandlerEx: null outside a running dispatcher (lastServiceError 1063).
ServiceStatusHandle registerServiceCtrlHandlerEx(const std::string& name,
                                                 ServiceControlHandler handler);
// SetServiceStatus: the report reaches the table at once (queries see it).
Status setServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status);
int lastServiceError();

// ---------------------------------------------------------------------------- sc texts

std::string serviceStateName(uint32_t state);  // "RUNNING", "STOPPED", ...
// The block `sc query <name>` prints (SERVICE_NAME, TYPE, STATE, WIN32_EXIT_CODE, ...).
std::string formatScQuery(const std::string& name, const ServiceStatus& status);
// "[SC] <operation> FAILED <code>:\n\n<message>\n"
std::string formatScFailure(const std::string& operation, int code);
// Runs one `sc` command line (query, queryex, start, stop, interrogate, control, create,
// delete, qc) on the emulation; output as sc prints it, exit code 0 or the error code.
int runScCommand(const std::vector<std::string>& args, std::string& output,
                 ServiceManager& manager);

}  // namespace vusk::platform
