#pragma once

// The owner's side of the traffic figures the session's 1 s tick reads: the last "/traffic"
// sample (the speed, and the totals when the stream carries them) and the session totals,
// measured against a baseline that is re-taken after each disconnect.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/traffic_store.h"
#include "foundation/clock.h"

namespace vusk {

class ControllerClient;

class TrafficAccounting {
 public:
  // A sample older than this gives no speed and no totals.
  static constexpr Millis kSampleFresh{3000};
  // GET "/connections" is asked at most this often while the stream carries no totals.
  static constexpr Millis kConnectionsReuse{10000};

  explicit TrafficAccounting(Clock& clock) : clock_(clock) {}
  ~TrafficAccounting() { *alive_ = false; }
  TrafficAccounting(const TrafficAccounting&) = delete;
  TrafficAccounting& operator=(const TrafficAccounting&) = delete;

  // The last "/traffic" sample (set by the stream reader).
  void noteTrafficSample(std::int64_t up, std::int64_t down, std::optional<std::int64_t> upTotal,
                         std::optional<std::int64_t> downTotal);
  // The core went: its last sample with it.
  void forgetSample() { lastTrafficSample_.reset(); }
  std::pair<std::int64_t, std::int64_t> fetchTrafficSpeed() const;
  // The session totals; `running` is the running core's controller, none without a core.
  QCoro::Task<std::pair<std::int64_t, std::int64_t>> fetchTrafficTotals(ControllerClient* running);
  void resetTrafficBaseline() { totals_.resetBaseline(); }

 private:
  struct TrafficReading {
    std::int64_t up = 0, down = 0;
    std::optional<std::int64_t> upTotal, downTotal;
    Millis at{0};
  };

  Clock& clock_;
  std::optional<TrafficReading> lastTrafficSample_;
  std::optional<Millis> lastConnectionsFetchAt_;
  SessionTotals totals_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
