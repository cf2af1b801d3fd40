/*
 * Answers speed and total queries from the newest traffic sample. Totals use the first source that
 * fits: a fresh sample carrying both totals, the previous result while the last "/connections"
 * fetch is recent and no retake is pending, or a new request. Raw figures from a sample or reply
 * pass through totals_ before they are returned.
 */
#include "core/traffic_accounting.h"

#include <QJsonObject>

#include "core/controller_client.h"

namespace vusk {

void TrafficAccounting::noteTrafficSample(std::int64_t up, std::int64_t down,
                                          std::optional<std::int64_t> upTotal,
                                          std::optional<std::int64_t> downTotal) {
  // Replaces the whole reading: totals missing from this sample are not filled in from an earlier
  // one.
  lastTrafficSample_ = TrafficReading{up, down, upTotal, downTotal, clock_.monotonic()};
}

std::pair<std::int64_t, std::int64_t> TrafficAccounting::fetchTrafficSpeed() const {
  if (lastTrafficSample_ && clock_.monotonic() - lastTrafficSample_->at < kSampleFresh)
    return {lastTrafficSample_->up, lastTrafficSample_->down};
  return {0, 0};
}

QCoro::Task<std::pair<std::int64_t, std::int64_t>> TrafficAccounting::fetchTrafficTotals(
    ControllerClient* running) {
  if (!running) co_return std::pair<std::int64_t, std::int64_t>{0, 0};
  std::int64_t u = 0, d = 0;
  const Millis now = clock_.monotonic();
  if (lastTrafficSample_ && now - lastTrafficSample_->at < kSampleFresh &&
      lastTrafficSample_->upTotal && lastTrafficSample_->downTotal) {
    u = *lastTrafficSample_->upTotal;
    d = *lastTrafficSample_->downTotal;
  } else if (totals_.lastTotals() && !totals_.retakePending() && lastConnectionsFetchAt_ &&
             now - *lastConnectionsFetchAt_ < kConnectionsReuse) {
    co_return *totals_.lastTotals();
  } else {
    // This object may be destroyed while the request is pending, so the coroutine holds its own
    // share of the flag and checks it before touching a member.
    auto alive = alive_;
    try {
      ControllerReply reply =
          co_await running->send({QStringLiteral("GET"), QStringLiteral("/connections")});
      if (!*alive) co_return std::pair<std::int64_t, std::int64_t>{0, 0};
      const QJsonObject o = reply.object();
      u = static_cast<std::int64_t>(o.value(QStringLiteral("uploadTotal")).toDouble());
      d = static_cast<std::int64_t>(o.value(QStringLiteral("downloadTotal")).toDouble());
      // Set only after a reply, so a failed request does not start a new reuse period.
      lastConnectionsFetchAt_ = clock_.monotonic();
    } catch (...) {
      co_return std::pair<std::int64_t, std::int64_t>{0, 0};
    }
  }
  co_return totals_.fromRaw(u, d);
}

}  // namespace vusk
