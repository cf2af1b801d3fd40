// The endpoint health tracker: states, cool-downs and ranking.

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "panel/endpoint_health_tracker.h"

namespace vusk::board {
namespace {

TEST(HealthTracker, FailuresOpenTheAddressWithGrowingCooldowns) {
  VirtualClock clock;
  double factor = 1.0;
  // The factor is read through a reference, so the test can change the spread of the cool-down
  // between failures.
  EndpointHealthTracker t(clock, [&] { return factor; });
  const QString a = QStringLiteral("https://a.example");
  t.recordEndpointFailure(a);
  t.recordEndpointFailure(a);
  EXPECT_EQ(t.endpointStateOf(a), EndpointState::degraded);
  EXPECT_TRUE(t.isEndpointAvailable(a));
  factor = 1.19;
  t.recordEndpointFailure(a);
  EXPECT_EQ(t.endpointStateOf(a), EndpointState::open);
  // The third failure opens the address. With the factor at 1.19 the cool-down is 5000 × 1.19 =
  // 5950 ms.
  EXPECT_EQ(t.recordOf(a)->cooldownMs, 5950);
  // Reaching the end of the cool-down exactly is enough for halfOpen; no extra millisecond is
  // needed.
  clock.advance(Millis(5950));
  EXPECT_EQ(t.endpointStateOf(a), EndpointState::halfOpen);
  factor = 1.0;
  // Failures 4 to 12 lengthen the cool-down until it stands at 300000 ms.
  for (int i = 4; i <= 12; ++i) t.recordEndpointFailure(a);
  EXPECT_EQ(t.recordOf(a)->cooldownMs, 300000);
  t.onPanelRequestSucceeded(a);
  EXPECT_EQ(t.endpointStateOf(a), EndpointState::healthy);
  EXPECT_EQ(t.recordOf(a)->failures, 0);
}

TEST(HealthTracker, PicksByRankLatencyAndReopenTime) {
  VirtualClock clock;
  EndpointHealthTracker t(clock, [] { return 1.0; });
  const QString a = QStringLiteral("https://a"), b = QStringLiteral("https://b"),
                c = QStringLiteral("https://c");
  t.recordEndpointFailure(b);
  t.resetEndpointHealth(b, 50);
  t.recordEndpointFailure(b);  // degraded, 50 ms
  // A healthy address without a measured latency goes before a degraded one with 50 ms: the state
  // ranks above the latency.
  EXPECT_EQ(t.pickNextEndpoint({b, a}, {}), a);
  t.resetEndpointHealth(c, 20);
  t.resetEndpointHealth(a, 30);
  // All but b are healthy now, so latency decides: c with 20 ms goes before a with 30 ms.
  EXPECT_EQ(t.pickNextEndpoint({a, b, c}, {}), c);
  EXPECT_EQ(t.pickNextEndpoint({a, b, c}, {c}), a);
  EXPECT_EQ(t.pickNextEndpoint({a}, {a}), std::nullopt);
  // A success on a healthy address leaves its record alone.
  t.onPanelRequestSucceeded(a);
  EXPECT_EQ(t.recordOf(a)->latencyMs, 30);
  // All open: the one that reopens first, still unavailable.
  for (int i = 0; i < 3; ++i) t.recordEndpointFailure(a);
  clock.advance(Millis(1000));
  // Address a opened 1000 ms earlier and with one failure fewer than c, so it reopens first. The
  // list below names c first to show that the order given does not decide.
  for (int i = 0; i < 4; ++i) t.recordEndpointFailure(c);
  const auto pick = t.pickNextEndpoint({c, a}, {});
  EXPECT_EQ(pick, a);
  EXPECT_FALSE(t.isEndpointAvailable(*pick));
}

}  // namespace
}  // namespace vusk::board
