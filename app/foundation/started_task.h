#pragma once

// A task started on its own whose outcome several waiters can look at: wait for its end with a
// limit on the injected clock, read its value (or failure), or be called back when it ends.
// Everything runs on one thread.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/gate.h"

namespace vusk {

template <class T>
struct Started {
  bool done = false;
  std::optional<T> value;
  std::exception_ptr error;
  std::vector<std::function<void()>> onDone;

  void finish() {
    done = true;
    auto callbacks = std::move(onDone);
    for (auto& f : callbacks) f();
  }
};

template <class T>
using StartedPtr = std::shared_ptr<Started<T>>;

namespace started_detail {
template <class T>
QCoro::Task<void> drive(QCoro::Task<T> task, StartedPtr<T> state) {
  try {
    state->value.emplace(co_await std::move(task));
  } catch (...) {
    state->error = std::current_exception();
  }
  state->finish();
}
}  // namespace started_detail

// Starts `task` on its own; it runs to its end even when nobody waits for it any more.
template <class T>
StartedPtr<T> startTask(QCoro::Task<T> task) {
  auto state = std::make_shared<Started<T>>();
  { auto detached = started_detail::drive<T>(std::move(task), state); }
  return state;
}

namespace started_detail {
inline QCoro::Task<bool> endsTrue(QCoro::Task<void> task) {
  co_await std::move(task);
  co_return true;
}
}  // namespace started_detail

// A task without a value, started on its own: its value is true once it ended normally.
inline StartedPtr<bool> startTask(QCoro::Task<void> task) {
  return startTask<bool>(started_detail::endsTrue(std::move(task)));
}

// Work nobody waits for: it runs to its end by itself; a failure stays with it.
inline void startDetached(QCoro::Task<void> task) {
  const StartedPtr<bool> started = startTask(std::move(task));
  (void)started;
}

// Calls `fn` when the started task ends (at once when it has ended).
template <class T>
void whenDone(const StartedPtr<T>& s, std::function<void()> fn) {
  if (s->done)
    fn();
  else
    s->onDone.push_back(std::move(fn));
}

// Waits until the task has ended or `limit` has passed on `clock`; true when it has ended.
template <class T>
QCoro::Task<bool> waitWithin(StartedPtr<T> s, Clock& clock, Millis limit) {
  if (s->done) co_return true;
  auto gate = std::make_shared<Gate>();
  whenDone<T>(s, [gate] { gate->open(); });
  const Clock::TimerId id = clock.schedule(limit, [gate] { gate->open(); });
  const LifeWatch clockLife = clock.life();
  co_await Gate::wait(gate);
  if (clockLife) clock.cancel(id);
  co_return s->done;
}

// The task's value (rethrowing its failure), waiting as long as it takes.
template <class T>
QCoro::Task<T> resultOf(StartedPtr<T> s) {
  if (!s->done) {
    auto gate = std::make_shared<Gate>();
    whenDone<T>(s, [gate] { gate->open(); });
    co_await Gate::wait(gate);
  }
  if (s->error) std::rethrow_exception(s->error);
  // A copy: several waiters may read one result (co_return of an lvalue would move it).
  co_return T(*s->value);
}

// Waits until the task has ended, whatever its outcome: for a read whose result is no longer
// wanted, so that it does not outlive the work that started it.
template <class T>
QCoro::Task<void> awaitEnded(StartedPtr<T> s) {
  if (s->done) co_return;
  auto gate = std::make_shared<Gate>();
  whenDone<T>(s, [gate] { gate->open(); });
  co_await Gate::wait(gate);
}

// The value when the task ends within `limit`, else none (a failure also gives none).
template <class T>
QCoro::Task<std::optional<T>> valueWithin(QCoro::Task<T> task, Clock& clock, Millis limit) {
  auto s = startTask<T>(std::move(task));
  const bool done = co_await waitWithin<T>(s, clock, limit);
  if (!done || s->error) co_return std::nullopt;
  co_return std::optional<T>(s->value);
}

}  // namespace vusk
