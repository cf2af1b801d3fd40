#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/correlation.h"

namespace vusk {

// A one-shot result that callbacks (socket signals, worker threads posting back, clock timers)
// fill and any number of coroutines await. The first set() wins; later ones are ignored.
// Waiters are resumed from the event loop, never from inside the callback that set the value,
// so a callback may belong to an object the resumed code then deletes. Destroying a waiting
// coroutine detaches it: a value set afterwards resumes only the others.
template <typename T>
class AsyncSlot {
  struct Waiter {
    std::uint64_t id;
    std::coroutine_handle<> handle;
    std::optional<QString> correlation;
  };
  struct State {
    std::optional<T> value;
    std::vector<Waiter> waiters;
    std::uint64_t nextId = 1;
  };

 public:
  AsyncSlot() : state_(std::make_shared<State>()) {}

  bool isSet() const { return state_->value.has_value(); }
  const std::optional<T>& value() const { return state_->value; }
  bool sameAs(const AsyncSlot& other) const { return state_ == other.state_; }

  // Event-loop thread only.
  void set(T value) const {
    if (state_->value) return;
    state_->value = std::move(value);
    std::vector<std::uint64_t> ids;
    for (const auto& w : state_->waiters) ids.push_back(w.id);
    for (std::uint64_t id : ids) {
      std::weak_ptr<State> weak = state_;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [weak, id] {
            auto s = weak.lock();
            if (!s) return;
            for (auto it = s->waiters.begin(); it != s->waiters.end(); ++it) {
              if (it->id != id) continue;
              Waiter w = *it;
              s->waiters.erase(it);
              CorrelationScope scope(w.correlation);
              w.handle.resume();
              return;
            }
          },
          Qt::QueuedConnection);
    }
  }

  // For an owner's teardown, when the event loop may not turn again: sets the value like set()
  // (unless one is set already) and resumes the coroutines still waiting before it returns,
  // those whose resumption set() has queued included.
  void setAndResumeNow(T value) const {
    const std::shared_ptr<State> s = state_;
    if (!s->value) s->value = std::move(value);
    std::vector<Waiter> waiting = std::move(s->waiters);
    s->waiters.clear();
    for (const Waiter& w : waiting) {
      CorrelationScope scope(w.correlation);
      w.handle.resume();
    }
  }

  struct Awaiter {
    std::shared_ptr<State> state;
    std::uint64_t id = 0;
    bool await_ready() const noexcept { return state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> h) {
      id = state->nextId++;
      state->waiters.push_back({id, h, currentCorrelationId()});
    }
    T await_resume() { return *state->value; }
    explicit Awaiter(std::shared_ptr<State> s) : state(std::move(s)) {}
    Awaiter(Awaiter&& o) noexcept : state(o.state), id(std::exchange(o.id, 0)) {}
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    ~Awaiter() {
      if (!id || !state) return;
      std::erase_if(state->waiters, [this](const Waiter& w) { return w.id == id; });
    }
  };
  Awaiter operator co_await() const { return Awaiter(state_); }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vusk
