#pragma once

#include <QString>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "models/app_state.h"
#include "models/config.h"

namespace vusk {

// A small least-recently-used cache (per-page measured row heights).
template <typename K, typename V>
class BoundedCache {
 public:
  explicit BoundedCache(std::size_t capacity = 256) : capacity_(capacity) {}
  std::optional<V> get(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->second;
  }
  void put(const K& key, V value) {
    if (auto it = index_.find(key); it != index_.end()) {
      it->second->second = std::move(value);
      order_.splice(order_.begin(), order_, it->second);
      return;
    }
    order_.emplace_front(key, std::move(value));
    index_[key] = order_.begin();
    while (order_.size() > capacity_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
  }
  // A copy of the entries at this moment; changing it does not change the cache.
  std::map<K, V> entries() const {
    std::map<K, V> out;
    for (const auto& [k, v] : order_) out.emplace(k, v);
    return out;
  }
  // Whether `key` has a value; does not count as a use.
  bool contains(const K& key) const { return index_.count(key) != 0; }
  std::size_t size() const { return order_.size(); }
  std::size_t capacity() const { return capacity_; }
  void clear() {
    order_.clear();
    index_.clear();
  }

 private:
  std::size_t capacity_;
  std::list<std::pair<K, V>> order_;
  std::map<K, typename std::list<std::pair<K, V>>::iterator> index_;
};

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
  std::map<std::string, double> pageScrollOffsets;
  std::map<std::string, BoundedCache<std::string, double>> pageHeightCaches;

  // Empties the per-page scroll offsets and measured-height caches.
  void resetPageCaches() {
    pageScrollOffsets.clear();
    pageHeightCaches.clear();
  }
};

// The one instance, created on first use.
GlobalAppState& globalAppState();

// The page key of the row-height cache shared by the rules list and the lists laid out like it
// (the logs page measures its rows into it).
inline constexpr const char* kRulesHeightCacheKind = "rules";
// The rules list's row-height cache; created with `capacity` when it is missing (an existing
// cache keeps its capacity).
BoundedCache<std::string, double>& ensureRulesHeightCache(GlobalAppState& state,
                                                          std::size_t capacity);
// The same cache when it exists, else null.
BoundedCache<std::string, double>* rulesHeightCache(GlobalAppState& state);

}  // namespace vusk
