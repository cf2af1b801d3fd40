#pragma once

// A task started on its own whose end can be waited for (the gate and its bounded wait come
// from foundation). Everything runs on one thread.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/gate.h"

namespace vusk::subscription_detail {

using ::vusk::Gate;

using ::vusk::waitGate;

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
