// IPv6 route detection driven through its replaceable hooks: global-address filter, the probe
// only when a global address exists, the listing failure fallback, the basis logged once.

#include <gtest/gtest.h>

#include "core/ipv6_route.h"
#include "support/await.h"

namespace vusk {
namespace {

// Restores the hooks on every way out of a test, a failed assertion included. The tests install
// lambdas that refer to their own locals, which must not be called after the test has ended.
struct HooksGuard {
  ~HooksGuard() { resetIpv6ProbeHooks(); }
};

TEST(Ipv6Route, DetectionTable) {
  HooksGuard guard;
  struct Case {
    const char* name;
    std::optional<std::vector<Ipv6Interface>> nics;
    bool probe;
    bool want;
    QString basis;
    int probes;
  };
  const QHostAddress global("2001:470::5"), linkLocal("fe80::1"), ula("fd00::1"), v4("10.0.0.1");
  // The last column counts route probes: none without a global address, and one however many
  // adapters have one. The basis names just the adapters with a global address, so wlan0 appears
  // without eth0 in the second row. With no listing, the probe alone decides.
  const std::vector<Case> cases = {
      {"only link-local and ULA", std::vector<Ipv6Interface>{{"eth0", {linkLocal, ula}}}, true,
       false, "interfaces(无全局 IPv6 地址)", 0},
      {"global with route", std::vector<Ipv6Interface>{{"eth0", {linkLocal}}, {"wlan0", {global}}},
       true, true, "interfaces[wlan0]+route", 1},
      {"global without route", std::vector<Ipv6Interface>{{"eth0", {global}}, {"eth1", {global}}},
       false, false, "interfaces[eth0,eth1]+route", 1},
      {"listing failed", std::nullopt, true, true, "route-only(网卡枚举失败)", 1},
      {"3fff edge", std::vector<Ipv6Interface>{{"x", {QHostAddress("3fff::1"), v4}}}, true, true,
       "interfaces[x]+route", 1},
      {"4000:: is not global", std::vector<Ipv6Interface>{{"x", {QHostAddress("4000::1")}}}, true,
       false, "interfaces(无全局 IPv6 地址)", 0},
  };
  for (const auto& c : cases) {
    int probes = 0;
    ipv6ProbeHooks().listInterfaces = [&c] { return c.nics; };
    // The lambda is itself a coroutine and uses its captures after it has been called. That works
    // because the hook keeps the lambda alive while the detection is awaited.
    ipv6ProbeHooks().probeRoute = [&probes, &c]() -> QCoro::Task<bool> {
      ++probes;
      const bool r = c.probe;
      co_return r;
    };
    const Ipv6Detection d = test::awaitTask(detectIpv6RouteWithBasis());
    EXPECT_EQ(d.result, c.want) << c.name;
    EXPECT_EQ(d.basis, c.basis) << c.name;
    EXPECT_EQ(probes, c.probes) << c.name;
  }
}

TEST(Ipv6Route, BasisLoggedOnceAndIntentOffListsNothing) {
  HooksGuard guard;
  int listings = 0;
  ipv6ProbeHooks().listInterfaces = [&]() -> std::optional<std::vector<Ipv6Interface>> {
    ++listings;
    // A listing that throws is treated like one that returns nothing: detection goes on with the
    // route probe and reports the same basis.
    throw std::runtime_error("no listing");
  };
  ipv6ProbeHooks().probeRoute = []() -> QCoro::Task<bool> { co_return false; };
  QStringList log;
  Ipv6BasisLog reporter([&](const QString& l) { log << l; });
  EXPECT_FALSE(test::awaitTask(reporter.detectIpv6Route()));
  EXPECT_FALSE(test::awaitTask(reporter.detectIpv6Route()));
  // Two detections with the same result and basis leave a single line.
  EXPECT_EQ(log, QStringList{"[ipv6] 本机可用 IPv6=false,依据 route-only(网卡枚举失败)"});
  listings = 0;
  // When IPv6 is switched off or not set, the answer is false without a look at the adapters,
  // which the counter proves. Only true starts a detection.
  EXPECT_FALSE(test::awaitTask(reporter.effectiveIpv6(false)));
  EXPECT_FALSE(test::awaitTask(reporter.effectiveIpv6(std::nullopt)));
  EXPECT_EQ(listings, 0);
  test::awaitTask(reporter.effectiveIpv6(true));
  EXPECT_EQ(listings, 1);
}

TEST(Ipv6Route, RealProbeAnswersWithoutFailing) {
  // The machine's own answer; only that it returns.
  (void)test::awaitTask(probeIpv6Route());
  EXPECT_FALSE(isGlobalIpv6(QHostAddress("10.0.0.1")));
  EXPECT_TRUE(isGlobalIpv6(QHostAddress("2400:cb00::1")));
}

}  // namespace
}  // namespace vusk
