#pragma once

// The hooks the app controller hands its quit coordinator: the quit intent (no connect is
// accepted after it, the wake recovery stops and its marker goes) and the session test.

#include <functional>

#include "core/core_session.h"
#include "core/wake_recovery.h"

namespace vusk {

struct QuitIntentParts {
  ConnectIntent* intent = nullptr;
  // Supersedes the connect runs in flight (the controller's generation counter).
  std::function<void()> bumpGeneration;
  std::function<void()> cancelVpnSessionAttempts;
  WakeRecovery* wakeRecovery = nullptr;        // none when never made
  WakeRecoveryMarkerStore* markers = nullptr;  // none when there is no preference store
};

// In order: quitting flag and a disconnect intent, generation bump, session attempts
// cancelled, wake recovery cancelled, marker removed without waiting (errors ignored).
std::function<void()> makeRecordQuitIntent(QuitIntentParts parts);

}  // namespace vusk
