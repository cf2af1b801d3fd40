/*
 * Tracks failing downloads in three maps under one normalized key: the end of the block, the
 * failure streak and the last probe. A failure lengthens the block, a clear removes all three
 * entries, and changes made by these two or by clearAll() hand the serialized table to the
 * listener.
 */
#include "net/download_backoff.h"

#include <QUrl>

namespace vusk {

QString normalizeUrlKey(const QString& text) { return text.trimmed().toLower(); }

std::optional<QString> downloadHostKey(const QString& url) {
  const QUrl u(url.trimmed(), QUrl::StrictMode);
  if (!u.isValid() || u.host().isEmpty()) return std::nullopt;
  // QUrl::port() is -1 when the text names no port, so only an explicit one, such as 8443, joins
  // the key.
  if (u.port() >= 0) return u.host() + u':' + QString::number(u.port());
  return u.host();
}

Millis DownloadBackoff::blockForStreak(int streak) {
  using std::chrono::minutes;
  if (streak <= 0) return minutes(5);
  if (streak == 1) return minutes(10);
  if (streak == 2) return minutes(20);
  return minutes(30);
}

Millis DownloadBackoff::recordDownloadFailure(const QString& key) {
  const QString k = normalizeUrlKey(key);
  // The streak before this failure picks the block: the first gets 5 minutes, the second 10, the
  // third 20, later ones 30.
  const int s = streak_.count(k) ? streak_[k] : 0;
  const Millis block = blockForStreak(s);
  streak_[k] = s + 1;
  until_[k] = clock_->now().addMSecs(block.count());
  // Forgets the old probe so that it cannot hold back the first probe after the new block.
  lastProbe_.erase(k);
  notifyBackoffChanged();
  return block;
}

bool DownloadBackoff::clearDownloadBackoff(const QString& key) {
  const QString k = normalizeUrlKey(key);
  streak_.erase(k);
  lastProbe_.erase(k);
  if (until_.erase(k) == 0) return false;
  notifyBackoffChanged();
  return true;
}

bool DownloadBackoff::isDownloadBackedOff(const QString& key, bool allowProbe) {
  const QString k = normalizeUrlKey(key);
  auto it = until_.find(k);
  if (it == until_.end()) return false;
  const QDateTime now = clock_->now();
  if (now < it->second) return true;
  auto probe = lastProbe_.find(k);
  // The entry outlives its block: until it is cleared, one caller per kProbeInterval gets through.
  if (probe != lastProbe_.end() && probe->second.msecsTo(now) < kProbeInterval.count()) return true;
  // A caller that may not probe is still told to wait and does not use up the probe.
  if (!allowProbe) return true;
  lastProbe_[k] = now;
  return false;
}

Json DownloadBackoff::serializeDownloadBackoff() const {
  Json out = Json::object();
  for (const auto& [k, until] : until_) {
    auto s = streak_.find(k);
    out[k.toStdString()] =
        Json{{"until", until.toMSecsSinceEpoch()}, {"streak", s == streak_.end() ? 1 : s->second}};
  }
  return out;
}

// Merges into the present table without notifying the listener; expired entries are skipped
// together with their streaks.
void DownloadBackoff::restore(const Json& table, Millis longestBlock) {
  if (!table.is_object()) return;
  const qint64 now = clock_->nowMs();
  const qint64 cap = now + longestBlock.count();
  for (const auto& [name, entry] : table.items()) {
    if (!entry.is_object() || !entry.contains("until") || !entry["until"].is_number()) continue;
    qint64 until = entry["until"].get<qint64>();
    if (until <= now) continue;
    // With a longest block of 30 minutes, an entry with two hours left is cut to 30 minutes.
    until = std::min(until, cap);
    int streak = 1;
    if (entry.contains("streak") && entry["streak"].is_number())
      streak = std::max(1, entry["streak"].get<int>());
    const QString k = normalizeUrlKey(QString::fromStdString(name));
    until_[k] = QDateTime::fromMSecsSinceEpoch(until, Qt::UTC);
    streak_[k] = streak;
  }
}

void DownloadBackoff::clearAll() {
  const bool had = !until_.empty();
  until_.clear();
  streak_.clear();
  lastProbe_.clear();
  if (had) notifyBackoffChanged();
}

void DownloadBackoff::notifyBackoffChanged() {
  if (!listener_) return;
  // A listener's exception is swallowed, so the change already made to the table stands and the
  // caller carries on.
  try {
    listener_(serializeDownloadBackoff());
  } catch (...) {
  }
}

std::optional<int> DownloadBackoff::streakOf(const QString& key) const {
  auto it = streak_.find(normalizeUrlKey(key));
  if (it == streak_.end()) return std::nullopt;
  return it->second;
}

DownloadBackoff& downloadBackoff() {
  static DownloadBackoff table(systemClock());
  return table;
}

}  // namespace vusk
