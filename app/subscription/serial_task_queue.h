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
#include "foundation/with_cleanup.h"

namespace vusk {

class SerialTaskQueue {
 public:
  template <class T>
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> task) {
    auto previous = tail_;
    auto mine = std::make_shared<Gate>();
    tail_ = mine;
    co_await Gate::wait(previous);
    // Named first: a lambda temporary inside a co_await expression is not safe with GCC 12.
    auto release = [mine] { mine->open(); };
    QCoro::Task<T> running = withCleanup(std::move(task), std::move(release));
    co_return co_await std::move(running);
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
