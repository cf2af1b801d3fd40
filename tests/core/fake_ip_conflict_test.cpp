// The fake-IP range check: range of the running DNS block, CIDR matching, the exempt blocks,
// and one notice per run.

#include <gtest/gtest.h>

#include "core/fake_ip_conflict.h"
#include "support/await.h"

namespace vusk {
namespace {

TEST(FakeIpConflict, RangeOfTheDnsBlock) {
  struct Case {
    std::optional<Json> dns;
    std::optional<QString> want;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt},
      {Json{{"enhanced-mode", "fake-ip"}}, QString("198.18.0.1/16")},
      {Json{{"enhanced-mode", "Fake-IP "}, {"fake-ip-range", " 10.8.0.1/24 "}},
       QString("10.8.0.1/24")},
      {Json{{"enhanced-mode", "fake-ip"}, {"fake-ip-range", "  "}}, QString("198.18.0.1/16")},
      {Json{{"enable", false}, {"enhanced-mode", "fake-ip"}}, std::nullopt},
      {Json{{"enhanced-mode", "redir-host"}}, std::nullopt},
      {Json{{"enable", true}}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fakeIpRangeOfDns(c.dns), c.want) << (c.dns ? c.dns->dump() : "none");
}

TEST(FakeIpConflict, CidrAndExemptions) {
  for (auto [a, cidr, want] : std::vector<std::tuple<const char*, const char*, bool>>{
           {"198.18.5.9", "198.18.0.1/16", true},
           {"198.19.0.1", "198.18.0.1/16", false},
           {"10.0.0.5", "0.0.0.0/0", true},
           {"10.0.0.5", "10.0.0.1/33", false},
           {"10.0.0.5", "10.0.0.1", false},
           {"fe80::1", "198.18.0.1/16", false},
           {"10.0.0.5", "10.0.0.0/32", false},
           {"10.0.0.0", "10.0.0.0/32", true}})
    EXPECT_EQ(isInCidr(a, cidr), want) << a << " " << cidr;
  EXPECT_EQ(
      fakeIpConflictAddresses("198.18.0.1/16", {"198.18.0.2", "198.18.5.9", "10.0.0.5", "fe80::1"}),
      QStringList{"198.18.5.9"});
  EXPECT_TRUE(fakeIpConflictAddresses("172.16.0.0/12", {"172.19.0.1"}).isEmpty());
  EXPECT_EQ(fakeIpConflictAddresses("172.16.0.0/12", {"172.19.0.9"}), QStringList{"172.19.0.9"});
}

TEST(FakeIpConflict, Ipv6RangeOfTheDnsBlockAndItsCidr) {
  struct Case {
    std::optional<Json> dns;
    std::optional<QString> want;
  };
  // Unlike IPv4 there is no default range: fake-ip mode alone gives nothing. A JSON null and a
  // blank text count as missing, so the reader must not assume that the key holds a string.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt},
      {Json{{"enhanced-mode", "fake-ip"}}, std::nullopt},
      {Json{{"fake-ip-range6", "  "}}, std::nullopt},
      {Json{{"fake-ip-range6", nullptr}}, std::nullopt},
      {Json{{"enhanced-mode", "fake-ip"}, {"fake-ip-range6", " fdfe:dcba:9876::1/64 "}},
       QString("fdfe:dcba:9876::1/64")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fakeIpRange6OfDns(c.dns), c.want) << (c.dns ? c.dns->dump() : "none");

  // A /64 compares the first four groups, so 9877 in the third group already falls outside. The
  // limit here is 128, and an address of one family never matches a network of the other.
  for (auto [a, cidr, want] : std::vector<std::tuple<const char*, const char*, bool>>{
           {"fdfe:dcba:9876::5", "fdfe:dcba:9876::1/64", true},
           {"fdfe:dcba:9877::5", "fdfe:dcba:9876::1/64", false},
           {"fdfe:dcba:9876::5", "fdfe:dcba:9876::1/129", false},
           {"fdfe:dcba:9876::5", "fdfe:dcba:9876::1", false},
           {"198.18.5.9", "fdfe:dcba:9876::1/64", false},
           {"fdfe:dcba:9876::5", "198.18.0.1/16", false}})
    EXPECT_EQ(isInCidr6(a, cidr), want) << a << " " << cidr;
  // fdfe:dcba:9876::1 is inside the range but exempt, and fe80::1 is outside it, which leaves ::5.
  EXPECT_EQ(fakeIpConflictAddresses6("fdfe:dcba:9876::1/64",
                                     {"fdfe:dcba:9876::1", "fe80::1", "fdfe:dcba:9876::5"}),
            QStringList{"fdfe:dcba:9876::5"});
}

// The DNS page's check covers both ranges, and tells a failed adapter listing apart from a
// machine without conflicts.
TEST(FakeIpConflict, ThePagesCheckCoversBothRangesAndKnowsAFailure) {
  Json dns{{"enhanced-mode", "fake-ip"}, {"fake-ip-range6", "fdfe:dcba:9876::1/64"}};
  bool failNics = false;
  QStringList log;
  FakeIpConflictWarner::Hooks h;
  // The hooks capture the locals by reference, so changing dns or failNics later changes what the
  // warner sees without building a new one.
  h.runningDns = [&] { return std::optional<Json>(dns); };
  h.interfaces = [&]() -> std::vector<NetworkInterfaceInfo> {
    if (failNics) throw std::runtime_error("no listing");
    return {{"eth0", {"198.18.3.3"}, {"fdfe:dcba:9876::7"}},
            {"eth1", {"10.0.0.5"}, {"fdfe:dcba:9876::9"}},
            {"wlan0", {"192.168.1.2"}, {"fe80::1"}}};
  };
  h.log = [&](const QString& l) { log << l; };
  FakeIpConflictWarner w(h);
  EXPECT_EQ(w.fakeIpRange6OfRunningDns(), QString("fdfe:dcba:9876::1/64"));
  using Map = std::map<QString, QString>;
  // The map holds one address per adapter. eth0 conflicts in both ranges and shows its IPv4
  // address; eth1 is clean in IPv4, so its IPv6 address is shown; wlan0 conflicts in neither and
  // is absent.
  EXPECT_EQ(w.adapterAddressesInFakeIpRanges(),
            (Map{{"eth0", "198.18.3.3"}, {"eth1", "fdfe:dcba:9876::9"}}));
  EXPECT_EQ(w.localAddressesInFakeIpRange(), (Map{{"eth0", "198.18.3.3"}}))
      << "the connect-time notice keeps to IPv4";

  failNics = true;
  // A failed listing gives no value at all, while an empty map means that nothing conflicts.
  // Callers have to keep the two apart.
  EXPECT_EQ(w.adapterAddressesInFakeIpRanges(), std::nullopt);
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("[dns] 读取网卡地址失败: ")));

