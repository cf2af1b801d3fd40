// The IPv6 availability helpers: the global-address test over lists, the process-wide
// de-duplicated line, the rebuild gate on a clock, and the TUN-route text.

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "core/ipv6_probes.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

TEST(Ipv6Probes, GlobalAddressAmongAList) {
  struct Case {
    const char* name;
    std::vector<const char*> addresses;
    bool want;
  };
  // Only 2000::/3 counts as global, that is, first groups from 2000 to 3fff. One such address is
  // enough, whatever else the list holds.
  const std::vector<Case> cases = {
      {"empty", {}, false},
      {"link-local only", {"fe80::1"}, false},
      {"unique-local only", {"fd00::5", "fc00::1"}, false},
      {"local kinds and IPv4", {"fe80::1", "fd12::1", "192.0.2.1"}, false},
      {"one global among locals", {"fe80::1", "2001:db8::7"}, true},
      {"top of 2000::/3", {"3fff:ffff::1"}, true},
      {"just above 2000::/3", {"4000::1"}, false},
      {"loopback", {"::1"}, false},
      {"IPv4-mapped", {"::ffff:192.0.2.1"}, false},
  };
  for (const auto& c : cases) {
    std::vector<QHostAddress> list;
    for (const char* a : c.addresses) list.emplace_back(QString::fromLatin1(a));
    EXPECT_EQ(hasGlobalIpv6Address(list), c.want) << c.name;
  }
}

TEST(Ipv6Probes, AvailabilityLineOnlyWhenThePairChanges) {
  test::AppLogCapture logs;
  // The last logged pair is kept for the whole process. It is cleared here so that an earlier test
  // cannot swallow the first line, and again at the end for the tests that follow.
  resetIpv6AvailabilityLog();
  const QString basis = QStringLiteral("interfaces[eth0]+route");
  logIpv6Availability(true, basis);
  logIpv6Availability(true, basis);
  EXPECT_EQ(logs.count(QStringLiteral("[ipv6] 本机可用 IPv6=true,依据 interfaces[eth0]+route")), 1);
  logIpv6Availability(true, QStringLiteral("route-only(网卡枚举失败)"));
  logIpv6Availability(false, QStringLiteral("route-only(网卡枚举失败)"));
  logIpv6Availability(false, QStringLiteral("route-only(网卡枚举失败)"));
  // Five calls give three lines: the first pair, the new basis with the same value, and the new
  // value with the same basis. Each exact repeat adds none.
  EXPECT_EQ(logs.count(QStringLiteral("[ipv6] 本机可用 IPv6=")), 3);
  EXPECT_EQ(logs.count(QStringLiteral("IPv6=false,依据 route-only(网卡枚举失败)")), 1);
  resetIpv6AvailabilityLog();
}

TEST(Ipv6Probes, RebuildGateOnTheClock) {
  VirtualClock clock;
  ClockedIpv6RebuildGate gate(clock);
  EXPECT_TRUE(gate.allow(true));
  clock.advance(30s);
  EXPECT_FALSE(gate.allow(true));
  EXPECT_TRUE(gate.allow(false));  // another value resets it
  // Allowed although only 30 seconds have passed since the first true, because false came in
  // between. The wait for true starts again here.
  EXPECT_TRUE(gate.allow(true));
  // 59 seconds is refused and 60 is allowed, so the limit itself passes. The refused call does not
  // restart the wait, or the next one would fail.
  clock.advance(59s);
  EXPECT_FALSE(gate.allow(true));
  clock.advance(1s);
  EXPECT_TRUE(gate.allow(true));
}

TEST(Ipv6Probes, HooksAreTheRouteDetectionsAndTheTunText) {
  // Both names must return the same object; otherwise hooks replaced through one would not be seen
  // through the other.
  EXPECT_EQ(&ipv6ProbeHookSet(), &ipv6ProbeHooks());
  EXPECT_EQ(tunRouteTakenText(),
            QStringLiteral("Another VPN (e.g. Shadowrocket) is using the network, so TUN could "
                           "not start. Disconnect it first, then connect again."));
}

}  // namespace
}  // namespace vusk
