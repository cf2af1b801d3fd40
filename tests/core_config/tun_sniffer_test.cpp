/*
 * Checks the steps that adjust a core configuration's dns, sniffer and tun maps before the core
 * reads them. Inputs are written as YAML through Y, and most of the functions called edit the
 * given map in place, so a case that needs a fresh start parses its text again. Where a step must
 * leave a map alone, the whole map is compared with a new parse of the same text, so that a stray
 * added key fails too.
 */
#include <gtest/gtest.h>

#include "core_config/tun_sniffer.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::Y;

struct ListenCase {
  std::string listen;
  std::string withLan;     // expected with allow-lan on
  std::string withoutLan;  // expected with allow-lan off
};

class LocalizeDnsListen : public ::testing::TestWithParam<ListenCase> {};

TEST_P(LocalizeDnsListen, Table) {
  const auto& c = GetParam();
  for (const bool allowLan : {true, false}) {
    // Built anew for each setting: the call rewrites listen in place, so a shared map would hand
    // the second run the first one's result.
    ConfigValue dns = Y("{enable: true}");
    dns["listen"] = c.listen;
    localizeDnsListen(dns, allowLan);
    EXPECT_EQ(dns["listen"], allowLan ? c.withLan : c.withoutLan)
        << "'" << c.listen << "' allow-lan " << allowLan;
  }
}

// Wildcard hosts become loopback even with allow-lan on, and the port is kept. In ":::1053" the
// last colon starts the port, which leaves "::" as the host.
INSTANTIATE_TEST_SUITE_P(
    Table, LocalizeDnsListen,
    ::testing::Values(ListenCase{"0.0.0.0:1053", "127.0.0.1:1053", "127.0.0.1:1053"},
                      ListenCase{":::1053", "127.0.0.1:1053", "127.0.0.1:1053"},
                      ListenCase{"[::]:1053", "127.0.0.1:1053", "127.0.0.1:1053"},
                      ListenCase{"*:1053", "127.0.0.1:1053", "127.0.0.1:1053"},
                      ListenCase{":1053", "127.0.0.1:1053", "127.0.0.1:1053"},
                      ListenCase{" 0.0.0.0:53 ", "127.0.0.1:53", "127.0.0.1:53"},
                      // A LAN address stays only when the user allowed LAN access.
                      ListenCase{"192.168.1.2:53", "192.168.1.2:53", "127.0.0.1:53"},
                      ListenCase{"[fd00::2]:53", "[fd00::2]:53", "127.0.0.1:53"},
                      ListenCase{"dns.lan:53", "dns.lan:53", "127.0.0.1:53"},
                      // Loopback stays either way.
                      ListenCase{"127.0.0.1:1053", "127.0.0.1:1053", "127.0.0.1:1053"},
                      ListenCase{"127.0.0.53:53", "127.0.0.53:53", "127.0.0.53:53"},
                      ListenCase{"[::1]:1053", "[::1]:1053", "[::1]:1053"},
                      ListenCase{"localhost:1053", "localhost:1053", "localhost:1053"},
                      // Without a port nothing can be kept, so nothing changes.
                      ListenCase{"0.0.0.0", "0.0.0.0", "0.0.0.0"},
                      ListenCase{"192.168.1.2", "192.168.1.2", "192.168.1.2"},
                      ListenCase{"  ", "  ", "  "}));

TEST(LocalizeDnsListenKinds, AllowLanIsReadStrictly) {
  EXPECT_TRUE(configAllowsLan(Y("{allow-lan: true}")));
  EXPECT_FALSE(configAllowsLan(Y("{allow-lan: 'true'}")));
  // The YAML reader follows the 1.2 core schema, so a bare yes is text just like the quoted
  // 'true', and neither is the boolean that turns LAN access on.
  EXPECT_FALSE(configAllowsLan(Y("{allow-lan: yes}")));
  EXPECT_FALSE(configAllowsLan(Y("{}")));
}

