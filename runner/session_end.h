#pragma once

namespace vusk::runner {

// The session-end reset of the client's own system proxy, run synchronously before the client
// hears of the session's end.
void resetOwnProxyAtSessionEnd();

}  // namespace vusk::runner
