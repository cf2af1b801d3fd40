/*
 * Chains its runs instead of repeating a timer: the end of one run schedules the next, so a run
 * and a timer are not pending together.
 */
#include "screens/tools/monitor/second_refresh.h"

#include "foundation/started_task.h"

namespace vusk::screens::tools {

SecondRefresh::SecondRefresh(Clock& clock, Millis every, Run run)
    : clock_(clock), every_(every), run_(std::move(run)) {}

SecondRefresh::~SecondRefresh() {
  *alive_ = false;
  if (timer_) clock_.cancel(*timer_);
}

void SecondRefresh::start() {
  if (started_) return;
  started_ = true;
  tick();
}

void SecondRefresh::tick() {
  timer_.reset();
  running_ = true;
  const std::shared_ptr<bool> alive = alive_;
  StartedPtr<bool> run = startTask(run_());
  whenDone(run, [this, alive] {
    // The shared flag outlives the object, so it is read before any member.
    if (!*alive) return;
    running_ = false;
    timer_ = clock_.schedule(every_, [this] { tick(); });
  });
}

}  // namespace vusk::screens::tools