TEST(LocalizeDnsListenKinds, NonTextListenIsLeftAlone) {
  // Unquoted, 1053 is read as an integer. The second map has no listen at all, and the call must
  // not create one.
  ConfigValue dns = Y("{listen: 1053}");
  localizeDnsListen(dns, false);
  EXPECT_EQ(dns["listen"], 1053);
  ConfigValue none = Y("{enable: true}");
  localizeDnsListen(none, false);
  EXPECT_FALSE(none.contains("listen"));
}

TEST(FakeIpExclusions, AppendedOnlyToEnabledFakeIpBlacklists) {
  ConfigValue dns =
      Y(R"({enable: true, enhanced-mode: " Fake-IP ", fake-ip-filter: [" +.lan ", 3]})");
  // The mode matches despite its blanks and capitals. Of the 22 built-in entries one is already
  // listed, so 21 are added.
  const int added = appendFakeIpFilterDefaults(dns);
  EXPECT_EQ(added, 21);  // "+.lan" was there (blanks around it)
  // Both original entries stay, even the number 3, so the size is 2 + 21 = 23 and index 2 holds
  // the first added entry.
  EXPECT_EQ(dns["fake-ip-filter"].size(), 23u);
  EXPECT_EQ(dns["fake-ip-filter"][2], "+.local");
  EXPECT_EQ(appendFakeIpFilterDefaults(dns), 0);  // second run adds nothing
  // The same name given twice in one call is added and counted once.
  EXPECT_EQ(appendUserFakeIpExclusions(dns, {"+.corp.example", "+.corp.example"}), 1);

  // Each map fails one condition: another mode, dns turned off, a whitelist filter, a filter that
  // is not a list, or no mode at all.
  for (const char* yaml :
       {"{enable: true, enhanced-mode: redir-host}", "{enhanced-mode: fake-ip, enable: false}",
        "{enable: true, enhanced-mode: fake-ip, fake-ip-filter-mode: whitelist}",
        "{enable: true, enhanced-mode: fake-ip, fake-ip-filter: '+.lan'}", "{enable: true}"}) {
    ConfigValue other = Y(yaml);
    EXPECT_EQ(appendFakeIpFilterDefaults(other), 0) << yaml;
    EXPECT_EQ(other, Y(yaml)) << yaml;
  }
  // The filter mode is compared without case, a missing enable key does not stop the user's
  // entries, and the filter list is created when absent.
  ConfigValue blacklist = Y("{enhanced-mode: fake-ip, fake-ip-filter-mode: BlackList}");
  EXPECT_EQ(appendUserFakeIpExclusions(blacklist, {"a.example"}), 1);
  EXPECT_EQ(blacklist["fake-ip-filter"], Y("[a.example]"));
  EXPECT_EQ(builtInFakeIpExclusions().size(), 22u);
}

TEST(FakeIpFilterMode, CarriedFromTheSubscription) {
  // A whitelist turns the meaning of the list around, so the app's own entries give way to the
  // subscription's instead of being joined with them. The mode is stored trimmed and in lower
  // case.
  ConfigValue app = Y("{fake-ip-filter: [+.lan]}");
  carryFakeIpFilterMode(app,
                        Y("{fake-ip-filter-mode: ' Whitelist ', fake-ip-filter: [a.example]}"));
  EXPECT_EQ(app, Y("{fake-ip-filter: [a.example], fake-ip-filter-mode: whitelist}"));
  ConfigValue rule = Y("{fake-ip-filter: [+.lan]}");
  // The subscription's filter is text here, not a list. The result is an empty list, so the app's
  // entries do not end up under the rule mode.
  carryFakeIpFilterMode(rule, Y("{fake-ip-filter-mode: rule, fake-ip-filter: x}"));
  EXPECT_EQ(rule["fake-ip-filter"], Y("[]"));
  ConfigValue black = Y("{fake-ip-filter: [+.lan]}");
  // With no mode in the subscription, the app's list is kept and blacklist is written out.
  carryFakeIpFilterMode(black, Y("{}"));
  EXPECT_EQ(black, Y("{fake-ip-filter: [+.lan], fake-ip-filter-mode: blacklist}"));
}

