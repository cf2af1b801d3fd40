/*
 * Runs one-shot callbacks in two ways: from Qt timers on the event loop, or from a sorted map that
 * moves only in advance(). Both keep pending work in maps under increasing ids and remove an entry
 * before they run its callback, so that callback may schedule or cancel freely. Deadlines lie on
 * the monotonic scale, so a change of wall time does not shift them.
 */
#include "foundation/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <limits>

namespace vusk {

QCoro::Task<void> Clock::delay(Millis span) { co_await sleep(span); }

// ---- SystemClock ----

struct SystemClock::Entry {
  QTimer* timer = nullptr;
  std::function<void()> fn;
  qint64 dueMono = 0;
};

namespace {
QElapsedTimer& monoBase() {
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  return t;
}
}  // namespace

SystemClock::SystemClock() { monoBase(); }

SystemClock::~SystemClock() {
  // Timers still pending are dropped without running their callbacks.
  for (auto& [id, e] : timers_) {
    delete e->timer;
    delete e;
  }
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

Millis SystemClock::monotonic() const { return Millis(monoBase().elapsed()); }

Clock::TimerId SystemClock::schedule(Millis delay, std::function<void()> fn) {
  const TimerId id = next_++;
  auto* e = new Entry;
  e->fn = std::move(fn);
  e->dueMono = monotonic().count() + std::max<qint64>(0, delay.count());
  e->timer = new QTimer(this);
  e->timer->setSingleShot(true);
  e->timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(e->timer, &QTimer::timeout, this, [this, id] { arm(id); });
  timers_[id] = e;
  // A 30-day wait is 2592000000 ms, too much for an int: it runs as two steps of 1073741823 ms and
  // one of about 444516354 ms, with arm() restarting the timer in between.
  const qint64 step =
      std::min<qint64>(std::max<qint64>(delay.count(), 0), std::numeric_limits<int>::max() / 2);
  e->timer->start(static_cast<int>(step));
  return id;
}

// Qt timers take int milliseconds: long waits are re-armed in steps until they fall due.
void SystemClock::arm(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  Entry* e = it->second;
  const qint64 left = e->dueMono - monotonic().count();
  if (left > 0) {
    e->timer->start(static_cast<int>(std::min<qint64>(left, std::numeric_limits<int>::max() / 2)));
    return;
  }
  auto fn = std::move(e->fn);
  timers_.erase(it);
  // This runs inside the timer's own timeout signal, so the timer must not be deleted on the spot.
  e->timer->deleteLater();
  delete e;
  fn();
}

void SystemClock::cancel(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->timer->stop();
  it->second->timer->deleteLater();
  delete it->second;
  timers_.erase(it);
}

Clock& systemClock() {
  static SystemClock* clock = new SystemClock;
  return *clock;
}

// ---- VirtualClock ----

VirtualClock::VirtualClock(QDateTime start) : wall_(std::move(start)) {}

QDateTime VirtualClock::now() const { return wall_; }

Clock::TimerId VirtualClock::schedule(Millis delay, std::function<void()> fn) {
  const TimerId id = next_++;
  const Millis due = mono_ + std::max(Millis(0), delay);
  timers_.emplace(Key{due, id}, std::move(fn));
  // cancel() gets only an id; this second map lets it rebuild the full key.
  dueOf_[id] = due;
  return id;
}

void VirtualClock::cancel(TimerId id) {
  auto it = dueOf_.find(id);
  if (it == dueOf_.end()) return;
  timers_.erase(Key{it->second, id});
  dueOf_.erase(it);
}

void VirtualClock::advance(Millis span) {
  const Millis target = mono_ + std::max(Millis(0), span);
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
  while (!timers_.empty() && timers_.begin()->first.due <= target) {
    auto node = timers_.extract(timers_.begin());
    dueOf_.erase(node.key().id);
    const Millis step = node.key().due - mono_;
    // Adds the step to the current reading, so a jump made with setNow() is kept.
    wall_ = wall_.addMSecs(step.count());
    mono_ = node.key().due;
    node.mapped()();
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  }
  wall_ = wall_.addMSecs((target - mono_).count());
  mono_ = target;
}

}  // namespace vusk
