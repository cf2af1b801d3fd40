#include "state/global_app_state.h"

namespace vusk {

GlobalAppState& globalAppState() {
  static GlobalAppState* instance = new GlobalAppState;
  return *instance;
}

BoundedCache<std::string, double>& ensureRulesHeightCache(GlobalAppState& state,
                                                          std::size_t capacity) {
  auto& caches = state.pageHeightCaches;
  auto it = caches.find(kRulesHeightCacheKind);
  if (it == caches.end())
    it = caches.emplace(kRulesHeightCacheKind, BoundedCache<std::string, double>(capacity)).first;
  return it->second;
}

BoundedCache<std::string, double>* rulesHeightCache(GlobalAppState& state) {
  auto it = state.pageHeightCaches.find(kRulesHeightCacheKind);
  return it == state.pageHeightCaches.end() ? nullptr : &it->second;
}

}  // namespace vusk
