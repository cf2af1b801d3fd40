#pragma once

#include <filesystem>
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

// Formats a start refusal ("拒绝启动:" and the text), records it in the helper log and
// returns it.
std::string refuseStartup(const std::string& text);

// The pipe-side steps of the server's start checks; each answers its failure text or none.
struct ServerStartSteps {
  // Builds the pipe's security descriptor; the system's error text on failure.
  std::function<std::optional<std::string>()> buildPipeSecurity;
  // Creates the first pipe instance; the system's error text on failure (another helper with
  // the same service name holding the pipe, for example).
  std::function<std::optional<std::string>()> createFirstPipeInstance;
};

// The checks the pipe server makes before it serves, in this order: client registration,
// the helper's own folder and executable writable only by root and the folder's owner,
// service name, pipe security descriptor, first pipe instance. Returns the refusal text of the
// first failure (already in the helper log) or none.
std::optional<std::string> serverStartRefusal(const ServerStartSteps& steps = {});

// The first path of the helper's folder or executable that a user other than root or the
// folder's owner may change (or why it cannot be judged); none when both are safe.
std::optional<std::string> installWritableByOthers();
// The same judgement for a file already open on `fd` (at `path`): the core is hashed and
// started through such a descriptor, so nobody else may be able to change it in between.
std::optional<std::string> openFileWritableByOthers(int fd, const std::filesystem::path& path);

}  // namespace vusk::helper
