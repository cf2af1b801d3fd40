#pragma once

#include <QString>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace vusk {

// The correlation id of the asynchronous run in progress (a connect or disconnect run), or none.
// Lines logged while it is set carry " [cid=<id>]".
//
// All code runs on the event-loop thread and interleaves only at co_await, so the id is one
// process-wide slot that is set while a run's code executes and cleared whenever control
// returns to the event loop. A run's code gets it back on every resume by:
//   - Clock::sleep (the injected clock captures the id when the sleep starts),
//   - co_await keepCorrelationId(awaitable) for any other awaitable (network replies, child
//     tasks, signals): the coroutine is resumed through a small trampoline that restores the
//     id around the resumption.
// runInCorrelationZone() starts a run with its id.
std::optional<QString> currentCorrelationId();

// Sets the id for the current synchronous stretch and restores the previous one on exit.
class CorrelationScope {
 public:
  explicit CorrelationScope(std::optional<QString> id);
  ~CorrelationScope();
  CorrelationScope(const CorrelationScope&) = delete;
  CorrelationScope& operator=(const CorrelationScope&) = delete;

 private:
  std::optional<QString> previous_;
};

namespace detail {

// A coroutine that, when resumed, resumes `target` with the correlation id set, then ends.
struct ResumeTrampoline {
  struct promise_type {
    ResumeTrampoline get_return_object() {
      return {std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
  std::coroutine_handle<promise_type> handle;
};

ResumeTrampoline makeResumeTrampoline(std::coroutine_handle<> target, std::optional<QString> id,
                                      bool* started);

template <typename T>
concept HasMemberCoAwait = requires(T&& t) {
  std::forward<T>(t).operator co_await();
};
template <typename T>
concept HasFreeCoAwait = requires(T&& t) {
  operator co_await(std::forward<T>(t));
};

template <typename T>
decltype(auto) awaiterOf(T&& t) {
  if constexpr (HasMemberCoAwait<T>) {
    return std::forward<T>(t).operator co_await();
  } else if constexpr (HasFreeCoAwait<T>) {
    return operator co_await(std::forward<T>(t));
  } else {
    return std::forward<T>(t);
  }
}

template <typename Inner>
struct CorrelatedAwaiter {
  Inner inner;
  std::coroutine_handle<ResumeTrampoline::promise_type> trampoline{};
  bool started = false;

  CorrelatedAwaiter(Inner&& i) : inner(std::forward<Inner>(i)) {}
  // Moved only before it is awaited (the trampoline points into it once suspended).
  CorrelatedAwaiter(CorrelatedAwaiter&& o) noexcept
      : inner(std::move(o.inner)),
        trampoline(std::exchange(o.trampoline, {})),
        started(o.started) {}
  CorrelatedAwaiter(const CorrelatedAwaiter&) = delete;
  CorrelatedAwaiter& operator=(const CorrelatedAwaiter&) = delete;
  ~CorrelatedAwaiter() {
    if (trampoline && !started) trampoline.destroy();
  }

  bool await_ready() { return inner.await_ready(); }

  auto await_suspend(std::coroutine_handle<> h) {
    trampoline = makeResumeTrampoline(h, currentCorrelationId(), &started).handle;
    std::coroutine_handle<> through = trampoline;
    using R = decltype(inner.await_suspend(through));
    if constexpr (std::is_void_v<R>) {
      inner.await_suspend(through);
    } else if constexpr (std::is_same_v<R, bool>) {
      if (!inner.await_suspend(through)) {
        trampoline.destroy();
        trampoline = {};
        return false;
      }
      return true;
    } else {
      return inner.await_suspend(through);
    }
  }

  decltype(auto) await_resume() { return inner.await_resume(); }
};

}  // namespace detail

// co_await keepCorrelationId(x): awaits x and resumes with the correlation id of the awaiting
// code restored, whatever resumed it.
template <typename Awaitable>
auto keepCorrelationId(Awaitable&& awaitable) {
  using Inner = decltype(detail::awaiterOf(std::forward<Awaitable>(awaitable)));
  return detail::CorrelatedAwaiter<Inner>(detail::awaiterOf(std::forward<Awaitable>(awaitable)));
}

// Runs `body` as one correlated run: the id is set while it starts and restored at each
// resume through the means above.
template <typename T>
QCoro::Task<T> runInCorrelationZone(QString id, std::function<QCoro::Task<T>()> body) {
  std::optional<QCoro::Task<T>> task;
  {
    CorrelationScope scope(id);
    task.emplace(body());
  }
  if constexpr (std::is_void_v<T>) {
    co_await keepCorrelationId(std::move(*task));
  } else {
    co_return co_await keepCorrelationId(std::move(*task));
  }
}

}  // namespace vusk
