#pragma once

// The waits an owner's work is suspended in, ended early when the owner goes: work of a page or
// a model that closes (the client exiting) is not left suspended on a clock that may never fire
// again. The woken work checks its owner's liveness itself, as after any wait.
// Everything runs on one thread.

#include <memory>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/gate.h"

namespace vusk {

class OwnedWaits {
 public:
  OwnedWaits() = default;
  OwnedWaits(const OwnedWaits&) = delete;
  OwnedWaits& operator=(const OwnedWaits&) = delete;
  ~OwnedWaits() {
    for (auto& gate : std::exchange(gates_, {})) gate->open();
  }
  // Resumes after `delay` on `clock`, or at once when this record goes first. Nothing of the
  // record is read after the wait.
  QCoro::Task<void> sleep(Clock& clock, Millis delay) {
    auto gate = std::make_shared<Gate>();
    std::erase_if(gates_, [](const std::shared_ptr<Gate>& g) { return g->isOpen(); });
    gates_.push_back(gate);
    co_await waitGate(std::move(gate), clock, delay);
  }

 private:
  std::vector<std::shared_ptr<Gate>> gates_;
};

}  // namespace vusk
