#pragma once

// A one-shot value that callbacks (a resolver answer, a clock timer, the end of a shared run)
// fill and any number of coroutines await. The first set() wins. Waiters are resumed from the
// event loop, never inside the callback that set the value. UI thread only.

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vusk {

template <typename T>
class OneShot {
  struct State {
    std::optional<T> value;
    std::vector<std::coroutine_handle<>> waiters;
  };

 public:
  OneShot() : state_(std::make_shared<State>()) {}

  bool isSet() const { return state_->value.has_value(); }

  void set(T value) const {
    if (state_->value) return;
    state_->value = std::move(value);
    auto waiters = std::move(state_->waiters);
    state_->waiters.clear();
    for (auto h : waiters) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
  }

  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
    T await_resume() const { return *state->value; }
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vusk
