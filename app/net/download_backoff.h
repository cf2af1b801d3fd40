#pragma once

// The process-wide table of hosts whose direct route counts as dead. A recorded failure blocks
// the key for 5, 10, 20, then 30 minutes (by the streak before it); after a block ran out one
// caller every 90 s is let through as a probe. Keys are compared trimmed and lower-cased.

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "foundation/clock.h"

namespace vusk {

// The JSON of the settings records (models' Json), which the persisted table is written in.
using Json = nlohmann::ordered_json;

class DownloadBackoff {
 public:
  using Listener = std::function<void(const Json& table)>;

  explicit DownloadBackoff(Clock& clock) : clock_(&clock) {}

  // Raises the streak, blocks the key; returns the block used.
  Millis recordDownloadFailure(const QString& key);
  // Forgets the key; true when it was blocked.
  bool clearDownloadBackoff(const QString& key);
  bool isDownloadBackedOff(const QString& key, bool allowProbe = true);
  // {key: {"until": epoch ms, "streak": n}}; probes are never persisted.
  Json serializeDownloadBackoff() const;
  // Restores a persisted table: expired entries dropped, blocks cut to `longestBlock` from now,
  // streaks below 1 read as 1. A text that is not such an object restores nothing.
  void restore(const Json& table, Millis longestBlock = std::chrono::minutes(30));
  // A network change: forgets every key (the listener hears of it when a block was held).
  void clearAll();
  void setChangeListener(Listener listener) { listener_ = std::move(listener); }
  void notifyBackoffChanged();
  std::optional<int> streakOf(const QString& key) const;

  static Millis blockForStreak(int streak);
  static constexpr Millis kProbeInterval{90'000};

 private:
  Clock* clock_;
  std::map<QString, QDateTime> until_;
  std::map<QString, int> streak_;
  std::map<QString, QDateTime> lastProbe_;
  Listener listener_;
};

// The table the process uses (on the system clock).
DownloadBackoff& downloadBackoff();

QString normalizeUrlKey(const QString& text);
// host, or host:port when the URL names a port; none when it does not parse or has no host.
std::optional<QString> downloadHostKey(const QString& url);

}  // namespace vusk
