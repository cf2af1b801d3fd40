#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/correlation.h"

namespace vusk {

// A one-shot result that callbacks (socket signals, worker threads posting back, clock timers)
// fill and one coroutine awaits. The first set() wins; later ones are ignored. The waiter is
// resumed from the event loop, never from inside the callback that set the value, so a callback
// may belong to an object the resumed code then deletes. Destroying the waiting coroutine
// detaches it: a value set afterwards resumes nothing.
template <typename T>
class AsyncSlot {
  struct State {
    std::optional<T> value;
    std::coroutine_handle<> waiter;
    std::optional<QString> correlation;
  };

 public:
  AsyncSlot() : state_(std::make_shared<State>()) {}

  bool isSet() const { return state_->value.has_value(); }
  const std::optional<T>& value() const { return state_->value; }

  // Event-loop thread only.
  void set(T value) const {
    if (state_->value) return;
    state_->value = std::move(value);
    if (!state_->waiter) return;
    std::weak_ptr<State> weak = state_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
          auto s = weak.lock();
          if (!s || !s->waiter) return;
          auto h = std::exchange(s->waiter, {});
          CorrelationScope scope(s->correlation);
          h.resume();
        },
        Qt::QueuedConnection);
  }

  struct Awaiter {
    std::shared_ptr<State> state;
    bool suspended = false;
    bool await_ready() const noexcept { return state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> h) {
      state->waiter = h;
      state->correlation = currentCorrelationId();
      suspended = true;
    }
    T await_resume() { return *state->value; }
    explicit Awaiter(std::shared_ptr<State> s) : state(std::move(s)) {}
    Awaiter(Awaiter&& o) noexcept : state(o.state), suspended(o.suspended) { o.suspended = false; }
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    ~Awaiter() {
      if (suspended && state) state->waiter = {};
    }
  };
  Awaiter operator co_await() const { return Awaiter(state_); }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vusk
