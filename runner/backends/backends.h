#pragma once

// The platform backends the client module talks to over its channels, registered in their
// fixed order before the module runs.

#include <QStringList>
#include <functional>

namespace vusk::runner {

struct RunnerBackendHooks {
  // Runs synchronously when the desktop session ends, before the client hears of it.
  std::function<void()> sessionEndReset;
};

// Registers every backend and returns their names in registration order.
QStringList registerRunnerBackends(const RunnerBackendHooks& hooks);

}  // namespace vusk::runner
