#pragma once

// Small shared helpers for the long asynchronous roads: a one-shot shared result, a serial
// chain that runs jobs one at a time, a latest-wins runner, a generation counter and a time
// limit put around a task. All of them live on the event-loop thread.

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/correlation.h"
#include "foundation/lifetime.h"
#include "foundation/with_cleanup.h"

namespace vusk {

// The error of a time limit that ran out.
class TimeLimitError : public std::runtime_error {
 public:
  explicit TimeLimitError(Millis limit)
      : std::runtime_error("timed out after " + std::to_string(limit.count()) + " ms"),
        limit_(limit) {}
  Millis limit() const { return limit_; }

 private:
  Millis limit_;
};

namespace detail {
// Resumes a suspended coroutine from the event loop (never inside the caller's stack), with
// the correlation id it was suspended with.
// `alive` is cleared when the waiting coroutine goes before it was resumed.
void resumeLater(std::coroutine_handle<> h, std::optional<QString> correlation,
                 std::shared_ptr<bool> alive);
}  // namespace detail

// A one-shot value or error that any number of coroutines await. The first completion wins.
template <typename T>
class SharedResult {
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
  struct Waiter {
    std::uint64_t id;
    std::coroutine_handle<> handle;
    std::optional<QString> correlation;
    std::shared_ptr<bool> alive;
  };
  struct State {
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
    std::vector<Waiter> waiters;
    std::uint64_t nextId = 1;
  };

 public:
  SharedResult() : state_(std::make_shared<State>()) {}
  bool isDone() const { return state_->done; }

  template <typename U = T>
  requires(!std::is_void_v<U>) void complete(U value) const {
    if (state_->done) return;
    state_->value = std::move(value);
    finish();
  }
  template <typename U = T>
  requires std::is_void_v<U>
  void complete() const {
    if (state_->done) return;
    state_->value = true;
    finish();
  }
  void fail(std::exception_ptr error) const {
    if (state_->done) return;
    state_->error = std::move(error);
    finish();
  }

  struct Awaiter {
    std::shared_ptr<State> state;
    std::uint64_t id = 0;
    std::shared_ptr<bool> alive;
    explicit Awaiter(std::shared_ptr<State> s) : state(std::move(s)) {}
    Awaiter(Awaiter&& o) noexcept
        : state(o.state), id(std::exchange(o.id, 0)), alive(std::move(o.alive)) {}
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    ~Awaiter() {
      if (alive) *alive = false;
      if (id && state)
        std::erase_if(state->waiters, [this](const Waiter& w) { return w.id == id; });
    }
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) {
      id = state->nextId++;
      alive = std::make_shared<bool>(true);
      state->waiters.push_back({id, h, currentCorrelationId(), alive});
    }
    T await_resume() {
      id = 0;
      alive.reset();
      if (state->error) std::rethrow_exception(state->error);
      if constexpr (!std::is_void_v<T>) return *state->value;
    }
  };
  Awaiter operator co_await() const { return Awaiter(state_); }

 private:
  void finish() const {
    state_->done = true;
    auto waiters = std::exchange(state_->waiters, {});
    // Waiters leave the list now; their awaiters must not touch it on destruction.
    for (auto& w : waiters) detail::resumeLater(w.handle, w.correlation, w.alive);
  }
  std::shared_ptr<State> state_;
};

// Runs jobs one after another: each starts when every earlier one has ended. A failing job
// fails only its own caller; the chain goes on. A job still waiting for its turn when the chain
// goes does not start (its caller gets OwnerGoneError); a job running then ends without touching
// the chain.
class SerialChain {
 public:
  SerialChain() = default;
  SerialChain(const SerialChain&) = delete;
  SerialChain& operator=(const SerialChain&) = delete;

  template <typename T>
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> job) {
    const std::shared_ptr<State> state = state_;
    const LifeWatch life = life_.watch();
    SharedResult<void> previous = state->tail;
    SharedResult<void> mine;
    state->tail = mine;
    ++state->queued;
    co_await awaitQuietly(previous);
    // Named first: a lambda temporary inside a co_await expression is not safe with GCC 12.
    auto release = [state, mine]() mutable {
      --state->queued;
      mine.complete();
    };
    if (!life) {
      release();
      throw OwnerGoneError();
    }
    QCoro::Task<T> running = withCleanup(std::move(job), std::move(release));
    co_return co_await std::move(running);
  }
  // Jobs queued or running.
  int size() const { return state_->queued; }

 private:
  struct State {
    SharedResult<void> tail = [] {
      SharedResult<void> r;
      r.complete();
      return r;
    }();
    int queued = 0;
  };
  static QCoro::Task<void> awaitQuietly(SharedResult<void> r) {
    try {
      co_await r;
    } catch (...) {
    }
  }
  std::shared_ptr<State> state_ = std::make_shared<State>();
  Lifetime life_;
};

