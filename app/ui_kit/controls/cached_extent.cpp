#include "ui_kit/controls/cached_extent.h"

namespace vusk::ui {

std::optional<double> cachedRowExtent(GlobalAppState& state, std::size_t rowCount,
                                      const std::string& key,
                                      const std::function<std::optional<double>()>& measure) {
  HeightCache& cache = ensureRulesHeightCache(state, rowCount);
  std::optional<double> height = cache.putIfAbsent(key, measure);
  trimBoundedCache(cache);
  return height;
}

void rememberScrollOffset(GlobalAppState& state, ListCacheKey key, double offset,
                          double maxOffset) {
  state.scrollOffsets[key] = offset >= maxOffset ? kScrollAtEnd : offset;
}

double reopenScrollOffset(const GlobalAppState& state, ListCacheKey key) {
  auto it = state.scrollOffsets.find(key);
  if (it == state.scrollOffsets.end() || !(it->second > 0)) return kScrollAtEnd;
  return it->second;
}

CachedExtentModel::CachedExtentModel(GlobalAppState& state, KeyOf keyOf, Measure measure,
                                     QObject* parent)
    : QObject(parent),
      state_(state),
      keyOf_(std::move(keyOf)),
      measure_(std::move(measure)),
      reopenOffset_(reopenScrollOffset(state, ListCacheKey::rules)) {}

void CachedExtentModel::setRowCount(int rowCount) {
  rowCount = std::max(rowCount, 0);
  if (rowCount_ == rowCount) return;
  rowCount_ = rowCount;
  // A shorter list drops its oldest heights now, before the next lookup.
  ensureRulesHeightCache(state_, static_cast<std::size_t>(rowCount_));
  emit rowCountChanged();
}

double CachedExtentModel::extent(int index) {
  if (index < 0 || index >= rowCount_) return -1;
  const std::optional<double> height =
      cachedRowExtent(state_, static_cast<std::size_t>(rowCount_), keyOf_(index),
                      [this, index] { return measure_(index); });
  return height.value_or(-1);
}

void CachedExtentModel::scrolled(double offset, double maxOffset) {
  rememberScrollOffset(state_, ListCacheKey::rules, offset, maxOffset);
}

}  // namespace vusk::ui
