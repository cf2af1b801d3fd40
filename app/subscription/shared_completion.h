#pragma once

// A one-shot completion that any number of coroutines wait for (single-flight work shares it),
// and a helper that runs a task with a time limit on the injected clock. One thread only.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"

namespace vusk::subscription_detail {

template <class T>
class SharedCompletion : public std::enable_shared_from_this<SharedCompletion<T>> {
 public:
  bool done() const { return done_; }
  void complete(T value) {
    if (done_) return;
    value_.emplace(std::move(value));
    finish();
  }
  void fail(std::exception_ptr error) {
    if (done_) return;
    error_ = std::move(error);
    finish();
  }
  // Resumes with the value or rethrows the failure.
  QCoro::Task<T> wait() {
    auto self = this->shared_from_this();
    if (!done_) co_await Awaiter{self.get()};
    if (self->error_) std::rethrow_exception(self->error_);
    // A copy: every waiter reads the same value (returning the member would move it out).
    co_return T(*self->value_);
  }

 private:
  struct Awaiter {
    SharedCompletion* c;
    bool await_ready() const noexcept { return c->done_; }
    void await_suspend(std::coroutine_handle<> h) { c->waiters_.push_back(h); }
    void await_resume() const noexcept {}
  };
  void finish() {
    done_ = true;
    auto self = this->shared_from_this();
    auto waiters = std::exchange(waiters_, {});
    for (auto h : waiters) h.resume();
  }
  bool done_ = false;
  std::optional<T> value_;
  std::exception_ptr error_;
  std::vector<std::coroutine_handle<>> waiters_;
};

template <class T>
std::shared_ptr<SharedCompletion<T>> makeCompletion() {
  return std::make_shared<SharedCompletion<T>>();
}

// Starts `task` on its own and completes `c` with its outcome.
template <class T>
QCoro::Task<void> completeFrom(QCoro::Task<T> task, std::shared_ptr<SharedCompletion<T>> c) {
  try {
    T value = co_await std::move(task);
    c->complete(std::move(value));
  } catch (...) {
    c->fail(std::current_exception());
  }
}

// The task's result, or `onTimeout` thrown when `limit` runs out first (the task then runs on
// to its end unobserved).
template <class T, class E>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> task, Clock& clock, Millis limit, E onTimeout) {
  auto c = makeCompletion<T>();
  completeFrom<T>(std::move(task), c);
  if (!c->done()) {
    const Clock::TimerId id =
        clock.schedule(limit, [c, onTimeout] { c->fail(std::make_exception_ptr(onTimeout)); });
    std::exception_ptr failure;
    std::optional<T> value;
    const LifeWatch clockLife = clock.life();
    try {
      value.emplace(co_await c->wait());
    } catch (...) {
      failure = std::current_exception();
    }
    if (clockLife) clock.cancel(id);
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*value);
  }
  T value = co_await c->wait();
  co_return value;
}

}  // namespace vusk::subscription_detail
