/*
 * Connects a QML list to the row heights and scroll offsets held in GlobalAppState. A height
 * request goes from extent through cachedRowExtent to the list's cache, which calls the measure
 * function only on a miss. Scrolling writes the offset back under the same list key, while
 * reopenOffset is read at construction and does not follow later scrolling.
 */
#include "ui_kit/controls/cached_extent.h"

#include <algorithm>

namespace vusk::ui {

std::optional<double> cachedRowExtent(GlobalAppState& state, std::size_t rowCount,
                                      const std::string& key,
                                      const std::function<std::optional<double>()>& measure) {
  return cachedRowExtent(state, ListCacheKey::rules, rowCount, key, measure);
}

std::optional<double> cachedRowExtent(GlobalAppState& state, ListCacheKey list,
                                      std::size_t capacity, const std::string& key,
                                      const std::function<std::optional<double>()>& measure) {
  HeightCache& cache = ensureHeightCache(state, list, capacity);
  std::optional<double> height = cache.putIfAbsent(key, measure);
  trimBoundedCache(cache);
  return height;
}

void rememberScrollOffset(GlobalAppState& state, ListCacheKey key, double offset,
                          double maxOffset) {
  // The end is stored as a marker, so a list that has grown since still reopens at its end: 900 of
  // 900 stores kScrollAtEnd, 899 of 900 stores 899. A list too short to scroll, 0 of 0, also
  // counts as being at its end.
  state.scrollOffsets[key] = offset >= maxOffset ? kScrollAtEnd : offset;
}

double reopenScrollOffset(const GlobalAppState& state, ListCacheKey key) {
  auto it = state.scrollOffsets.find(key);
  // The negated comparison sends a NaN offset to the end as well, which a test for <= 0 would let
  // through.
  if (it == state.scrollOffsets.end() || !(it->second > 0)) return kScrollAtEnd;
  return it->second;
}

CachedExtentModel::CachedExtentModel(GlobalAppState& state, KeyOf keyOf, Measure measure,
                                     QObject* parent)
    : CachedExtentModel(state, ListCacheKey::rules, std::nullopt, std::move(keyOf),
                        std::move(measure), parent) {
  // The delegated constructor has already set reopenOffset_ by the general rule, where a missing
  // or zero offset means the end. The rules list opens at its top in those cases, so the value is
  // replaced here, and the end marker is tested first to keep it out of the clamp.
  const auto it = state.scrollOffsets.find(ListCacheKey::rules);
  if (it == state.scrollOffsets.end())
    reopenOffset_ = 0;
  else
    reopenOffset_ = it->second == kScrollAtEnd ? kScrollAtEnd : std::max(it->second, 0.0);
}

CachedExtentModel::CachedExtentModel(GlobalAppState& state, ListCacheKey list,
                                     std::optional<std::size_t> capacity, KeyOf keyOf,
                                     Measure measure, QObject* parent)
    : QObject(parent),
      state_(state),
      list_(list),
      capacity_(capacity),
      keyOf_(std::move(keyOf)),
      measure_(std::move(measure)),
      reopenOffset_(reopenScrollOffset(state, list)) {}

std::size_t CachedExtentModel::capacityFor(int rowCount) const {
  // The cast relies on a count that is not negative, which setRowCount ensures by clamping.
  return capacity_ ? *capacity_ : static_cast<std::size_t>(rowCount);
}

double CachedExtentModel::rememberedOffset() const {
  auto it = state_.scrollOffsets.find(list_);
  return it == state_.scrollOffsets.end() ? kScrollAtEnd : it->second;
}

void CachedExtentModel::setRowCount(int rowCount) {
  rowCount = std::max(rowCount, 0);
  if (rowCount_ == rowCount) return;
  rowCount_ = rowCount;
  // A shorter list drops its oldest heights now, before the next lookup.
  ensureHeightCache(state_, list_, capacityFor(rowCount_));
  emit rowCountChanged();
}

double CachedExtentModel::extent(int index) {
  if (index < 0 || index >= rowCount_) return -1;
  // The height is filed under the row's key and not its index, so a row that moves keeps its
  // height as long as keyOf_ still gives it the same key.
  const std::optional<double> height =
      cachedRowExtent(state_, list_, capacityFor(rowCount_), keyOf_(index),
                      [this, index] { return measure_(index); });
  return height.value_or(-1);
}

void CachedExtentModel::scrolled(double offset, double maxOffset) {
  rememberScrollOffset(state_, list_, offset, maxOffset);
}

}  // namespace vusk::ui
