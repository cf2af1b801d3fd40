#pragma once

// A gate that one of several events opens, and a task started on its own whose end can be
// waited for with a time limit on the injected clock. Everything runs on one thread.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"

namespace vusk::subscription_detail {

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
  co_await Gate::wait(gate);
  clock.cancel(id);
  co_return *timedOut;
}

template <class T>
struct Outcome {
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::optional<T> value;
  std::exception_ptr error;
};

template <class T>
QCoro::Task<void> driveInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
  try {
    out->value.emplace(co_await std::move(task));
  } catch (...) {
    out->error = std::current_exception();
  }
  out->gate->open();
}

// Starts the task on its own (it runs to its end even when nobody waits any more).
template <class T>
std::shared_ptr<Outcome<T>> startDetached(QCoro::Task<T> task) {
  auto out = std::make_shared<Outcome<T>>();
  driveInto<T>(std::move(task), out);
  return out;
}

}  // namespace vusk::subscription_detail
