#include "core/traffic_store.h"

#include <QStringList>

namespace vusk {

QString trafficDayKey(const QDate& date) { return date.toString(QStringLiteral("yyyyMMdd")); }

std::pair<std::int64_t, std::int64_t> parseCounterPair(const std::optional<QString>& text) {
  if (!text) return {0, 0};
  const QStringList parts = text->split(u',');
  if (parts.size() != 2) return {0, 0};
  bool ok = false;
  std::int64_t a = parts[0].trimmed().toLongLong(&ok);
  if (!ok) a = 0;
  std::int64_t b = parts[1].trimmed().toLongLong(&ok);
  if (!ok) b = 0;
  return {a, b};
}

void pruneOldTrafficDays(SharedPreferences& store, const QDateTime& now) {
  const QString cutoff = trafficDayKey(now.addSecs(-2'592'000).toLocalTime().date());
  for (const QString& key : store.keys()) {
    if (!key.startsWith(kTrafficDayPrefix)) continue;
    if (key.mid(kTrafficDayPrefix.size()) < cutoff) store.remove(key);
  }
}

void TrafficStore::loadTrafficStore() {
  if (loaded_) return;
  loaded_ = true;
  try {
    store_ = source_ ? source_() : nullptr;
    dayKey_ = trafficDayKey(clock_.now().toLocalTime().date());
    if (!store_) return;
    std::tie(dayUp_, dayDown_) = parseCounterPair(store_->getString(kTrafficDayPrefix + dayKey_));
    std::tie(lifetimeUp_, lifetimeDown_) = parseCounterPair(store_->getString(kTrafficLifetimeKey));
    pruneOldTrafficDays(*store_, clock_.now());
  } catch (...) {
  }
}

void TrafficStore::addTrafficDelta(std::int64_t up, std::int64_t down) {
  loadTrafficStore();
  std::int64_t du = up - lastUp_;
  std::int64_t dd = down - lastDown_;
  if (du < 0) du = up;
  if (dd < 0) dd = down;
  lastUp_ = up;
  lastDown_ = down;
  if (du == 0 && dd == 0) return;
  const QString today = trafficDayKey(clock_.now().toLocalTime().date());
  if (today != dayKey_) {
    saveTrafficStore();
    dayKey_ = today;
    dayUp_ = 0;
    dayDown_ = 0;
  }
  dayUp_ += du;
  lifetimeUp_ += du;
  dayDown_ += dd;
  lifetimeDown_ += dd;
  dirty_ = true;
  if (clock_.monotonic() - lastSavedAt_ > kSaveEvery) saveTrafficStore();
}

void TrafficStore::saveTrafficStore() {
  if (!store_) return;
  lastSavedAt_ = clock_.monotonic();
  try {
    store_->setString(kTrafficDayPrefix + dayKey_,
                      QString::number(dayUp_) + u',' + QString::number(dayDown_));
    store_->setString(kTrafficLifetimeKey,
                      QString::number(lifetimeUp_) + u',' + QString::number(lifetimeDown_));
    dirty_ = false;
  } catch (...) {
  }
}

void TrafficStore::saveAtExit() {
  if (loaded_ && dirty_) saveTrafficStore();
}

std::pair<std::int64_t, std::int64_t> SessionTotals::fromRaw(std::int64_t u, std::int64_t d) {
  std::pair<std::int64_t, std::int64_t> out;
  if (retake_) {
    baselineUp_ = u;
    baselineDown_ = d;
    out = {0, 0};
  } else if (u < baselineUp_ || d < baselineDown_) {
    baselineUp_ = 0;
    baselineDown_ = 0;
    out = {u, d};
  } else {
    out = {u - baselineUp_, d - baselineDown_};
  }
  retake_ = false;
  lastTotals_ = out;
  return out;
}

}  // namespace vusk
