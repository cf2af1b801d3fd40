/*
 * Asks the running core to refresh its geo databases and decides when to do so unprompted. An
 * update answers with an empty optional on success and a text on failure. One function sends the
 * request and words its errors, one class lets simultaneous callers share a run, and the other
 * checks the stored time and the back-off before it starts an update through its hook.
 */
#include "core/geo_auto_update.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "core/controller_client.h"
#include "core/quit_coordinator.h"
#include "foundation/error_text.h"
#include "net/controller_error.h"

namespace vusk {

Millis geoUpdateBackoff(int failures) {
  if (failures < 1) return Millis(0);
  // The cap on the exponent keeps the shift small after many failures: five give 20 * 16 = 320
  // minutes, six give 640, cut to 360.
  const int minutes = std::min(360, 20 * (1 << (std::min(failures, 6) - 1)));
  return Millis(static_cast<std::int64_t>(minutes) * 60000);
}

QString geoUpdateErrorText(const QByteArray& replyBody, const QString& errorText) {
  const QJsonDocument doc = QJsonDocument::fromJson(replyBody);
  if (doc.isObject()) {
    const QJsonValue message = doc.object().value(QStringLiteral("message"));
    if (message.isString() && !message.toString().isEmpty()) {
      // Trimmed before the split, so a leading line break does not yield an empty first line.
      QString line = message.toString().trimmed().split(QLatin1Char('\n')).front();
      if (line.size() > 120) line = line.left(120) + QStringLiteral("…");
      return line;
    }
  }
  return friendlyErrorText(errorText);
}

QCoro::Task<std::optional<QString>> updateGeoDatabase(ControllerClient* client,
                                                      std::function<void(const QString&)> log) {
  if (!client) co_return QString::fromLatin1(kCoreNotRunning);
  QByteArray body;
  QString error;
  bool failed = false;
  try {
    ControllerRequest request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/configs/geo");
    request.receiveTimeout = Millis(180000);
    request.overallTimeout = Millis(180000);
    co_await client->send(std::move(request));
  } catch (const ControllerError& e) {
    failed = true;
    body = e.body();
    error = e.message();
  } catch (const std::exception& e) {
    failed = true;
    error = QString::fromUtf8(e.what());
  }
  if (!failed) co_return std::nullopt;
  if (log) log(QStringLiteral("[updateGeo] 失败: ") + error);
  co_return geoUpdateErrorText(body, error);
}

QCoro::Task<std::optional<QString>> GeoUpdateOnce::geoDataUpdateOnce() {
  std::shared_ptr<SharedResult<std::optional<QString>>> joined = inFlight_;
  if (!joined) {
    auto mine = std::make_shared<SharedResult<std::optional<QString>>>();
    // Registered before the run starts: a run that ends without suspending has already cleared
    // inFlight_ when this call goes on, and joined still holds its result.
    inFlight_ = mine;
    joined = mine;
    // The lambda captures nothing: its parameters live in the coroutine frame, while captures
    // would go with the lambda at the end of this block.
    auto run =
        [](GeoUpdateOnce* self, std::shared_ptr<bool> alive, Update update,
           std::shared_ptr<SharedResult<std::optional<QString>>> result) -> QCoro::Task<void> {
      try {
        QCoro::Task<std::optional<QString>> updating =
            update ? update() : [](QString t) -> QCoro::Task<std::optional<QString>> {
          co_return t;
        }(QString::fromLatin1(kCoreNotRunning));
        const std::optional<QString> answer = co_await std::move(updating);
        result->complete(answer);
      } catch (...) {
        result->fail(std::current_exception());
      }
      // The object may be gone by now, so alive is read before self; the comparison leaves a newer
      // run's entry alone.
      if (*alive && self->inFlight_ == result) self->inFlight_.reset();
    };
    // Runs by itself: it ends even when every caller has gone.
    { auto detached = run(this, alive_, update_, mine); }
  }
  const SharedResult<std::optional<QString>> running = *joined;
  const std::optional<QString> answer = co_await running;
  co_return answer;
}

GeoAutoUpdater::GeoAutoUpdater(Clock& clock, PreferencesStore& prefs, Hooks hooks)
    : clock_(clock), prefs_(prefs), hooks_(std::move(hooks)) {}

QCoro::Task<void> GeoAutoUpdater::autoUpdateGeoData() {
  if (!hooks_.isConnected || !hooks_.isConnected()) co_return;
  std::optional<QString> failure;
  // Taken once, before the waits, so the stored time and the back-off count from the start of the
  // check, not from the end of a download.
  const std::int64_t now = clock_.nowMs();
  const LifeWatch life = life_.watch();
  try {
    const std::optional<qint64> last =
        co_await prefs_.prefsGetInt(QString::fromLatin1(kGeoLastUpdateKey));
    // The first check only starts the seven-day count and downloads nothing.
    if (!last) {
      co_await prefs_.prefsSetInt(QString::fromLatin1(kGeoLastUpdateKey), now);
      co_return;
    }
    if (now - *last < kIntervalMs) co_return;
    // A failure does not move the stored time, so this line holds back the calls in between: after
    // two failures, for 40 minutes or 2400000 ms.
    if (lastFailureAtMs_ && now - *lastFailureAtMs_ < geoUpdateBackoff(failureCount_).count())
      co_return;
    std::optional<QString> result = QString::fromLatin1(kCoreNotRunning);
    if (hooks_.updateGeoDatabase) {
      QCoro::Task<std::optional<QString>> update = hooks_.updateGeoDatabase();
      result = co_await std::move(update);
    }
    // If the object went away during the update, its outcome is neither stored nor counted.
    if (!life) co_return;
    if (!result) {
      co_await prefs_.prefsSetInt(QString::fromLatin1(kGeoLastUpdateKey), now);
      failureCount_ = 0;
      lastFailureAtMs_.reset();
      if (hooks_.log) hooks_.log(QStringLiteral("[geo] 自动更新 Geo 数据库完成"));
      co_return;
    }
    failure = *result;
  } catch (...) {
    failure = quitErrorText(std::current_exception());
  }
  if (!life) co_return;
  // A core that is not running and a preferences error count as failures too.
  ++failureCount_;
  lastFailureAtMs_ = now;
  if (hooks_.log)
    hooks_.log(QStringLiteral("[geo] 自动更新失败(%1 分钟后再试): ")
                   .arg(geoUpdateBackoff(failureCount_).count() / 60000) +
               *failure);
}

}  // namespace vusk
