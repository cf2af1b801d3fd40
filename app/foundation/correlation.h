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
//   - CorrelatedTask: the coroutine type for the functions of a run; every co_await in its
//     body resumes with the id current when the function was called, whatever resumed it;
//   - Clock::sleep (the injected clock captures the id when the sleep starts);
//   - co_await keepCorrelationId(awaitable) inside a plain QCoro::Task (network replies, child
//     tasks, signals): the coroutine is resumed through a small trampoline that restores the
//     id around the resumption.
// A plain QCoro::Task called from a run keeps the id until its first foreign resume; its caller
// gets the id back when it completes. runInCorrelationZone() starts a run with its id.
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

  std::optional<QString> id;

  CorrelatedAwaiter(Inner&& i, std::optional<QString> cid)
      : inner(std::forward<Inner>(i)), id(std::move(cid)) {}
  // Moved only before it is awaited (the trampoline points into it once suspended).
  CorrelatedAwaiter(CorrelatedAwaiter&& o) noexcept
      : inner(std::move(o.inner)),
        trampoline(std::exchange(o.trampoline, {})),
        started(o.started),
        id(std::move(o.id)) {}
  CorrelatedAwaiter(const CorrelatedAwaiter&) = delete;
  CorrelatedAwaiter& operator=(const CorrelatedAwaiter&) = delete;
  ~CorrelatedAwaiter() {
    if (trampoline && !started) trampoline.destroy();
  }

  bool await_ready() { return inner.await_ready(); }

  auto await_suspend(std::coroutine_handle<> h) {
    trampoline = makeResumeTrampoline(h, id, &started).handle;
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
  return detail::CorrelatedAwaiter<Inner>(detail::awaiterOf(std::forward<Awaitable>(awaitable)),
                                          currentCorrelationId());
}

template <typename T = void>
class CorrelatedTask;

namespace detail {

struct CorrelatedPromiseBase {
  // The id of the code that called the coroutine; every resume of its body restores it.
  std::optional<QString> id = currentCorrelationId();
  std::coroutine_handle<> continuation;
  std::exception_ptr error;
  bool detached = false;

  std::suspend_never initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      auto& p = h.promise();
      if (p.detached) {
        h.destroy();
        return std::noop_coroutine();
      }
      if (p.continuation) return p.continuation;
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }

  // Every co_await in the body resumes with the body's correlation id.
  template <typename A>
  auto await_transform(A&& a) {
    using Inner = decltype(awaiterOf(std::forward<A>(a)));
    return CorrelatedAwaiter<Inner>(awaiterOf(std::forward<A>(a)), id);
  }
};

template <typename T>
struct CorrelatedPromise : CorrelatedPromiseBase {
  std::optional<T> value;
  CorrelatedTask<T> get_return_object();
  template <typename U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  T take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <>
struct CorrelatedPromise<void> : CorrelatedPromiseBase {
  CorrelatedTask<void> get_return_object();
  void return_void() noexcept {}
  void take() {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

// A coroutine type for the functions of a correlated run: it starts at once (like
// QCoro::Task), and each co_await in its body, whatever it awaits, resumes with the correlation
// id that was current when the function was called. It can be awaited from QCoro::Task and
// awaits QCoro::Task.
template <typename T>
class CorrelatedTask {
 public:
  using promise_type = detail::CorrelatedPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  explicit CorrelatedTask(Handle h) : h_(h) {}
  CorrelatedTask(CorrelatedTask&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  CorrelatedTask& operator=(CorrelatedTask&& o) noexcept {
    if (this != &o) {
      release();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  CorrelatedTask(const CorrelatedTask&) = delete;
  CorrelatedTask& operator=(const CorrelatedTask&) = delete;
  ~CorrelatedTask() { release(); }

  bool isReady() const { return !h_ || h_.done(); }

  struct Awaiter {
    Handle h;
    bool await_ready() const noexcept { return h.done(); }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept {
      h.promise().continuation = awaiting;
    }
    T await_resume() { return h.promise().take(); }
  };
  Awaiter operator co_await() && noexcept { return Awaiter{h_}; }
  // QCoro::Task recognises awaitables through an lvalue operator co_await.
  Awaiter operator co_await() & noexcept { return Awaiter{h_}; }

 private:
  void release() {
    if (!h_) return;
    if (h_.done()) {
      h_.destroy();
    } else {
      h_.promise().detached = true;  // frees itself when it ends
    }
    h_ = {};
  }
  Handle h_;
};

namespace detail {
template <typename T>
CorrelatedTask<T> CorrelatedPromise<T>::get_return_object() {
  return CorrelatedTask<T>(std::coroutine_handle<CorrelatedPromise<T>>::from_promise(*this));
}
inline CorrelatedTask<void> CorrelatedPromise<void>::get_return_object() {
  return CorrelatedTask<void>(std::coroutine_handle<CorrelatedPromise<void>>::from_promise(*this));
}
}  // namespace detail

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

// The same for a body written as a CorrelatedTask.
template <typename T>
QCoro::Task<T> runInCorrelationZone(QString id, std::function<CorrelatedTask<T>()> body) {
  std::optional<CorrelatedTask<T>> task;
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
