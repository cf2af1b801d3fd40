#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimeZone>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>

#include <qcoro/qcorotask.h>

#include "foundation/correlation.h"
#include "foundation/lifetime.h"

namespace vusk {

using Millis = std::chrono::milliseconds;

// The one source of "now", timers and delays. Production code gets the system clock; tests
// hand in a VirtualClock and move time by hand, so a 30-minute poll runs in microseconds.
class Clock {
 public:
  using TimerId = std::uint64_t;

  virtual ~Clock() = default;

  // Wall-clock time (for stamps shown to people and stored records).
  virtual QDateTime now() const = 0;
  // Monotonic time since an arbitrary start, for measuring spans.
  virtual Millis monotonic() const = 0;
  // Runs `fn` once after `delay` on the event loop. Returns an id for cancel().
  virtual TimerId schedule(Millis delay, std::function<void()> fn) = 0;
  // Cancels a scheduled call; unknown or already fired ids are ignored.
  virtual void cancel(TimerId id) = 0;

  qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

  // Reads gone once this clock has gone. Work that still holds the clock when it resumes (a
  // reply that comes on a later turn of the event loop) reads it before it cancels a timer.
  LifeWatch life() const { return life_.watch(); }

  // co_await clock.sleep(d): resumes after d. Destroying the waiting coroutine cancels the timer.
  struct SleepAwaiter {
    Clock* clock;
    Millis delay;
    TimerId id = 0;
    bool pending = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
      pending = true;
      // The sleeper resumes inside the asynchronous run it belongs to.
      id = clock->schedule(delay, [this, h, cid = currentCorrelationId()] {
        pending = false;
        CorrelationScope scope(cid);
        h.resume();
      });
    }
    void await_resume() noexcept {}
    SleepAwaiter(Clock* c, Millis d) : clock(c), delay(d) {}
    // Moved only before it is awaited.
    SleepAwaiter(SleepAwaiter&& o) noexcept : clock(o.clock), delay(o.delay) {}
    SleepAwaiter(const SleepAwaiter&) = delete;
    SleepAwaiter& operator=(const SleepAwaiter&) = delete;
    ~SleepAwaiter() {
      if (pending) clock->cancel(id);
    }
  };
  SleepAwaiter sleep(Millis delay) { return SleepAwaiter(this, delay); }

  // The same as a task, for callers that want to hold or combine it.
  QCoro::Task<void> delay(Millis delay);

 private:
  Lifetime life_;
};

// The system clock, driving timers on the Qt event loop of the calling thread.
class SystemClock final : public QObject, public Clock {
  Q_OBJECT
 public:
  SystemClock();
  ~SystemClock() override;
  QDateTime now() const override;
  Millis monotonic() const override;
  TimerId schedule(Millis delay, std::function<void()> fn) override;
  void cancel(TimerId id) override;

 private:
  struct Entry;
  void arm(TimerId id);
  std::map<TimerId, Entry*> timers_;
  TimerId next_ = 1;
};

// The process-wide system clock that main() wires in.
Clock& systemClock();

// A clock whose time moves only when a test advances it.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(QDateTime start = QDateTime::fromMSecsSinceEpoch(1767225600000, Qt::UTC));
  QDateTime now() const override;
  Millis monotonic() const override { return mono_; }
  TimerId schedule(Millis delay, std::function<void()> fn) override;
  void cancel(TimerId id) override;

  // Moves time forward by `span`, firing every timer that falls due on the way, in order of
  // due time (ties in order of scheduling). Timers scheduled by fired callbacks run too when
  // they fall inside the span. Pending Qt events are processed after each fired timer.
  void advance(Millis span);
  // Fires whatever is due now, without moving time.
  void runDue() { advance(Millis(0)); }
  // Sets the wall-clock reading without firing anything (a clock jump).
  void setNow(QDateTime now) { wall_ = std::move(now); }
  std::size_t pendingTimers() const { return timers_.size(); }

 private:
  struct Key {
    Millis due;
    TimerId id;
    bool operator<(const Key& o) const { return due != o.due ? due < o.due : id < o.id; }
  };
  QDateTime wall_;
  Millis mono_{0};
  TimerId next_ = 1;
  std::map<Key, std::function<void()>> timers_;
  std::map<TimerId, Millis> dueOf_;
};

}  // namespace vusk
