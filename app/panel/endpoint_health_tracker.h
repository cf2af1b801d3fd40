#pragma once

// Per panel address: consecutive failures, the cool-down after too many of them and the last
// measured latency; ranks candidate addresses for the failover.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace vusk {
class Clock;
}

namespace vusk::board {

enum class EndpointState { healthy, degraded, open, halfOpen };
QString toString(EndpointState s);

struct EndpointHealthRecord {
  int failures = 0;
  std::optional<qint64> openedAtMs;
  qint64 cooldownMs = 0;
  std::optional<qint64> latencyMs;
  bool operator==(const EndpointHealthRecord&) const = default;
};

class EndpointHealthTracker {
 public:
  static constexpr int kFailureThreshold = 3;
  static constexpr qint64 kBaseCooldownMs = 5000;
  static constexpr qint64 kMaxCooldownMs = 300000;

  // `jitter` gives a factor in [0.8, 1.2); by default from the system random source.
  explicit EndpointHealthTracker(const Clock& clock, std::function<double()> jitter = {});

  EndpointState endpointStateOf(const QString& address) const;
  bool isEndpointAvailable(const QString& address) const;
  void recordEndpointFailure(const QString& address);
  void resetEndpointHealth(const QString& address, std::optional<qint64> latencyMs = std::nullopt);
  std::optional<QString> pickNextEndpoint(const QStringList& candidates,
                                          const std::set<QString>& excluded) const;
  // The SDK's success callback (the address already carries its scheme).
  void onPanelRequestSucceeded(const QString& address);

  std::optional<EndpointHealthRecord> recordOf(const QString& address) const;

 private:
  const Clock& clock_;
  std::function<double()> jitter_;
  std::map<QString, EndpointHealthRecord> records_;
};

}  // namespace vusk::board
