#pragma once

// Awaiting a job with a clean-up that runs whatever the job's outcome.

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace vusk {

namespace detail {
template <typename T>
struct IsTask : std::false_type {};
template <typename T>
struct IsTask<QCoro::Task<T>> : std::true_type {};
}  // namespace detail

// Awaits the task `start()` makes, then runs `cleanup` (awaiting it when it returns a task),
// also when the job failed or `start` itself threw, and then passes the job's value or its
// exception on. `cleanup` itself should not throw: its exception would replace the job's.
template <typename Start, typename Cleanup>
auto withCleanup(Start start, Cleanup cleanup)
    -> QCoro::Task<typename std::invoke_result_t<Start&>::value_type> {
  using T = typename std::invoke_result_t<Start&>::value_type;
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await start();
    } else {
      value.emplace(co_await start());
    }
  } catch (...) {
    error = std::current_exception();
  }
  if constexpr (detail::IsTask<std::invoke_result_t<Cleanup&>>::value) {
    co_await cleanup();
  } else {
    cleanup();
  }
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*value);
}

}  // namespace vusk
