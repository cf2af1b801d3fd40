#pragma once

// The per-day and lifetime traffic counters kept in the preference store, and the session
// traffic figures the 1 s tick reads from the core.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/clock.h"
#include "foundation/shared_preferences.h"

namespace vusk {

inline const QString kTrafficDayPrefix = QStringLiteral("traffic_day_v1_");
inline const QString kTrafficLifetimeKey = QStringLiteral("traffic_lifetime_v1");

// YYYYMMDD of a local date.
QString trafficDayKey(const QDate& date);
// "up,down" → the pair; a part that is no number is 0; anything but two parts gives (0, 0).
std::pair<std::int64_t, std::int64_t> parseCounterPair(const std::optional<QString>& text);
// Removes the day keys older than 30 days before `now` (a key of exactly 30 days ago stays).
void pruneOldTrafficDays(SharedPreferences& store, const QDateTime& now);

class TrafficStore {
 public:
  static constexpr Millis kSaveEvery{10000};
  using StoreSource = std::function<std::shared_ptr<SharedPreferences>()>;
  TrafficStore(Clock& clock, StoreSource source) : clock_(clock), source_(std::move(source)) {}

  // Adds the growth of the session totals since the previous tick.
  void addTrafficDelta(std::int64_t up, std::int64_t down);
  void loadTrafficStore();
  void saveTrafficStore();
  // For the exit order: writes what grew since the last save (only when something was loaded).
  void saveAtExit();

  std::int64_t dayUp() const { return dayUp_; }
  std::int64_t dayDown() const { return dayDown_; }
  std::int64_t lifetimeUp() const { return lifetimeUp_; }
  std::int64_t lifetimeDown() const { return lifetimeDown_; }
  const QString& dayKey() const { return dayKey_; }
  bool loaded() const { return loaded_; }

 private:
  Clock& clock_;
  StoreSource source_;
  std::shared_ptr<SharedPreferences> store_;
  std::int64_t lastUp_ = 0, lastDown_ = 0;
  std::int64_t dayUp_ = 0, dayDown_ = 0;
  std::int64_t lifetimeUp_ = 0, lifetimeDown_ = 0;
  QString dayKey_;
  Millis lastSavedAt_{std::numeric_limits<std::int64_t>::min() / 2};
  bool loaded_ = false;
  bool dirty_ = false;
};

// The session totals measured against a baseline that is re-taken after each disconnect.
class SessionTotals {
 public:
  struct Raw {
    std::int64_t up = 0;
    std::int64_t down = 0;
  };
  // Takes the core's raw totals and gives the session's.
  std::pair<std::int64_t, std::int64_t> fromRaw(std::int64_t u, std::int64_t d);
  void resetBaseline() { retake_ = true; }
  bool retakePending() const { return retake_; }
  const std::optional<std::pair<std::int64_t, std::int64_t>>& lastTotals() const {
    return lastTotals_;
  }

 private:
  std::int64_t baselineUp_ = 0, baselineDown_ = 0;
  bool retake_ = false;
  std::optional<std::pair<std::int64_t, std::int64_t>> lastTotals_;
};

}  // namespace vusk
