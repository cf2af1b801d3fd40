#include "core/quit_wiring.h"

#include "foundation/serial_chain.h"

namespace vusk {

namespace {
CorrelatedTask<void> clearMarkerDetached(WakeRecoveryMarkerStore* markers) {
  try {
    co_await markers->clear();
  } catch (...) {
  }
}
}  // namespace

std::function<void()> makeRecordQuitIntent(QuitIntentParts parts) {
  return [parts] {
    if (parts.intent) {
      parts.intent->quitting = true;
      parts.intent->recordDisconnect();
    }
    if (parts.bumpGeneration) parts.bumpGeneration();
    if (parts.cancelVpnSessionAttempts) parts.cancelVpnSessionAttempts();
    if (parts.wakeRecovery) parts.wakeRecovery->cancelWakeRecoveryForQuit();
    if (parts.markers) {
      auto detached = clearMarkerDetached(parts.markers);
    }
  };
}

}  // namespace vusk
