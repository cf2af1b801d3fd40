/*
 * Delays and merges repeated work, keyed by function tag, with timers from a Clock. Debouncer
 * restarts its timer on each call and runs the latest action; Throttler keeps the first action and
 * drops later ones until it has run. Both keep one timer entry per tag, which is removed just
 * before the action runs. The shared instances are built on first use, or at once by
 * initTaskRegistries() on a given clock.
 */
#include "foundation/task_registry.h"

#include <memory>
#include <vector>

namespace vusk {

QString functionTagName(FunctionTag tag) {
  switch (tag) {
    case FunctionTag::updateClashConfig:
      return QStringLiteral("updateClashConfig");
    case FunctionTag::setupClashConfig:
      return QStringLiteral("setupClashConfig");
    case FunctionTag::updateStatus:
      return QStringLiteral("updateStatus");
    case FunctionTag::updateGroups:
      return QStringLiteral("updateGroups");
    case FunctionTag::addCheckIpNum:
      return QStringLiteral("addCheckIpNum");
    case FunctionTag::applyProfile:
      return QStringLiteral("applyProfile");
    case FunctionTag::savePreferences:
      return QStringLiteral("savePreferences");
    case FunctionTag::changeProxy:
      return QStringLiteral("changeProxy");
    case FunctionTag::checkIp:
      return QStringLiteral("checkIp");
    case FunctionTag::logs:
      return QStringLiteral("logs");
    case FunctionTag::autoLaunch:
      return QStringLiteral("autoLaunch");
    case FunctionTag::renderPause:
      return QStringLiteral("renderPause");
  }
  return QString();
}

// Debouncer and Throttler do not consult this table; they use the duration they are passed. The
// reference points into a static table and stays valid after the call.
const TaskKeySpec& taskKeySpec(FunctionTag tag) {
  using R = TaskRegistryKind;
  static const std::vector<TaskKeySpec> table = {
      {FunctionTag::updateClashConfig, R::debounce, Millis(600)},
      {FunctionTag::setupClashConfig, R::debounce, Millis(600)},
      {FunctionTag::updateStatus, R::debounce, Millis(300)},
      {FunctionTag::updateGroups, R::debounce, Millis(600)},
      {FunctionTag::addCheckIpNum, R::debounce, Millis(600)},
      {FunctionTag::applyProfile, R::debounce, Millis(600)},
      {FunctionTag::savePreferences, R::debounce, Millis(600)},
      {FunctionTag::changeProxy, R::debounce, Millis(600)},
      {FunctionTag::checkIp, R::debounce, Millis(1200)},
      {FunctionTag::logs, R::throttle, Millis(300)},
      {FunctionTag::autoLaunch, R::debounce, Millis(600)},
      {FunctionTag::renderPause, R::throttle, Millis(5000)},
  };
  for (const auto& spec : table) {
    if (spec.tag == tag) return spec;
  }
  // A tag without a row gets the first one: debounce, 600 ms.
  return table.front();
}

// ---------------------------------------------------------------------------------------------

Debouncer::~Debouncer() {
  for (auto& [key, id] : timers_) {
    if (id) clock_.cancel(*id);
  }
}

// With 600 ms, calls at 0, 100 and 200 ms lead to one run at 800 ms, with the action of the last
// call.
void Debouncer::debounceTask(FunctionTag key, std::function<void()> action, Millis duration) {
  auto& entry = timers_[key];
  if (entry) clock_.cancel(*entry);
  entry = clock_.schedule(duration, [this, key, action = std::move(action)] {
    // Erased before the action runs, so the action can schedule the same tag again without its new
    // entry being removed afterwards.
    timers_.erase(key);
    action();
  });
}

// The action is dropped without running. The key stays in the map with an empty entry, which is
// why hasPendingTask() tests both.
void Debouncer::cancelTask(FunctionTag key) {
  auto it = timers_.find(key);
  if (it == timers_.end()) return;
  if (it->second) clock_.cancel(*it->second);
  it->second.reset();
}

bool Debouncer::hasPendingTask(FunctionTag key) const {
  auto it = timers_.find(key);
  return it != timers_.end() && it->second.has_value();
}

Throttler::~Throttler() {
  for (auto& [key, id] : timers_) {
    if (id) clock_.cancel(*id);
  }
}

// Returns true when the call was dropped because a task is already pending. With 300 ms, calls at
// 0, 100 and 200 ms lead to one run at 300 ms, with the action of the first call.
bool Throttler::throttleTask(FunctionTag key, std::function<void()> action, Millis duration) {
  auto& entry = timers_[key];
  if (entry) return true;
  entry = clock_.schedule(duration, [this, key, action = std::move(action)] {
    timers_.erase(key);
    action();
  });
  return false;
}

void Throttler::cancelTask(FunctionTag key) {
  auto it = timers_.find(key);
  if (it == timers_.end()) return;
  if (it->second) clock_.cancel(*it->second);
  it->second.reset();
}

bool Throttler::hasPendingTask(FunctionTag key) const {
  auto it = timers_.find(key);
  return it != timers_.end() && it->second.has_value();
}

namespace {
struct Registries {
  std::unique_ptr<Debouncer> debouncer;
  std::unique_ptr<Throttler> throttler;
  Clock* clock = nullptr;
};
Registries& registries() {
  systemClock();  // outlives the registries, which cancel their timers when destroyed
  static Registries r;
  return r;
}
}  // namespace

Debouncer& debouncer() {
  auto& r = registries();
  if (!r.debouncer) r.debouncer = std::make_unique<Debouncer>(r.clock ? *r.clock : systemClock());
  return *r.debouncer;
}

Throttler& throttler() {
  auto& r = registries();
  if (!r.throttler) r.throttler = std::make_unique<Throttler>(r.clock ? *r.clock : systemClock());
  return *r.throttler;
}

// Replacing the instances cancels their pending tasks on the old clock, so that clock must still
// exist here. References taken earlier from debouncer() or throttler() become invalid. The new
// clock is kept by address and must outlive the registries.
void initTaskRegistries(Clock& clock) {
  auto& r = registries();
  r.clock = &clock;
  r.debouncer = std::make_unique<Debouncer>(clock);
  r.throttler = std::make_unique<Throttler>(clock);
}

}  // namespace vusk
