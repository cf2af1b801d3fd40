#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vusk::state {

class Container;
class Ref;

namespace detail {
// Values are compared by value. A module whose records need a deeper rule than `==` (order-free
// maps, real numbers) declares `bool stateValuesEqual(const V&, const V&)` in the records'
// namespace; it is found by argument-dependent lookup.
template <typename V>
bool valuesEqual(const V& a, const V& b) {
  if constexpr (requires { stateValuesEqual(a, b); })
    return stateValuesEqual(a, b);
  else
    return a == b;
}
}  // namespace detail
template <typename T>
struct HolderDef;

// Ends a subscription when destroyed (or when reset() is called).
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      reset();
      cancel_ = std::exchange(o.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }
  void reset() {
    if (auto c = std::exchange(cancel_, nullptr)) c();
  }
  explicit operator bool() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

// The QML-facing side of every holder: a `value` property with a change signal.
class HolderBase : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariant value READ variantValue NOTIFY valueChanged)
  Q_PROPERTY(QString debugName READ debugName CONSTANT)
 public:
  explicit HolderBase(QString debugName, QObject* parent = nullptr)
      : QObject(parent), debugName_(std::move(debugName)) {}
  QString debugName() const { return debugName_; }
  virtual QVariant variantValue() = 0;
  // True while some listener or dependent holder watches this holder.
  virtual bool isWatched() const = 0;
  // Drops this holder's links to the holders it watches (container tear-down).
  virtual void detach() = 0;

 signals:
  void valueChanged();

 private:
  QString debugName_;
};

// One holder: a value, produced by a rule at first use, re-produced when a watched input
// changes, and (for stored holders) replaced by its setter. Listeners get previous and next.
template <typename T>
class Holder : public HolderBase {
 public:
  using Listener = std::function<void(const T& previous, const T& next)>;
  using Rule = std::function<T(Ref&)>;

  Holder(Container& container, QString name, Rule rule, bool releaseWhenUnwatched)
      : HolderBase(std::move(name)),
        container_(container),
        rule_(std::move(rule)),
        autoRelease_(releaseWhenUnwatched) {}
  ~Holder() override;

  // The current value; produced by the rule first when there is none.
  const T& get();

  // Calls `fn(previous, next)` on every change; with `fireNow`, once at once with the current
  // value as both. The holder stays alive at least as long as the subscription.
  Subscription listen(Listener fn, bool fireNow = false);

  // Replaces the value (stored holders). An equal value notifies nobody.
  void set(T next) { publish(std::move(next)); }
  // Maps the current value to a new one.
  void update(const std::function<T(const T&)>& fn) { publish(fn(get())); }

  bool hasValue() const { return static_cast<bool>(value_); }
  std::size_t listenerCount() const { return listeners_.size(); }
  // Recomputes from the rule (a watched input changed).
  void invalidate();

  QVariant variantValue() override { return QVariant::fromValue(get()); }
  bool isWatched() const override { return !listeners_.empty(); }
  void detach() override { dropDependencies(); }

 private:
  friend class Ref;
  void publish(T next);
  void produce();
  void dropDependencies();
  void maybeRelease();

  Container& container_;
  Rule rule_;
  bool autoRelease_;
  std::unique_ptr<T> value_;
  std::vector<Subscription> dependencies_;
  std::map<int, Listener> listeners_;
  int nextListener_ = 1;
  bool producing_ = false;
  int generation_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// What a rule uses to reach other holders.
class Ref {
 public:
  Ref(Container& container, std::vector<Subscription>& deps, std::function<void()> onChange)
      : container_(container), deps_(deps), onChange_(std::move(onChange)) {}

  Container& container() { return container_; }

  // The same, naming holders by their definitions.
  template <typename U>
  const U& watch(const HolderDef<U>& def);
  template <typename U, typename F>
  auto select(const HolderDef<U>& def, F part)
      -> std::decay_t<decltype(part(std::declval<const U&>()))>;
  template <typename U>
  const U& read(const HolderDef<U>& def);

