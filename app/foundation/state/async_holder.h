#pragma once

// Asynchronous holders over the state container. The value of such a holder is a phase
// (loading, data or error) with the last data; its rule watches inputs synchronously (through
// Ref, like any holder) and hands back the asynchronous job that produces the data. When a
// watched input changes or the holder is invalidated, a new run starts; the answer of a run
// that was overtaken meanwhile is dropped. Runs start from the event loop, never inside the
// rule, so a job that ends at once cannot publish while the holder is still producing.

#include <QMetaObject>
#include <QPointer>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "foundation/gate.h"
#include "foundation/state/state_container.h"

namespace vusk::state {

enum class AsyncPhase { loading, data, error };

template <class T>
struct AsyncValue {
  AsyncPhase phase = AsyncPhase::loading;
  std::optional<T> data;     // the answer; while loading again or after a failure, the last one
  std::exception_ptr error;  // the failure of the last run (phase error)
  bool isLoading() const { return phase == AsyncPhase::loading; }
  bool hasError() const { return phase == AsyncPhase::error; }
  bool operator==(const AsyncValue& o) const {
    return phase == o.phase && error == o.error && data == o.data;
  }
};

template <class T>
using AsyncJob = std::function<QCoro::Task<T>()>;

namespace detail {

inline constexpr const char* kAsyncRunProperty = "_vuskAsyncRun";

inline quint64 nextAsyncRun() {
  static quint64 run = 0;
  return ++run;
}

inline quint64 asyncRunOf(const QObject* holder) {
  return holder->property(kAsyncRunProperty).toULongLong();
}

template <class T>
QCoro::Task<void> driveAsyncRun(QPointer<HolderBase> guard, quint64 run, AsyncJob<T> job) {
  AsyncValue<T> result;
  try {
    T value = co_await job();
    result.phase = AsyncPhase::data;
    result.data = std::move(value);
  } catch (...) {
    result.phase = AsyncPhase::error;
    result.error = std::current_exception();
  }
  if (!guard || asyncRunOf(guard.data()) != run) co_return;  // overtaken or released
  auto* holder = static_cast<Holder<AsyncValue<T>>*>(guard.data());
  if (result.phase == AsyncPhase::error && holder->hasValue()) result.data = holder->get().data;
  holder->set(std::move(result));
}

// The rule body shared by plain and keyed definitions: the loading value now, the run later.
template <class T>
AsyncValue<T> beginAsyncRun(Holder<AsyncValue<T>>& self,
                            const std::function<AsyncJob<T>(Ref&)>& prepare, Ref& ref) {
  AsyncValue<T> next;
  if (self.hasValue()) next.data = self.get().data;
  const quint64 run = nextAsyncRun();
  self.setProperty(kAsyncRunProperty, QVariant::fromValue(run));
  AsyncJob<T> job;
  try {
    job = prepare(ref);
  } catch (...) {
    next.phase = AsyncPhase::error;
    next.error = std::current_exception();
    return next;
  }
  QPointer<HolderBase> guard(&self);
  QMetaObject::invokeMethod(
      &self,
      [guard, run, job = std::move(job)]() mutable {
        if (!guard || asyncRunOf(guard.data()) != run) return;  // overtaken before it started
        driveAsyncRun<T>(guard, run, std::move(job));           // detached: ends by itself
      },
      Qt::QueuedConnection);
  return next;
}

}  // namespace detail

// A named asynchronous holder. Its identity is its address: define it once, at namespace scope.
template <class T>
class AsyncDef {
 public:
  AsyncDef(QString name, std::function<AsyncJob<T>(Ref&)> prepare, bool computed = false)
      : prepare_(std::move(prepare)),
        def_{std::move(name),
             [this](Ref& ref) {
               return detail::beginAsyncRun<T>(ref.container().holder(def_), prepare_, ref);
             },
             computed} {}
  AsyncDef(const AsyncDef&) = delete;
  AsyncDef& operator=(const AsyncDef&) = delete;

  const HolderDef<AsyncValue<T>>& holderDef() const { return def_; }
  Holder<AsyncValue<T>>& in(Container& c) const { return c.holder(def_); }

 private:
  std::function<AsyncJob<T>(Ref&)> prepare_;
  HolderDef<AsyncValue<T>> def_;
};

// A keyed family of asynchronous holders: one instance per key, released when unwatched.
template <class K, class T>
class AsyncKeyedDef {
 public:
  AsyncKeyedDef(QString name, std::function<AsyncJob<T>(Ref&, const K&)> prepare)
      : prepare_(std::move(prepare)), def_{std::move(name), [this](Ref& ref, const K& key) {
                                             std::function<AsyncJob<T>(Ref&)> bound =
                                                 [this, key](Ref& r) { return prepare_(r, key); };
                                             return detail::beginAsyncRun<T>(
                                                 ref.container().holder(def_, key), bound, ref);
                                           }} {}
  AsyncKeyedDef(const AsyncKeyedDef&) = delete;
  AsyncKeyedDef& operator=(const AsyncKeyedDef&) = delete;

  const KeyedDef<K, AsyncValue<T>>& holderDef() const { return def_; }
  Holder<AsyncValue<T>>& in(Container& c, const K& key) const { return c.holder(def_, key); }

 private:
  std::function<AsyncJob<T>(Ref&, const K&)> prepare_;
  KeyedDef<K, AsyncValue<T>> def_;
};

namespace detail {

// The read of `holder`, a holder of `container`.
template <class T>
QCoro::Task<T> readAsyncIn(Container& container, Holder<AsyncValue<T>>& holder) {
  QPointer<HolderBase> guard(&holder);
  auto gate = std::make_shared<Gate>();
  Subscription watching = holder.listen([gate](const AsyncValue<T>&, const AsyncValue<T>& next) {
    if (!next.isLoading()) gate->open();
  });
  // The container torn down (the client exiting) ends the wait too: its holders publish nothing
  // more. The read wakes once the container has gone whole, so what it wakes sees it gone.
  const Subscription gone(
      [c = QObject::connect(&container, &QObject::destroyed, [gate] { gate->open(); })] {
        QObject::disconnect(c);
      });
  if (holder.get().isLoading()) co_await Gate::wait(gate);
  if (!guard) throw std::logic_error("asynchronous holder released while read");
  const AsyncValue<T> value = holder.get();
  if (value.hasError()) std::rethrow_exception(value.error);
  co_return T(*value.data);
}

}  // namespace detail

// Completes with the holder's data or fails with its error, starting a run when it has none
// and waiting while one is in flight. The holder stays watched during the wait; a read still
// waiting when the container goes fails then.
template <class T>
QCoro::Task<T> readAsync(Container& c, const AsyncDef<T>& def) {
  return detail::readAsyncIn<T>(c, def.in(c));
}
template <class K, class T>
QCoro::Task<T> readAsync(Container& c, const AsyncKeyedDef<K, T>& def,
                         std::type_identity_t<K> key) {
  return detail::readAsyncIn<T>(c, def.in(c, key));
}

// The next read fetches again (at once when the holder is watched or kept).
template <class T>
void invalidate(Container& c, const AsyncDef<T>& def) {
  def.in(c).invalidate();
}
template <class K, class T>
void invalidate(Container& c, const AsyncKeyedDef<K, T>& def, const std::type_identity_t<K>& key) {
  def.in(c, key).invalidate();
}

}  // namespace vusk::state
