#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace vusk::helper {

// What the process entry needs of its surroundings, so that tests can drive every road.
struct HelperEntryEnv {
  // Connects to the service control manager; false when the process was not started by it.
  std::function<bool(const std::string& serviceName)> startServiceDispatcher;
  std::function<bool()> isElevated;
  // Serves until failure; returns the error's display text, or none for a clean end.
  std::function<std::optional<std::string>()> runServer;
  std::ostream* err = nullptr;
};

// The process entry: service mode when the service manager started us, else the elevated
// console mode. Returns the process exit code.
int helperMain(const HelperEntryEnv& env);

// The checks the pipe server makes before it serves, first failure wins; returns the
// "拒绝启动:" text of the first failure or none.
std::optional<std::string> serverStartRefusal();

}  // namespace vusk::helper
