/*
 * Keeps the renderer kind in one process-wide atomic and picks a loop's step from it; relaxed
 * order is enough because no other data is published with it.
 */
#include "foundation/rasteriser.h"

#include <atomic>

namespace vusk {

namespace {
std::atomic<Rasteriser>& current() {
  static std::atomic<Rasteriser> kind{Rasteriser::Unknown};
  return kind;
}
}  // namespace

Rasteriser rasteriser() { return current().load(std::memory_order_relaxed); }

void setRasteriser(Rasteriser kind) { current().store(kind, std::memory_order_relaxed); }

Millis loopStep(Millis slowStep, Millis everyFrame) {
  return rasteriser() == Rasteriser::Hardware ? everyFrame : slowStep;
}

}  // namespace vusk