// One job at a time; a request that arrives while a job runs waits for the next run, which is
// made with the latest request's argument; earlier waiting requests are dropped and their
// callers get that next run's result. When the runner goes, the run in flight ends without
// touching it and the waiting callers get OwnerGoneError (no next run starts).
template <typename A, typename R>
class LatestWinsRunner {
 public:
  using Job = std::function<QCoro::Task<R>(A)>;

  LatestWinsRunner() = default;
  LatestWinsRunner(const LatestWinsRunner&) = delete;
  LatestWinsRunner& operator=(const LatestWinsRunner&) = delete;
  ~LatestWinsRunner() {
    life_.end();
    if (pendingResult_)
      std::exchange(pendingResult_, std::nullopt)->fail(std::make_exception_ptr(OwnerGoneError()));
  }

  QCoro::Task<R> run(A argument, Job job) {
    if (!running_) {
      R value = co_await start(std::move(argument), std::move(job));
      co_return value;
    }
    latestArgument_ = std::move(argument);
    latestJob_ = std::move(job);
    if (!pendingResult_) pendingResult_.emplace();
    SharedResult<R> waiting = *pendingResult_;
    R value = co_await waiting;
    co_return value;
  }
  bool running() const { return running_; }
  bool pending() const { return latestJob_ != nullptr; }
  // How many jobs were started (for diagnostics and tests).
  int started() const { return started_; }

 private:
  QCoro::Task<R> start(A argument, Job job) {
    const LifeWatch life = life_.watch();
    running_ = true;
    ++started_;
    std::optional<R> value;
    std::exception_ptr error;
    try {
      value.emplace(co_await job(std::move(argument)));
    } catch (...) {
      error = std::current_exception();
    }
    if (life) {
      running_ = false;
      startPending();
    }
    if (error) std::rethrow_exception(error);
    co_return std::move(*value);
  }
  void startPending() {
    if (!latestJob_) return;
    Job job = std::exchange(latestJob_, nullptr);
    A argument = std::move(*latestArgument_);
    latestArgument_.reset();
    SharedResult<R> result = *pendingResult_;
    pendingResult_.reset();
    forward(std::move(argument), std::move(job), result);
  }
  CorrelatedTask<void> forward(A argument, Job job, SharedResult<R> result) {
    try {
      R value = co_await start(std::move(argument), std::move(job));
      result.complete(std::move(value));
    } catch (...) {
      result.fail(std::current_exception());
    }
  }

  bool running_ = false;
  int started_ = 0;
  std::optional<A> latestArgument_;
  Job latestJob_;
  std::optional<SharedResult<R>> pendingResult_;
  Lifetime life_;
};

// A counter that asynchronous work captures and compares after each await: when it moved, the
// work has been superseded and stops quietly.
class GenerationCounter {
 public:
  std::uint64_t current() const { return value_; }
  std::uint64_t bump() { return ++value_; }
  bool isCurrent(std::uint64_t captured) const { return captured == value_; }

 private:
  std::uint64_t value_ = 0;
};

namespace detail {
// Runs `t` into `r`; `then`, when given, runs the moment `t` ends, before `r` completes.
template <typename T, typename TaskT>
CorrelatedTask<void> driveInto(TaskT t, SharedResult<T> r, std::function<void()> then = {}) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(t);
      if (then) then();
      r.complete();
    } else {
      auto value = co_await std::move(t);
      if (then) then();
      r.complete(std::move(value));
    }
  } catch (...) {
    if (then) then();
    r.fail(std::current_exception());
  }
}
}  // namespace detail

// Resumes after the events already queued on the event loop have run.
QCoro::Task<void> yieldToEventLoop();

// Awaits `task` for at most `limit` on `clock`; when the limit runs out first the caller gets
// TimeLimitError and the task goes on by itself (its own checks make it stop).
// `task` is a QCoro::Task<T> or a CorrelatedTask<T>.
template <typename T, typename TaskT>
QCoro::Task<T> withTimeLimit(Clock& clock, Millis limit, TaskT task) {
  // The limit goes the moment the task ends, not when the caller resumes: that is a later turn
  // of the event loop, and the clock may be gone by then.
  struct Limit {
    Clock* clock;
    std::optional<Clock::TimerId> id;
    void end() {
      if (const auto timer = std::exchange(id, std::nullopt)) clock->cancel(*timer);
    }
  };
  auto held = std::make_shared<Limit>(Limit{&clock, std::nullopt});
  SharedResult<T> result;
  {
    auto detached = detail::driveInto<T, TaskT>(std::move(task), result, [held] { held->end(); });
  }
  if (!result.isDone())
    held->id = clock.schedule(limit, [result, limit, weak = std::weak_ptr<Limit>(held)] {
      if (const auto l = weak.lock()) l->id.reset();
      result.fail(std::make_exception_ptr(TimeLimitError(limit)));
    });
  // A caller that gives up the wait takes the limit with it.
  struct EndLimit {
    std::shared_ptr<Limit> limit;
    ~EndLimit() { limit->end(); }
  } ending{held};
  if constexpr (std::is_void_v<T>) {
    co_await result;
  } else {
    T value = co_await result;
    co_return value;
  }
}

}  // namespace vusk
