/*
 * Carries the table of failed direct downloads from one run to the next. The stored JSON is
 * filtered into the live back-off table, and a change hook then writes later tables back; it is
 * set after the restore, so restoring does not call it.
 */
#include "shell/boot/stored_state_restore.h"

#include <limits>

#include "net/download_backoff.h"

namespace vusk::shell {

using Json = nlohmann::ordered_json;

void restoreDownloadBackoff(const Json& value, DownloadBackoff& backoff, Clock& clock) {
  if (!value.is_object()) return;
  const qint64 now = clock.nowMs();
  Json taken = Json::object();
  for (const auto& [name, entry] : value.items()) {
    if (!entry.is_object() || !entry.contains("until")) continue;
    const Json& until = entry["until"];
    if (!until.is_number_integer()) continue;
    // Checked before the signed read, which would turn 9223372036854775808 into a negative time.
    if (until.is_number_unsigned() &&
        until.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
      break;  // not a time this clock can hold
    const qint64 at = until.get<qint64>();
    // With now at 1000, an entry until 1000 is dropped and one until 1001 is kept.
    if (at <= now) continue;
    int streak = 1;
    if (entry.contains("streak") && entry["streak"].is_number_integer() &&
        entry["streak"].get<qint64>() >= 1)
      streak = static_cast<int>(std::min<qint64>(entry["streak"].get<qint64>(), 1'000'000));
    taken[name] = Json{{"until", at}, {"streak", streak}};
  }
  backoff.restore(taken, kRestoredBlockLimit);
}

void persistDirectDeadMap(SharedPreferences& prefs, const Json& table) {
  try {
    const QString key = QString::fromLatin1(kDirectDeadKey);
    if (table.empty())
      prefs.remove(key);
    else
      prefs.setString(key, QString::fromStdString(table.dump()));
  } catch (...) {
  }
}

void loadDirectDeadMap(std::shared_ptr<SharedPreferences> prefs, DownloadBackoff& backoff,
                       Clock& clock) {
  try {
    const std::optional<QString> text = prefs->getString(QString::fromLatin1(kDirectDeadKey));
    if (text && !text->isEmpty()) {
      const Json value = Json::parse(text->toStdString());
      try {
        restoreDownloadBackoff(value, backoff, clock);
      } catch (...) {
      }
    }
  } catch (...) {
  }
  // The hook shares ownership of the preferences, so they live as long as it does.
  backoff.setChangeListener([prefs](const Json& table) { persistDirectDeadMap(*prefs, table); });
}

}  // namespace vusk::shell
