/*
 * Registers a handler with the bus on construction and keeps the returned id, whose presence marks
 * the listener as joined until dispose() removes it.
 */
#include "shell/composition/core_event_listener.h"

#include "core/core_log.h"

namespace vusk::shell {

ShellCoreEventListener::ShellCoreEventListener(Handler handler, CoreMessageBus& bus) : bus_(bus) {
  id_ = bus_.addLogListener(std::move(handler));
}

ShellCoreEventListener::ShellCoreEventListener(CoreLogHandler& handler, CoreMessageBus& bus)
    : ShellCoreEventListener([&handler](const Log& entry) { handler.handleCoreLogEntry(entry); },
                             bus) {}

ShellCoreEventListener::~ShellCoreEventListener() { dispose(); }

void ShellCoreEventListener::dispose() {
  // An empty id means the bus was already left, so the destructor may follow an explicit
  // dispose().
  if (!id_) return;
  bus_.removeLogListener(*id_);
  id_.reset();
}

}  // namespace vusk::shell
