/*
 * Starts a program with the rights the current mode asks for and folds the outcome into a small
 * result code. The mode comes from a mutex-guarded override or, without one, from an environment
 * variable; two of the modes answer at once and start nothing.
 */
#include "platform/elevation.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/process.h"

namespace vusk::platform {

namespace {
std::mutex gModeMutex;
std::optional<ElevationMode> gMode;
constexpr int kShellOk = 42;
}  // namespace

ElevationMode elevationMode() {
  {
    std::lock_guard lock(gModeMutex);
    if (gMode) return *gMode;
  }
  // Without an override the variable is consulted on each call; unset or unrecognised text falls
  // through to Direct.
  const char* v = std::getenv("VUSK_ELEVATION");
  const std::string s = v ? v : "";
  if (s == "cancel") return ElevationMode::Cancel;
  if (s == "fail") return ElevationMode::Fail;
  if (s == "pkexec") return ElevationMode::Pkexec;
  return ElevationMode::Direct;
}

void setElevationMode(std::optional<ElevationMode> mode) {
  std::lock_guard lock(gModeMutex);
  gMode = mode;
}

ElevationResult runElevated(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments,
                            std::optional<std::chrono::milliseconds> wait) {
  ElevationResult r;
  const ElevationMode mode = elevationMode();
  if (mode == ElevationMode::Cancel) {
    r.code = 5;
    return r;
  }
  if (mode == ElevationMode::Fail) {
    r.code = 31;
    return r;
  }
  ProcessOptions o;
  // A process already running as root skips pkexec and starts the program itself.
  if (mode == ElevationMode::Pkexec && ::geteuid() != 0) {
    o.program = "pkexec";
    o.arguments.push_back(program.string());
  } else {
    o.program = program;
  }
  // Under pkexec the program path is already first, so arguments {"x"} give `pkexec <program> x`.
  o.arguments.insert(o.arguments.end(), arguments.begin(), arguments.end());
  o.newSession = true;
  o.outputFile = "/dev/null";
  auto p = Process::start(std::move(o));
  if (!p) {
    r.code = p.code() == 2 ? 2 : 31;
    return r;
  }
  r.code = kShellOk;
  r.processId = (*p)->pid();
  // Without a wait, or when waitFor yields nothing, the child is detached and exitCode stays
  // unset.
  if (wait) {
    if (auto e = (*p)->waitFor(*wait)) {
      r.exitCode = e->exitCode;
      // pkexec ends with 126 when the user dismissed its prompt
      if (mode == ElevationMode::Pkexec && ::geteuid() != 0 && e->exitCode == 126) r.code = 5;
      return r;
    }
  }
  (*p)->detach();
  return r;
}

}  // namespace vusk::platform
