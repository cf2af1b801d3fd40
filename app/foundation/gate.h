#pragma once

// A gate that one of several events opens, with a wait on it bounded by the injected clock.
// Everything runs on one thread.

#include <coroutine>
#include <memory>
#include <utility>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"

namespace vusk {

// Opened once; the coroutine waiting on it (if any) resumes when it opens.
class Gate {
 public:
  void open() {
    if (open_) return;
    open_ = true;
    if (auto h = std::exchange(waiter_, {})) h.resume();
  }
  bool isOpen() const { return open_; }
  struct Awaiter {
    std::shared_ptr<Gate> gate;
    bool await_ready() const noexcept { return gate->open_; }
    void await_suspend(std::coroutine_handle<> h) { gate->waiter_ = h; }
    void await_resume() const noexcept {}
  };
  static Awaiter wait(std::shared_ptr<Gate> g) { return Awaiter{std::move(g)}; }

 private:
  bool open_ = false;
  std::coroutine_handle<> waiter_;
};

// Waits for the gate or `limit` on the clock; true when the limit ran out first.
inline QCoro::Task<bool> waitGate(std::shared_ptr<Gate> gate, Clock& clock, Millis limit) {
  auto timedOut = std::make_shared<bool>(false);
  const Clock::TimerId id = clock.schedule(limit, [gate, timedOut] {
    if (gate->isOpen()) return;
    *timedOut = true;
    gate->open();
  });
  const LifeWatch clockLife = clock.life();
  co_await Gate::wait(gate);
  if (clockLife) clock.cancel(id);
  co_return *timedOut;
}

}  // namespace vusk