  // The holder's value; the rule runs again whenever it changes.
  template <typename U>
  const U& watch(Holder<U>& h) {
    deps_.push_back(h.listen([cb = onChange_](const U&, const U&) { cb(); }));
    return h.get();
  }
  // A part of the holder's value; the rule runs again only when that part changes.
  template <typename U, typename F>
  auto select(Holder<U>& h, F part) -> std::decay_t<decltype(part(std::declval<const U&>()))> {
    using P = std::decay_t<decltype(part(std::declval<const U&>()))>;
    auto last = std::make_shared<P>(part(h.get()));
    deps_.push_back(h.listen([cb = onChange_, last, part](const U&, const U& next) {
      P now = part(next);
      if (detail::valuesEqual(now, *last)) return;
      *last = std::move(now);
      cb();
    }));
    return *last;
  }
  // The holder's value, without depending on it.
  template <typename U>
  const U& read(Holder<U>& h) {
    return h.get();
  }

 private:
  Container& container_;
  std::vector<Subscription>& deps_;
  std::function<void()> onChange_;
};

template <typename T>
struct HolderDef;
template <typename K, typename T>
struct KeyedDef;

// A named definition of a holder; the container makes its one instance on first use.
template <typename T>
struct HolderDef {
  QString name;
  typename Holder<T>::Rule rule;
  bool computed = false;  // computed holders are released when nothing watches them
};

template <typename K, typename T>
struct KeyedDef {
  QString name;
  std::function<T(Ref&, const K&)> rule;
};

// The app-wide state container: owns one instance per holder definition (and per key of a
// keyed definition). A child container serves overridden definitions itself and asks its
// parent for the rest (nested scopes, test overrides).
class Container : public QObject {
  Q_OBJECT
 public:
  explicit Container(Container* parent = nullptr) : parent_(parent) {}
  ~Container() override;

  template <typename T>
  Holder<T>& holder(const HolderDef<T>& def) {
    const void* key = &def;
    if (auto it = instances_.find(key); it != instances_.end())
      return *static_cast<Holder<T>*>(it->second.get());
    if (parent_ && !overrides_.count(key)) return parent_->holder(def);
    auto rule = def.rule;
    if (auto o = overrides_.find(key); o != overrides_.end())
      rule = std::any_cast<typename Holder<T>::Rule>(o->second);
    auto* h = new Holder<T>(*this, def.name, std::move(rule), def.computed);
    instances_[key] = std::unique_ptr<HolderBase>(h);
    return *h;
  }

  template <typename T>
  const T& read(const HolderDef<T>& def) {
    return holder(def).get();
  }

  // Keyed families: one holder per key (compared by value), released when unwatched.
  template <typename K, typename T>
  Holder<T>& holder(const KeyedDef<K, T>& def, const K& key) {
    auto& family = keyedFamily<K, T>(def);
    if (auto it = family.byKey.find(key); it != family.byKey.end()) return *it->second;
    auto rule = def.rule;
    auto* h = new Holder<T>(
        *this, def.name, [rule, key](Ref& ref) { return rule(ref, key); }, true);
    const auto placed = family.byKey.emplace(key, std::unique_ptr<Holder<T>>(h)).first;
    family.byHolder.emplace(h, placed);
    return *h;
  }

  // Replaces a definition's rule in this container (before its first use here).
  template <typename T>
  void overrideWith(const HolderDef<T>& def, typename Holder<T>::Rule rule) {
    overrides_[&def] = std::any(std::move(rule));
  }
  template <typename T>
  void overrideValue(const HolderDef<T>& def, T value) {
    overrideWith<T>(def, [value](Ref&) { return value; });
  }

  // Released keyed holders are removed here, outside of any call into them.
  void scheduleRelease(HolderBase* h);

  std::size_t keyedCount() const;

 private:
  // One keyed definition's holders by key, and the same entries by holder: a release finds its
  // entry at once, so a family of many keys (a large subscription's nodes) goes in linear time.
  template <typename K, typename T>
  struct KeyedHolders {
    using ByKey = std::map<K, std::unique_ptr<Holder<T>>>;
    ByKey byKey;
    std::unordered_map<const HolderBase*, typename ByKey::iterator> byHolder;
  };

  template <typename K, typename T>
  KeyedHolders<K, T>& keyedFamily(const KeyedDef<K, T>& def) {
    const void* key = &def;
    auto it = keyed_.find(key);
    if (it == keyed_.end()) {
      auto family = std::make_shared<KeyedHolders<K, T>>();
      KeyedFamily f;
      f.storage = family;
      f.erase = [family](HolderBase* h) {
        const auto found = family->byHolder.find(h);
        if (found == family->byHolder.end()) return false;
        if (h->isWatched()) return true;  // watched again meanwhile: keep it
        auto doomed = std::move(found->second->second);
        family->byKey.erase(found->second);
        family->byHolder.erase(found);
        return true;
      };
      f.size = [family] { return family->byKey.size(); };
      f.detachAll = [family] {
        for (auto& [k, h] : family->byKey) h->detach();
      };
      it = keyed_.emplace(key, std::move(f)).first;
    }
    return *std::static_pointer_cast<KeyedHolders<K, T>>(it->second.storage);
  }

