#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vusk::platform {

// Running a step elevated (ShellExecute "runas", the elevated PowerShell script).
//
// How the local backend elevates is a setting: VUSK_ELEVATION = "direct" (default: run the
// program as it is), "pkexec" (through pkexec when not already root), "cancel" (the user
// refuses the prompt: code 5) or "fail" (the launch fails: code 31). setElevationMode
// overrides the variable within the process.
enum class ElevationMode { Direct, Pkexec, Cancel, Fail };

struct ElevationResult {
  // ShellExecute's value: greater than 32 on success, 5 when the user refused the prompt,
  // 2 when the program is missing, 31 for any other failure.
  int code = 0;
  bool ok() const { return code > 32; }
  bool cancelled() const { return code == 5; }
  int processId = 0;
  std::optional<int> exitCode;  // only when waited for
};

ElevationMode elevationMode();
void setElevationMode(std::optional<ElevationMode> mode);

// Starts the program elevated and returns at once (like ShellExecute), or waits for it up to
// `wait` when given. The arguments are passed as they are, never through a shell.
ElevationResult runElevated(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments,
                            std::optional<std::chrono::milliseconds> wait = std::nullopt);

}  // namespace vusk::platform
