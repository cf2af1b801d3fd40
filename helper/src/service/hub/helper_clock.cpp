/*
 * Keeps one process-wide clock behind an atomic pointer: callers get the installed replacement, or
 * the static steady clock while the pointer is null, without taking a lock.
 */
#include "service/hub/helper_clock.h"

#include <atomic>
#include <thread>

namespace vusk::helper {
namespace {

class SteadyClock : public HelperClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void sleepFor(std::chrono::milliseconds span) override { std::this_thread::sleep_for(span); }
};

SteadyClock gSteady;
std::atomic<HelperClock*> gClock{nullptr};

}  // namespace

HelperClock& helperClock() {
  HelperClock* c = gClock.load();
  return c ? *c : gSteady;
}

void setHelperClock(HelperClock* clock) { gClock.store(clock); }

}  // namespace vusk::helper
