#include "service/windows/service_shell.h"

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/process_info.h"
#include "platform/service_manager.h"
#include "service/hub/core_runtime.h"
#include "service/hub/helper_clock.h"
#include "service/transport/pipe_server.h"
#include "service/windows/command_line.h"
#include "service/windows/helper_main.h"

namespace vusk::helper {
namespace {

std::atomic<platform::ServiceStatusHandle> gStatusHandle{nullptr};
std::atomic<std::uint32_t> gLogoffWorkers{0};
std::mutex gExitMutex;
std::function<void(int)> gExit;

void exitProcess(int code) {
  std::function<void(int)> fn;
  {
    std::lock_guard lock(gExitMutex);
    fn = gExit;
  }
  if (fn) return fn(code);
  std::cerr.flush();
  std::_Exit(code);
}

platform::ServiceStatus report(std::uint32_t state, std::uint32_t accepted, std::uint32_t win32,
                               std::uint32_t specific) {
  platform::ServiceStatus s;
  s.serviceType = platform::service::kWin32OwnProcess;
  s.currentState = state;
  s.controlsAccepted = accepted;
  s.win32ExitCode = win32;
  s.serviceSpecificExitCode = specific;
  return s;
}

void failureReport(platform::ServiceStatusHandle handle) {
  platform::setServiceStatus(handle,
                             report(platform::service::kStopped, 0, kErrorServiceSpecific, 1));
}

}  // namespace

void setProcessExit(std::function<void(int)> exitFn) {
  std::lock_guard lock(gExitMutex);
  gExit = std::move(exitFn);
}

std::uint32_t serviceControlHandler(std::uint32_t control, std::uint32_t eventType,
                                    std::uint32_t sessionId) {
  switch (control) {
    case platform::service::kControlStop: {
      {
        std::lock_guard operation(coreOperationLock());
        helperStopCore();
        // The process ends without waiting for its children: a core started in the 300 ms
        // before the end would run on, with rights and unwatched.
        refuseCoreStarts();
      }
      if (auto handle = gStatusHandle.load())
        platform::setServiceStatus(handle, report(platform::service::kStopped, 0, 0, 0));
      try {
        std::thread([] {
          helperClock().sleepFor(std::chrono::milliseconds(300));
          exitProcess(0);
        }).detach();
      } catch (const std::system_error&) {
        exitProcess(0);  // the core is stopped and the stop reported: end now, not never
      }
      return 0;
    }
    case platform::service::kControlInterrogate:
      return 0;
    case platform::service::kControlSessionChange:
      if (eventType < 1 || eventType > 11) return kErrorCallNotImplemented;
      if (eventType == platform::service::kWtsSessionLogoff) {
        gLogoffWorkers.fetch_add(1);
        try {
          std::thread(sessionLogoffWorker, sessionId).detach();
        } catch (const std::system_error&) {
          // Without a thread the clean-up runs here: the user's core must not outlive the logoff.
          sessionLogoffWorker(sessionId);
        }
      }
      return 0;
    default:
      return kErrorCallNotImplemented;
  }
}

std::uint32_t logoffWorkersStarted() { return gLogoffWorkers.load(); }

void helperServiceMain(const std::vector<std::string>& /*args: not used*/,
                       const ServerRunner& runServer) {
  const auto name = serviceNameArg();
  auto handle = platform::registerServiceCtrlHandlerEx(name.value_or(""), serviceControlHandler);
  if (!handle) return;
  platform::ServiceStatusHandle none = nullptr;
  gStatusHandle.compare_exchange_strong(none, handle);
  if (!name) {
    std::cerr << "helper: 服务模式缺少 --service-name,拒绝启动\n";
    failureReport(handle);
    return;
  }
  if (!platform::setServiceStatus(
          handle, report(platform::service::kRunning, kServiceAcceptedControls, 0, 0)))
    return;
  if (auto error = runServer ? runServer() : std::optional<std::string>("no server")) {
    std::cerr << "helper: " << *error << "\n";
    failureReport(handle);
  }
}

int runHelperProcess() {
  const ServerRunner serve = [] {
    HelperServerOptions options;
    options.routes = helperRoutes();
    return runHelperServer(std::move(options));
  };
  HelperEntryEnv env;
  env.startServiceDispatcher = [serve](const std::string& name) {
    return platform::startServiceCtrlDispatcher(
        name, [serve](const std::vector<std::string>& args) { helperServiceMain(args, serve); });
  };
  env.isElevated = [] { return platform::isElevated(); };
  env.runServer = serve;
  env.err = &std::cerr;
  return helperMain(env);
}

}  // namespace vusk::helper
