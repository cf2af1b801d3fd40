#pragma once

// Page controls start their operations without waiting for them; the page model keeps the
// started tasks that still run, so that each runs to its end.

#include <algorithm>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/started_task.h"

namespace vusk::panel_api {

using RunningTasks = std::vector<StartedPtr<bool>>;

// Starts `task`, forgetting the tasks of `running` that have ended.
inline void startKept(RunningTasks& running, QCoro::Task<void> task) {
  running.erase(std::remove_if(running.begin(), running.end(),
                               [](const StartedPtr<bool>& s) { return s->done; }),
                running.end());
  StartedPtr<bool> started = startTask(std::move(task));
  if (!started->done) running.push_back(std::move(started));
}

inline void startKept(RunningTasks& running, QCoro::Task<bool> task) {
  running.erase(std::remove_if(running.begin(), running.end(),
                               [](const StartedPtr<bool>& s) { return s->done; }),
                running.end());
  StartedPtr<bool> started = startTask(std::move(task));
  if (!started->done) running.push_back(std::move(started));
}

}  // namespace vusk::panel_api