  struct KeyedFamily {
    std::shared_ptr<void> storage;
    std::function<bool(HolderBase*)> erase;
    std::function<std::size_t()> size;
    std::function<void()> detachAll;
  };

  Container* parent_;
  std::map<const void*, std::unique_ptr<HolderBase>> instances_;
  std::map<const void*, std::any> overrides_;
  std::map<const void*, KeyedFamily> keyed_;
  std::vector<HolderBase*> releaseQueue_;
  bool releaseScheduled_ = false;
};

// ---- Ref ----

template <typename U>
const U& Ref::watch(const HolderDef<U>& def) {
  return watch(container_.holder(def));
}
template <typename U, typename F>
auto Ref::select(const HolderDef<U>& def, F part)
    -> std::decay_t<decltype(part(std::declval<const U&>()))> {
  return select(container_.holder(def), std::move(part));
}
template <typename U>
const U& Ref::read(const HolderDef<U>& def) {
  return read(container_.holder(def));
}

// ---- Holder<T> ----

template <typename T>
Holder<T>::~Holder() {
  alive_.reset();
  listeners_.clear();
  dropDependencies();
}

template <typename T>
const T& Holder<T>::get() {
  if (!value_) produce();
  return *value_;
}

template <typename T>
void Holder<T>::produce() {
  if (producing_)
    throw std::logic_error("state holder depends on itself: " + debugName().toStdString());
  producing_ = true;
  dropDependencies();
  std::vector<Subscription> deps;
  const int gen = ++generation_;
  Ref ref(container_, deps, [this, gen] {
    if (gen == generation_) invalidate();
  });
  try {
    T v = rule_(ref);
    producing_ = false;
    dependencies_ = std::move(deps);
    if (!value_) {
      value_ = std::make_unique<T>(std::move(v));
    } else {
      publish(std::move(v));
    }
  } catch (...) {
    producing_ = false;
    throw;
  }
}

template <typename T>
void Holder<T>::invalidate() {
  if (!value_) return;  // nothing produced yet: the next read runs the rule
  if (autoRelease_ && listeners_.empty()) {
    dropDependencies();
    value_.reset();
    return;
  }
  produce();
}

template <typename T>
void Holder<T>::publish(T next) {
  if (!value_) {
    value_ = std::make_unique<T>(std::move(next));
    emit valueChanged();
    return;
  }
  if (detail::valuesEqual(*value_, next)) return;
  T previous = std::move(*value_);
  *value_ = std::move(next);
  // Listeners may subscribe or unsubscribe while being called: walk a snapshot of the ids.
  std::vector<int> ids;
  ids.reserve(listeners_.size());
  for (auto& [id, fn] : listeners_) ids.push_back(id);
  const T current = *value_;
  for (int id : ids) {
    auto it = listeners_.find(id);
    if (it == listeners_.end()) continue;
    auto fn = it->second;
    if (fn) fn(previous, current);  // an empty listener only keeps the holder watched
  }
  emit valueChanged();
}

template <typename T>
Subscription Holder<T>::listen(Listener fn, bool fireNow) {
  get();  // a watched holder is alive: produce it (and its own links) now
  const int id = nextListener_++;
  listeners_[id] = fn;
  if (fireNow && fn) {
    const T current = get();
    fn(current, current);
  }
  return Subscription([this, id, alive = std::weak_ptr<int>(alive_)] {
    if (alive.expired()) return;  // the container is gone already
    listeners_.erase(id);
    maybeRelease();
  });
}

template <typename T>
void Holder<T>::dropDependencies() {
  ++generation_;
  auto deps = std::move(dependencies_);
  dependencies_.clear();
  deps.clear();
}

template <typename T>
void Holder<T>::maybeRelease() {
  if (!autoRelease_ || !listeners_.empty()) return;
  dropDependencies();
  value_.reset();
  container_.scheduleRelease(this);
}

}  // namespace vusk::state
