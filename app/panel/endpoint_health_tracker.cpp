/*
 * Keeps a circuit breaker per panel address and ranks candidate addresses by it. Failures add up
 * in a record until the threshold opens the address for a cool-down, and a reset clears the count.
 * The state is not stored but derived on each query from the failure count, the opening time and
 * the clock, so an open address turns half-open without a timer. The pick reads the same records
 * and changes none of them.
 */
#include "panel/endpoint_health_tracker.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

#include "foundation/clock.h"

namespace vusk::board {
namespace {
// Sort order for the pick, which differs from the enum's own order: halfOpen is declared last but
// ranks before open.
int rank(EndpointState s) {
  switch (s) {
    case EndpointState::healthy:
      return 0;
    case EndpointState::degraded:
      return 1;
    case EndpointState::halfOpen:
      return 2;
    case EndpointState::open:
      return 3;
  }
  return 3;
}
}  // namespace

QString toString(EndpointState s) {
  switch (s) {
    case EndpointState::healthy:
      return QStringLiteral("healthy");
    case EndpointState::degraded:
      return QStringLiteral("degraded");
    case EndpointState::open:
      return QStringLiteral("open");
    case EndpointState::halfOpen:
      return QStringLiteral("halfOpen");
  }
  return {};
}

EndpointHealthTracker::EndpointHealthTracker(const Clock& clock, std::function<double()> jitter)
    : clock_(clock), jitter_(std::move(jitter)) {
  if (!jitter_) jitter_ = [] { return 0.8 + QRandomGenerator::global()->generateDouble() * 0.4; };
}

EndpointState EndpointHealthTracker::endpointStateOf(const QString& address) const {
  auto it = records_.find(address);
  if (it == records_.end()) return EndpointState::healthy;
  const EndpointHealthRecord& r = it->second;
  // An address that has not been opened is healthy at 0 failures and degraded at 1 or 2.
  if (!r.openedAtMs) return r.failures < 1 ? EndpointState::healthy : EndpointState::degraded;
  return clock_.nowMs() < *r.openedAtMs + r.cooldownMs ? EndpointState::open
                                                       : EndpointState::halfOpen;
}

bool EndpointHealthTracker::isEndpointAvailable(const QString& address) const {
  return endpointStateOf(address) != EndpointState::open;
}

void EndpointHealthTracker::recordEndpointFailure(const QString& address) {
  EndpointHealthRecord& r = records_[address];
  r.failures += 1;
  if (r.failures < kFailureThreshold) return;
  // The third failure gives 5000 << 0 = 5000 ms, the fifth 5000 << 2 = 20000 ms, and the ninth
  // 5000 << 6 = 320000 ms, cut to 300000. The limit of 20 keeps the shift within 64 bits however
  // long the failures go on.
  const int exponent = std::clamp(r.failures - kFailureThreshold, 0, 20);
  qint64 base = kBaseCooldownMs << exponent;
  if (base > kMaxCooldownMs || base <= 0) base = kMaxCooldownMs;
  const qint64 jittered = std::llround(static_cast<double>(base) * jitter_());
  // Clamped again because the jitter can lift a capped base: 300000 * 1.1 = 330000 goes back to
  // 300000.
  r.cooldownMs = std::clamp<qint64>(jittered, 0, kMaxCooldownMs);
  // Each further failure restarts the cool-down from now.
  r.openedAtMs = clock_.nowMs();
}

void EndpointHealthTracker::resetEndpointHealth(const QString& address,
                                                std::optional<qint64> latencyMs) {
  EndpointHealthRecord& r = records_[address];
  r.failures = 0;
  r.openedAtMs.reset();
  r.cooldownMs = 0;
  if (latencyMs) r.latencyMs = latencyMs;
}

std::optional<QString> EndpointHealthTracker::pickNextEndpoint(
    const QStringList& candidates, const std::set<QString>& excluded) const {
  QStringList remaining;
  for (const QString& c : candidates)
    if (!excluded.count(c)) remaining << c;
  if (remaining.isEmpty()) return std::nullopt;
  QStringList available;
  for (const QString& c : remaining)
    if (isEndpointAvailable(c)) available << c;
  auto latency = [this](const QString& a) -> qint64 {
    auto it = records_.find(a);
    // An address without a measurement gets a huge latency, so it sorts behind measured ones of
    // the same rank.
    return it != records_.end() && it->second.latencyMs ? *it->second.latencyMs : 1073741824LL;
  };
  if (!available.isEmpty()) {
    std::stable_sort(available.begin(), available.end(), [&](const QString& a, const QString& b) {
      const int ra = rank(endpointStateOf(a)), rb = rank(endpointStateOf(b));
      if (ra != rb) return ra < rb;
      return latency(a) < latency(b);
    });
    return available.front();
  }
  // Reached when all remaining candidates are open: the one whose cool-down ends first is taken,
  // so only an empty candidate list gives no result.
  auto reopen = [this](const QString& a) -> qint64 {
    auto it = records_.find(a);
    if (it == records_.end() || !it->second.openedAtMs) return 0;
    return *it->second.openedAtMs + it->second.cooldownMs;
  };
  std::stable_sort(remaining.begin(), remaining.end(),
                   [&](const QString& a, const QString& b) { return reopen(a) < reopen(b); });
  return remaining.front();
}

void EndpointHealthTracker::onPanelRequestSucceeded(const QString& address) {
  // The check keeps a success at an unknown address from creating a record, since the reset
  // inserts one.
  if (endpointStateOf(address) != EndpointState::healthy) resetEndpointHealth(address);
}

std::optional<EndpointHealthRecord> EndpointHealthTracker::recordOf(const QString& address) const {
  auto it = records_.find(address);
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

}  // namespace vusk::board