TEST(DefaultSniffer, QuicOnlyWhenNotBlocked) {
  // The argument says whether QUIC is blocked. Comparing the whole map also proves that no QUIC
  // key is present when it is.
  const ConfigValue blocked = defaultSniffer(true);
  EXPECT_EQ(blocked, Y(R"(
enable: true
sniff:
  HTTP: {ports: [80, 8080]}
  TLS: {ports: [443, 8443]}
skip-domain: [+.push.apple.com, Mijia Cloud]
)"));
  EXPECT_EQ(defaultSniffer(false)["sniff"]["QUIC"], Y("{ports: [443]}"));
}

TEST(TunHelpers, RouteModeStackStrictRouteAndDnsMode) {
  Tun tun;
  tun.autoRoute = false;
  tun.routeAddress = {"0.0.0.0/1"};
  tun.mtu = 1500;
  // Auto-route is turned on and the hand-set route address dropped, while unrelated fields such as
  // the mtu pass through. Both modes checked here give the same result.
  const Tun routed = tunForRouteMode(tun, RouteMode::config);
  EXPECT_TRUE(routed.autoRoute);
  EXPECT_TRUE(routed.routeAddress.empty());
  EXPECT_EQ(routed.mtu, 1500);
  EXPECT_EQ(tunForRouteMode(tun, RouteMode::bypassPrivate), routed);

  // The two setters below act on this map because its auto-route is the boolean true.
  ConfigValue map = toJson(routed);
  EXPECT_FALSE(map.contains("dns-mode"));  // auto has no key
  setTunStack(map, std::string("gvisor"));
  EXPECT_EQ(map["stack"], "gvisor");
  setStrictRouteWithAutoRoute(map);
  EXPECT_EQ(map["strict-route"], true);
  setTunDnsModeHijack(map);
  EXPECT_EQ(map["dns-mode"], "hijack");
  // Quoted, 'true' is text, so auto-route does not count as on and neither setter adds its key.
  ConfigValue manual = Y("{auto-route: 'true'}");
  setStrictRouteWithAutoRoute(manual);
  setTunDnsModeHijack(manual);
  EXPECT_EQ(manual, Y("{auto-route: 'true'}"));
  EXPECT_EQ(tunDnsModeText(TunDnsMode::auto_), std::nullopt);
  EXPECT_EQ(tunDnsModeText(TunDnsMode::native), "native");
}

TEST(TunHelpers, OnlyStacksTheCoreKnowsReachItsMap) {
  struct Case {
    const char* map;                 // the subscription's tun block
    std::optional<std::string> set;  // the user's stack as the core's name, if it has one
    std::optional<std::string> stack;
  };
  // A stack set by the user wins over the subscription's. Whichever is used must be a known name:
  // "mips" is dropped from either side.
  const std::vector<Case> cases = {
      {"{}", std::nullopt, std::nullopt},
      {"{stack: mips}", std::nullopt, std::nullopt},
      {"{stack: lwip}", std::nullopt, std::nullopt},
      {"{stack: 3}", std::nullopt, std::nullopt},
      {"{stack: System}", std::nullopt, "System"},  // the core reads it without case
      {"{stack: system}", "mixed", "mixed"},
      {"{stack: lwip}", "gvisor", "gvisor"},
      {"{}", "mips", std::nullopt},
  };
  for (const auto& c : cases) {
    ConfigValue map = Y(c.map);
    setTunStack(map, c.set);
    // Looked up by pointer, since indexing the map would insert the missing key.
    const ConfigValue* stack = cfg::get(map, "stack");
    if (c.stack) {
      ASSERT_NE(stack, nullptr) << c.map;
      EXPECT_EQ(*stack, *c.stack) << c.map;
    } else {
      // An unknown stack must leave no key behind, not even one holding null.
      EXPECT_EQ(stack, nullptr) << c.map;
    }
  }
}

}  // namespace
}  // namespace vusk
