#pragma once

// The one-second reload of the connections and monitor pages: one run at once, then one a
// second after each run ended, so a core that is slow to answer never gets two reads at a
// time. Stops when it goes; a run still waiting then finishes without calling back.

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"

namespace vusk::screens::tools {

class SecondRefresh {
 public:
  using Run = std::function<QCoro::Task<void>()>;
  SecondRefresh(Clock& clock, Millis every, Run run);
  ~SecondRefresh();
  SecondRefresh(const SecondRefresh&) = delete;
  SecondRefresh& operator=(const SecondRefresh&) = delete;

  // Starts the first run; later calls do nothing.
  void start();
  bool running() const { return running_; }

 private:
  void tick();

  Clock& clock_;
  Millis every_;
  Run run_;
  std::optional<Clock::TimerId> timer_;
  bool started_ = false;
  bool running_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::tools
