#pragma once

// Runs tasks one at a time in call order. A failed task never holds up later ones; each caller
// receives its own task's result or failure. The device-record store runs its changing steps
// through the process-wide queue (runInDeviceStoreQueue).

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "foundation/gate.h"

namespace vusk {

class SerialTaskQueue {
 public:
  template <class T>
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> task) {
    auto previous = tail_;
    auto mine = std::make_shared<Gate>();
    tail_ = mine;
    co_await Gate::wait(previous);
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
      try {
        QCoro::Task<void> running = task();
        co_await std::move(running);
      } catch (...) {
        failure = std::current_exception();
      }
      mine->open();
      if (failure) std::rethrow_exception(failure);
    } else {
      std::optional<T> value;
      try {
        QCoro::Task<T> running = task();
        value.emplace(co_await std::move(running));
      } catch (...) {
        failure = std::current_exception();
      }
      mine->open();
      if (failure) std::rethrow_exception(failure);
      co_return std::move(*value);
    }
  }

  bool idle() const { return tail_->isOpen(); }

 private:
  std::shared_ptr<Gate> tail_ = [] {
    auto g = std::make_shared<Gate>();
    g->open();
    return g;
  }();
};

SerialTaskQueue& deviceStoreQueue();

template <class T>
QCoro::Task<T> runInDeviceStoreQueue(std::function<QCoro::Task<T>()> task) {
  return deviceStoreQueue().run<T>(std::move(task));
}

}  // namespace vusk
