#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "foundation/clock.h"

namespace vusk {

// The keys of the debounce and throttle registries.
enum class FunctionTag {
  updateClashConfig,
  setupClashConfig,
  updateStatus,
  updateGroups,
  addCheckIpNum,
  applyProfile,
  savePreferences,
  changeProxy,
  checkIp,
  logs,
  autoLaunch,
  renderPause,
};

QString functionTagName(FunctionTag tag);

enum class TaskRegistryKind { debounce, throttle };

// The table of task keys in use: which registry and which delay.
struct TaskKeySpec {
  FunctionTag tag;
  TaskRegistryKind registry;
  Millis delay;
};
const TaskKeySpec& taskKeySpec(FunctionTag tag);

inline constexpr Millis kDefaultDebounce{600};

// Runs only the last request of a burst, after a quiet period. Arguments are bound into the
// action by the caller (the last request's action runs).
class Debouncer {
 public:
  explicit Debouncer(Clock& clock) : clock_(clock) {}
  ~Debouncer();
  Debouncer(const Debouncer&) = delete;
  Debouncer& operator=(const Debouncer&) = delete;

  void debounceTask(FunctionTag key, std::function<void()> action,
                    Millis duration = kDefaultDebounce);
  // With the delay of the key table.
  void debounceTaskByTable(FunctionTag key, std::function<void()> action) {
    debounceTask(key, std::move(action), taskKeySpec(key).delay);
  }
  void cancelTask(FunctionTag key);
  bool hasPendingTask(FunctionTag key) const;

 private:
  Clock& clock_;
  std::map<FunctionTag, std::optional<Clock::TimerId>> timers_;
};

// Runs the first request of a window at the end of the window and drops the others.
class Throttler {
 public:
  explicit Throttler(Clock& clock) : clock_(clock) {}
  ~Throttler();
  Throttler(const Throttler&) = delete;
  Throttler& operator=(const Throttler&) = delete;

  // True when the request was dropped, false when it was scheduled.
  bool throttleTask(FunctionTag key, std::function<void()> action, Millis duration);
  void cancelTask(FunctionTag key);
  bool hasPendingTask(FunctionTag key) const;

 private:
  Clock& clock_;
  std::map<FunctionTag, std::optional<Clock::TimerId>> timers_;
};

// The process-wide registries, on the clock given to initTaskRegistries (the system clock when
// used before).
Debouncer& debouncer();
Throttler& throttler();
void initTaskRegistries(Clock& clock);

}  // namespace vusk
