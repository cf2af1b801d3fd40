#pragma once

#include <QString>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "models/app_state.h"
#include "models/config.h"

namespace vusk {

// A map of measured row heights (or any values) that never keeps more than `capacity` entries.
// Entries keep the order in which their keys were first stored; overwriting a value does not
// move its key. Trimming drops the oldest first stored, so a read or an overwrite does not
// protect an entry: the cache follows the list's rows, not its use.
template <typename K, typename V>
class BoundedCache {
 public:
  // The index is sized for the capacity up front: growing it while a list fills would rehash
  // every entry in the middle of a layout.
  explicit BoundedCache(std::size_t capacity = 256) : capacity_(capacity) {
    index_.reserve(capacity);
  }

  // The value under `key`; reading it changes nothing.
  std::optional<V> get(const K& key) const {
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    return it->second->second;
  }
  // Stores `value` under `key` (a new key goes last in age order), then trims.
  void put(const K& key, V value) {
    store(key, std::move(value));
    trim();
  }
  // When `key` holds no value, stores compute()'s result (nothing when it gives none). Returns
  // the value now under the key. Does not trim: the caller trims once it has filled a row.
  template <typename Compute>
  std::optional<V> putIfAbsent(const K& key, Compute&& compute) {
    if (auto it = index_.find(key); it != index_.end()) return it->second->second;
    std::optional<V> computed = std::forward<Compute>(compute)();
    if (!computed) return std::nullopt;
    store(key, *computed);
    return computed;
  }
  // Drops the oldest entries until no more than the capacity remain.
  void trim() {
    while (order_.size() > capacity_) {
      index_.erase(order_.front().first);
      order_.pop_front();
    }
  }
  // Stores the new capacity, then trims.
  void setCapacity(std::size_t capacity) {
    capacity_ = capacity;
    trim();
    index_.reserve(capacity);  // nothing when it already has room
  }

  // The keys, oldest first.
  std::vector<K> keys() const {
    std::vector<K> out;
    out.reserve(order_.size());
    for (const auto& entry : order_) out.push_back(entry.first);
    return out;
  }
  // A copy of the entries at this moment; changing it does not change the cache.
  std::map<K, V> entries() const {
    std::map<K, V> out;
    for (const auto& [k, v] : order_) out.emplace(k, v);
    return out;
  }
  bool contains(const K& key) const { return index_.count(key) != 0; }
  std::size_t size() const { return order_.size(); }
  std::size_t capacity() const { return capacity_; }
  void clear() {
    order_.clear();
    index_.clear();
  }

 private:
  void store(const K& key, V value) {
    if (auto it = index_.find(key); it != index_.end()) {
      it->second->second = std::move(value);
      return;
    }
    order_.emplace_back(key, std::move(value));
    index_.emplace(key, std::prev(order_.end()));
  }

  std::size_t capacity_;
  std::list<std::pair<K, V>> order_;  // oldest first stored at the front
  std::unordered_map<K, typename std::list<std::pair<K, V>>::iterator> index_;
};

template <typename K, typename V>
void trimBoundedCache(BoundedCache<K, V>& cache) {
  cache.trim();
}
template <typename K, typename V>
void setBoundedCacheCapacity(BoundedCache<K, V>& cache, std::size_t capacity) {
  cache.setCapacity(capacity);
}

// The lists that keep a row-height cache and a remembered scroll offset for the whole process.
// Each list has its own key: two lists under one key would overwrite each other's offset and
// heights (a reopened list would start where the other one was left).
enum class ListCacheKey { rules, logs };

using HeightCache = BoundedCache<std::string, double>;

// A remembered scroll offset meaning "at the end of the list".
inline constexpr double kScrollAtEnd = -1.0;

// What the app-wide holder needs of the app controller (the controller itself lives above).
class AppControllerLink {
 public:
  virtual ~AppControllerLink() = default;
};

// The process-wide holder that code without a screen reads: the current settings document,
// a copy of the runtime state, the app controller and a few view caches. The root holders of
// the state container write the document and the runtime copy here in the same step.
struct GlobalAppState {
  Config config = defaultConfig();
  AppState appState;
  QString versionText;
  // The platform's package information (the placeholder until the boot has read it).
  PackageInfo packageInfo = placeholderPackageInfo();
  bool preReleaseBadge = false;  // cleared by the boot's global-state step
  AppControllerLink* appController = nullptr;
  bool appControllerAttached = false;  // in-app log entries are kept only once this is set
  bool serviceMode = false;            // set only by the service-mode entry
  bool initPending = true;             // cleared by the start-up's global-state step
  // Per list: the last scroll offset (kScrollAtEnd at the end) and the measured row heights.
  std::map<ListCacheKey, double> scrollOffsets;
  std::map<ListCacheKey, HeightCache> layoutCaches;

  // Empties the scroll offsets and measured-height caches (a set-up change re-measures).
  void resetPageCaches() {
    scrollOffsets.clear();
    layoutCaches.clear();
  }
};

// The one instance, created on first use.
GlobalAppState& globalAppState();

// The list's row-height cache sized to `capacity`: an existing cache takes it as its capacity
// (and trims), a missing one is created empty with it.
HeightCache& ensureHeightCache(GlobalAppState& state, ListCacheKey key, std::size_t capacity);
// The rules list's cache sized to the list's `rowCount`.
inline HeightCache& ensureRulesHeightCache(GlobalAppState& state, std::size_t rowCount) {
  return ensureHeightCache(state, ListCacheKey::rules, rowCount);
}
// The cache under `key` when it exists, else null.
HeightCache* layoutCache(GlobalAppState& state, ListCacheKey key);
inline HeightCache* rulesHeightCache(GlobalAppState& state) {
  return layoutCache(state, ListCacheKey::rules);
}
inline HeightCache* logsHeightCache(GlobalAppState& state) {
  return layoutCache(state, ListCacheKey::logs);
}
// The cache under `key`, created with `capacity` when missing (an existing one keeps its own):
// the logs list creates its cache this way, sized to its lines.
HeightCache& layoutCacheOrCreate(GlobalAppState& state, ListCacheKey key, std::size_t capacity);

}  // namespace vusk
