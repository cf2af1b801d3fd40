#pragma once

// While connected, the running core is asked every 7 days to download fresh geo databases.
// The check runs at each tick of the app's periodic timer; failures back off 20, 40, 80, 160,
// 320 and then 360 minutes and are never shown to the user.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"

namespace vusk {

class ControllerClient;

inline constexpr const char* kGeoLastUpdateKey = "geo_last_update_ms_v1";
inline constexpr const char* kCoreNotRunning = "__core_not_running__";

// The back-off after n failures (0 for n below 1).
Millis geoUpdateBackoff(int failures);
// The text of a failed update: the first line of the reply's "message" (120 characters at
// most, then "…"), else the error's user text.
QString geoUpdateErrorText(const QByteArray& replyBody, const QString& errorText);
// POST "/configs/geo" (180 s); none on success, "__core_not_running__" without a client.
QCoro::Task<std::optional<QString>> updateGeoDatabase(ControllerClient* client,
                                                      std::function<void(const QString&)> log);

class GeoAutoUpdater {
 public:
  struct Hooks {
    std::function<bool()> isConnected;
    // updateGeoDatabaseOnce of the owner.
    std::function<QCoro::Task<std::optional<QString>>()> updateGeoDatabase;
    std::function<void(const QString&)> log;
  };
  static constexpr std::int64_t kIntervalMs = 604800000;

  GeoAutoUpdater(Clock& clock, PreferencesStore& prefs, Hooks hooks);
  // Never fails.
  QCoro::Task<void> autoUpdateGeoData();

  int failureCount() const { return failureCount_; }

 private:
  Clock& clock_;
  PreferencesStore& prefs_;
  Hooks hooks_;
  int failureCount_ = 0;
  std::optional<std::int64_t> lastFailureAtMs_;
};

}  // namespace vusk
