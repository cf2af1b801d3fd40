// A tiny service for the service manager tests. Options: --record <file> (appends one line per
// event), --exit-code <n> (the service-specific exit code reported at STOP; 0 reports success),
// --no-dispatcher (behaves like a program that never connects), --exit-at-once.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process_info.h"
#include "platform/service_manager.h"

namespace pf = vusk::platform;

namespace {
// Empty means no recording, so a run without --record leaves no file behind.
std::string gRecord;
uint32_t gExitCode = 0;
// Set by the service main callback once the handler is registered; the STOP branch of handler
// reports through it.
pf::ServiceStatusHandle gHandle = nullptr;

void record(const std::string& line) {
  if (gRecord.empty()) return;
  // The temporary stream closes at the end of the statement, so each line is written out before
  // the caller goes on.
  std::ofstream(gRecord, std::ios::app) << line << "\n";
}

uint32_t handler(uint32_t control, uint32_t eventType, uint32_t sessionId) {
  switch (control) {
    case pf::service::kControlStop: {
      // Recorded before the stopped status goes out, so a test that has seen the stopped state
      // finds this line in the file.
      record("STOP");
      pf::ServiceStatus s;
      s.currentState = pf::service::kStopped;
      // With --exit-code 42 the status carries kServiceSpecificError and 42, which a query shows
      // as 1066 and 42.
      if (gExitCode) {
        s.win32ExitCode = pf::win32::kServiceSpecificError;
        s.serviceSpecificExitCode = gExitCode;
      }
      pf::setServiceStatus(gHandle, s);
      return 0;
    }
    case pf::service::kControlInterrogate:
      record("INTERROGATE");
      return 0;
    case pf::service::kControlSessionChange:
      record("SESSIONCHANGE " + std::to_string(eventType) + " " + std::to_string(sessionId));
      return 0;
    default:
      return pf::win32::kCallNotImplemented;
  }
}
}  // namespace

int main(int argc, char** argv) {
  bool noDispatcher = false, exitAtOnce = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that takes a value is ignored when it is the last argument; ++i steps over the
    // value so it is not read as an option.
    if (a == "--record" && i + 1 < argc) gRecord = argv[++i];
    if (a == "--exit-code" && i + 1 < argc) gExitCode = static_cast<uint32_t>(std::atoi(argv[++i]));
    if (a == "--no-dispatcher") noDispatcher = true;
    if (a == "--exit-at-once") exitAtOnce = true;
  }
  if (exitAtOnce) return 3;
  if (noDispatcher) {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
  }
  const bool served = pf::startServiceCtrlDispatcher("", [](const std::vector<std::string>& args) {
    const char* pd = std::getenv("ProgramData");
    std::string all;
    // The comma is added only once something is there, so {"svc", "one arg"} becomes "svc,one
    // arg".
    for (const auto& a : args) all += (all.empty() ? "" : ",") + a;
    record("MAIN " + all +
           " session=" + std::to_string(pf::processSessionId(::getpid()).value_or(99)) +
           " programdata=" + (pd ? pd : "") +
           " scm=" + (pf::startedByServiceManager() ? "yes" : "no") +
           " leak=" + (std::getenv("VUSK_TEST_STARTER_ONLY") ? "yes" : "no"));
    // Registration comes first because both status reports need the handle it returns.
    gHandle = pf::registerServiceCtrlHandlerEx("", handler);
    pf::ServiceStatus s;
    s.currentState = pf::service::kRunning;
    s.controlsAccepted = pf::service::kAcceptStop | pf::service::kAcceptSessionChange;
    pf::setServiceStatus(gHandle, s);
  });
  // Exit code 2 is what the tests look for when a process was not started by the manager.
  if (!served) {
    std::fprintf(stderr, "not started by the service manager (%d)\n", pf::lastServiceError());
    return 2;
  }
  record("DISPATCHER RETURNED");
  return 0;
}
