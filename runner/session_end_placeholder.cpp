#include "session_end.h"

namespace vusk::runner {

// Placeholder until the reset joins.
void resetOwnProxyAtSessionEnd() {}

}  // namespace vusk::runner
