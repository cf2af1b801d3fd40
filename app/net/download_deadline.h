#pragma once

#include "foundation/clock.h"

namespace vusk {

// One routed download's time budget: `total`, of which `reserve` is held back for the last
// route, measured on the clock's monotonic time from creation.
class DownloadDeadline {
 public:
  DownloadDeadline(Clock& clock, Millis total, Millis reserve = Millis(0))
      : clock_(&clock), total_(total), reserve_(reserve), start_(clock.monotonic()) {}
  Millis total() const { return total_; }
  Millis reserve() const { return reserve_; }
  Millis elapsed() const { return clock_->monotonic() - start_; }
  // total - elapsed - (reserve unless asked for the last route); may be zero or negative.
  Millis remaining(bool lastRoute = false) const {
    return total_ - elapsed() - (lastRoute ? Millis(0) : reserve_);
  }
  Clock& clock() const { return *clock_; }

 private:
  Clock* clock_;
  Millis total_;
  Millis reserve_;
  Millis start_;
};
inline Millis remainingDownloadTime(const DownloadDeadline& d, bool lastRoute = false) {
  return d.remaining(lastRoute);
}

}  // namespace vusk
