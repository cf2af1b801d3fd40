#pragma once

#include <chrono>

namespace vusk::helper {

// The helper's monotonic time and sleeps. The supervisor's one-second polls and its 20 s and
// 60 s windows go through it, so tests run them on virtual time.
class HelperClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~HelperClock() = default;
  virtual TimePoint now() = 0;
  virtual void sleepFor(std::chrono::milliseconds span) = 0;
};

HelperClock& helperClock();
// Replaces the process's clock (none restores the real one). The caller keeps `clock` alive.
void setHelperClock(HelperClock* clock);

}  // namespace vusk::helper