  // failNics is still true here, yet the answer is an empty map: with fake-ip off, a failing
  // listing no longer matters, even though an IPv6 range is set.
  dns = Json{{"enhanced-mode", "redir-host"}, {"fake-ip-range6", "fdfe:dcba:9876::1/64"}};
  EXPECT_EQ(w.adapterAddressesInFakeIpRanges(), Map{}) << "fake-ip off: nothing to compare";
}

TEST(FakeIpConflict, NoticeOncePerRunLogEveryTime) {
  QStringList log, toasts;
  std::map<QString, QString> tags;
  bool failNics = false;
  FakeIpConflictWarner::Hooks h;
  h.runningDns = [] { return std::optional<Json>(Json{{"enhanced-mode", "fake-ip"}}); };
  h.interfaces = [&]() -> std::vector<NetworkInterfaceInfo> {
    if (failNics) throw std::runtime_error("no listing");
    return {{"eth0", {"198.18.3.3", "198.18.4.4"}, {}}, {"wlan0", {"192.168.1.2"}, {}}};
  };
  h.setIssueTag = [&](const QString& k, const QString& v) { tags[k] = v; };
  h.toast = [&](const QString& t, Millis d) {
    toasts << t;
    EXPECT_EQ(d, Millis(8000));
  };
  h.log = [&](const QString& l) { log << l; };
  FakeIpConflictWarner w(h);
  test::awaitTask(w.warnFakeIpConflict());
  test::awaitTask(w.warnFakeIpConflict());
  // Two runs with the same conflict give one toast but two log lines.
  EXPECT_EQ(toasts.size(), 1);
  EXPECT_TRUE(toasts[0].contains("198.18.4.4"));
  EXPECT_TRUE(toasts[0].contains("198.18.0.1/16"));
  EXPECT_EQ(log.count("[dns] fake-ip 网段 198.18.0.1/16 与本机网卡地址冲突: eth0 198.18.4.4"), 2);
  EXPECT_EQ(tags["fakeip_conflict"], "yes");
  failNics = true;
  test::awaitTask(w.warnFakeIpConflict());
  // A failed listing overwrites the earlier "yes" with "no", so the tag follows the latest run.
  EXPECT_EQ(tags["fakeip_conflict"], "no");
  EXPECT_TRUE(log.back().startsWith("[dns] 读取网卡地址失败: no listing"));
}

}  // namespace
}  // namespace vusk
