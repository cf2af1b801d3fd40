#pragma once

// Long lists whose rows differ in height take each row's height from the app-wide row-height
// cache of their list (measured once per row key while it stays cached, never more entries than
// rows), and remember where they were scrolled to, so a reopened list comes back there or at its
// end.

#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "state/global_app_state.h"

namespace vusk::ui {

// The extent of one row: the cache is sized to `rowCount` first (which trims it), then the
// row's height comes from the cache or, when missing, from `measure`, which is stored; the
// cache is trimmed again. None lets the list measure the row itself.
std::optional<double> cachedRowExtent(GlobalAppState& state, std::size_t rowCount,
                                      const std::string& key,
                                      const std::function<std::optional<double>()>& measure);
// The same under the list `list`, whose cache keeps `capacity` entries.
std::optional<double> cachedRowExtent(GlobalAppState& state, ListCacheKey list,
                                      std::size_t capacity, const std::string& key,
                                      const std::function<std::optional<double>()>& measure);

// Stores the offset under `key`, or kScrollAtEnd when the list is at its end.
void rememberScrollOffset(GlobalAppState& state, ListCacheKey key, double offset, double maxOffset);
// Where a list reopens: at its end (kScrollAtEnd) for a remembered end, for nothing remembered
// or for any offset not above 0; else the offset.
double reopenScrollOffset(const GlobalAppState& state, ListCacheKey key);

// A list's row heights and scroll memory as its QML list sees them. The page that owns the list
// sets the key and measure functions (index → row key, index → height). The rules list sizes
// its cache to its rows; a list given a fixed capacity keeps that many heights whatever its
// row count (the logs list: narrowing it by a filter must not drop the other rows' heights).
class CachedExtentModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(int rowCount READ rowCount WRITE setRowCount NOTIFY rowCountChanged)
  Q_PROPERTY(double reopenOffset READ reopenOffset CONSTANT)

 public:
  using KeyOf = std::function<std::string(int index)>;
  using Measure = std::function<std::optional<double>(int index)>;

  // The rules list. It opens at its top until it has been scrolled; then where it was left, or
  // at its end when it was left there.
  CachedExtentModel(GlobalAppState& state, KeyOf keyOf, Measure measure, QObject* parent = nullptr);
  // The list `list`; with a capacity its cache keeps that many heights, else as many as rows.
  CachedExtentModel(GlobalAppState& state, ListCacheKey list, std::optional<std::size_t> capacity,
                    KeyOf keyOf, Measure measure, QObject* parent = nullptr);

  ListCacheKey list() const { return list_; }
  // The offset remembered for this list now (kScrollAtEnd at its end or when none is).
  double rememberedOffset() const;

  int rowCount() const { return rowCount_; }
  void setRowCount(int rowCount);
  double reopenOffset() const { return reopenOffset_; }

  // The row's height, or -1 when the list should measure the row itself.
  Q_INVOKABLE double extent(int index);
  // The list's scroll notification (contentY and its largest value).
  Q_INVOKABLE void scrolled(double offset, double maxOffset);

 signals:
  void rowCountChanged();

 private:
  std::size_t capacityFor(int rowCount) const;

  GlobalAppState& state_;
  ListCacheKey list_ = ListCacheKey::rules;
  std::optional<std::size_t> capacity_;
  KeyOf keyOf_;
  Measure measure_;
  int rowCount_ = 0;
  double reopenOffset_;
};

}  // namespace vusk::ui
