#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"

namespace vusk::test {

struct TaskTimeout : std::runtime_error {
  TaskTimeout() : std::runtime_error("task did not finish in time") {}
};

namespace detail {
template <typename T>
struct AwaitState {
  bool done = false;
  std::exception_ptr error;
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
};

template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      state->value = co_await std::move(task);
    }
  } catch (...) {
    state->error = std::current_exception();
  }
  state->done = true;
}

// Runners of timed-out tasks stay alive: their frames may still be resumed later.
inline std::vector<std::unique_ptr<QCoro::Task<void>>>& abandoned() {
  static std::vector<std::unique_ptr<QCoro::Task<void>>> list;
  return list;
}

template <typename T, typename Step>
T finish(QCoro::Task<T>&& task, std::chrono::milliseconds limit, Step step) {
  auto state = std::make_shared<AwaitState<T>>();
  auto runner = std::make_unique<QCoro::Task<void>>(drive<T>(std::move(task), state));
  QElapsedTimer elapsed;
  elapsed.start();
  while (!state->done) {
    if (!step()) break;
    if (elapsed.elapsed() > limit.count()) break;
  }
  if (!state->done) {
    abandoned().push_back(std::move(runner));
    ADD_FAILURE() << "awaited task did not finish within the limit";
    throw TaskTimeout();
  }
  if (state->error) std::rethrow_exception(state->error);
  if constexpr (!std::is_void_v<T>) return std::move(*state->value);
}
}  // namespace detail

// Runs the event loop until `task` ends and returns its value (rethrowing its exception).
// When it has not ended within `limit` of real time, the test fails and TaskTimeout is thrown.
// Each turn sleeps in the event loop until an event comes; a timer wakes it every few
// milliseconds to look at the limit. (processEvents with a time limit ignores WaitForMoreEvents
// and returns at once when nothing is pending: the wait would spin a processor.)
template <typename T>
T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  QTimer wake;
  wake.start(5);
  return detail::finish<T>(std::move(task), limit, [] {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return true;
  });
}

// Like awaitTask, but moves `clock` forward by `step` whenever the loop is idle, up to
// `maxVirtual` of virtual time; the test fails when the task has not ended by then.
template <typename T>
T awaitTask(QCoro::Task<T> task, VirtualClock& clock, std::chrono::milliseconds maxVirtual,
            std::chrono::milliseconds step = std::chrono::milliseconds(100),
            std::chrono::milliseconds realLimit = std::chrono::seconds(20)) {
  const auto start = clock.monotonic();
  return detail::finish<T>(std::move(task), realLimit, [&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (clock.monotonic() - start >= maxVirtual) return false;
    clock.advance(step);
    return true;
  });
}

// Turns the event loop until `signal` is ready or `limit` of real time has passed (a thread's
// sign that it let go of something); whether it became ready.
inline bool eventsUntilReady(const std::future<void>& signal,
                             std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (signal.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents();
  return signal.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace vusk::test
