#include "backends/backends.h"

namespace vusk::runner {

// Placeholder until the window and its backends join: nothing registered yet.
QStringList registerRunnerBackends(const RunnerBackendHooks&) { return {}; }

}  // namespace vusk::runner
