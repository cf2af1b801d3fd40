#include "platform/power_events.h"

namespace vusk::platform {

int PowerEventSource::addListener(Listener listener) {
  std::lock_guard lock(mutex_);
  const int id = nextId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void PowerEventSource::removeListener(int id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

// Listeners run outside the lock, so one may add or remove listeners while it is told.
std::map<int, PowerEventSource::Listener> PowerEventSource::snapshot() const {
  std::lock_guard lock(mutex_);
  return listeners_;
}

void PowerEventSource::raiseSleep() {
  for (const auto& [id, l] : snapshot())
    if (l.onSleep) l.onSleep();
}

void PowerEventSource::raiseWake() {
  for (const auto& [id, l] : snapshot())
    if (l.onWake) l.onWake();
}

void PowerEventSource::raiseSessionEndQuery(bool closeAppOnly) {
  for (const auto& [id, l] : snapshot())
    if (l.onSessionEndQuery) l.onSessionEndQuery(closeAppOnly);
}

void PowerEventSource::raiseSessionEnd(bool ending) {
  for (const auto& [id, l] : snapshot())
    if (l.onSessionEnd) l.onSessionEnd(ending);
}

void PowerEventSource::raiseTerminateRequest() {
  for (const auto& [id, l] : snapshot())
    if (l.onTerminateRequest) l.onTerminateRequest();
}

PowerEventSource& powerEvents() {
  static PowerEventSource source;
  return source;
}

}  // namespace vusk::platform
