#pragma once

// While connected, the running core is asked every 7 days to download fresh geo databases.
// The check runs at each tick of the app's periodic timer; failures back off 20, 40, 80, 160,
// 320 and then 360 minutes and are never shown to the user.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "foundation/preferences_store.h"
#include "foundation/serial_chain.h"

namespace vusk {

class ControllerClient;

inline constexpr const char* kGeoLastUpdateKey = "geo_last_update_ms_v1";
inline constexpr const char* kCoreNotRunning = "__core_not_running__";

// The back-off after n failures (0 for n below 1).
Millis geoUpdateBackoff(int failures);
// The text of a failed update: the reply's "message", trimmed, up to its first line break (120
// characters at most, then "…"), else the error's user text.
QString geoUpdateErrorText(const QByteArray& replyBody, const QString& errorText);
// POST "/configs/geo" (180 s); none on success, "__core_not_running__" without a client.
QCoro::Task<std::optional<QString>> updateGeoDatabase(ControllerClient* client,
                                                      std::function<void(const QString&)> log);

// One geo update at a time: a caller that arrives while one runs gets that run's answer; the
// run is forgotten when it ends, so the next call starts a new one.
class GeoUpdateOnce {
 public:
  using Update = std::function<QCoro::Task<std::optional<QString>>()>;
  explicit GeoUpdateOnce(Update update) : update_(std::move(update)) {}
  ~GeoUpdateOnce() { *alive_ = false; }
  GeoUpdateOnce(const GeoUpdateOnce&) = delete;
  GeoUpdateOnce& operator=(const GeoUpdateOnce&) = delete;

  // None on success, "__core_not_running__" without a core, else the error detail.
  QCoro::Task<std::optional<QString>> geoDataUpdateOnce();
  bool running() const { return inFlight_ != nullptr; }

 private:
  Update update_;
  std::shared_ptr<SharedResult<std::optional<QString>>> inFlight_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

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
  Lifetime life_;
};

}  // namespace vusk
