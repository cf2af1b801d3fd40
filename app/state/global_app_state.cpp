/*
 * Creates the process-wide record on first use and finds or makes the row-height caches kept in
 * it. References to a cache hold until its map entry is removed, as resetPageCaches does.
 */
#include "state/global_app_state.h"

namespace vusk {

GlobalAppState& globalAppState() {
  static GlobalAppState* instance = new GlobalAppState;
  return *instance;
}

HeightCache* layoutCache(GlobalAppState& state, ListCacheKey key) {
  auto it = state.layoutCaches.find(key);
  return it == state.layoutCaches.end() ? nullptr : &it->second;
}

HeightCache& layoutCacheOrCreate(GlobalAppState& state, ListCacheKey key, std::size_t capacity) {
  auto it = state.layoutCaches.find(key);
  if (it == state.layoutCaches.end())
    it = state.layoutCaches.emplace(key, HeightCache(capacity)).first;
  return it->second;
}

HeightCache& ensureHeightCache(GlobalAppState& state, ListCacheKey key, std::size_t capacity) {
  if (HeightCache* cache = layoutCache(state, key)) {
    // A smaller capacity trims at once: going from 100 rows to 40 drops the 60 heights stored
    // first.
    setBoundedCacheCapacity(*cache, capacity);
    return *cache;
  }
  return state.layoutCaches.emplace(key, HeightCache(capacity)).first->second;
}

}  // namespace vusk
