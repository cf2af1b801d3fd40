#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vusk::helper {

// The service side of the process: the service entry the dispatcher runs, the control
// handler, and the status reports.

inline constexpr std::uint32_t kServiceAcceptedControls = 0x81;  // STOP and SESSIONCHANGE
inline constexpr std::uint32_t kErrorCallNotImplemented = 120;
inline constexpr std::uint32_t kErrorServiceSpecific = 1066;

// What the service body runs: the pipe server until it fails (its refusal or error text).
using ServerRunner = std::function<std::optional<std::string>()>;

// The service entry (called on the dispatcher's service thread): registers the control
// handler, reports RUNNING, serves, and on a server failure writes "helper: <text>" to standard
// error and reports STOPPED with the service-specific exit code 1.
void helperServiceMain(const std::vector<std::string>& args, const ServerRunner& runServer);

// The control handler: STOP stops the core, reports STOPPED and ends the process 300 ms later;
// INTERROGATE does nothing; SESSIONCHANGE with a logoff starts the logoff clean-up.
std::uint32_t serviceControlHandler(std::uint32_t control, std::uint32_t eventType,
                                    std::uint32_t sessionId);

// How the process ends after STOP (std::_Exit by default; tests record the call instead).
void setProcessExit(std::function<void(int)> exitFn);
// How many logoff clean-ups the control handler has started since the process began (each
// is counted before its worker runs, so a caller can check the count right after the call).
std::uint32_t logoffWorkersStarted();

// The real process entry's surroundings on this machine.
int runHelperProcess();

}  // namespace vusk::helper
