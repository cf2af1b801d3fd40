/*
 * Checks the passes that adapt nodes, groups and providers in a parsed configuration, all of which
 * edit it in place. Nodes listed under proxies are changed directly, while providers get an
 * override or health-check block, because their nodes are not part of the configuration. Values
 * the profile set itself are kept, except health-check intervals above the limit. Values of an
 * unexpected type are left as they are.
 */
#include <gtest/gtest.h>

#include "core_config/node_compat.h"
#include "models/config.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::LogLines;
using test::Y;

TEST(ForceGvisorIpStack, NodeCases) {
  struct Case {
    std::string node;
    bool changed;
  };
  // The type is matched without regard to case. A missing or null ip-stack and a mode that is
  // empty or "auto" are filled in; another mode, a mode of the wrong type, a map without a mode
  // and a plain text stay untouched.
  const std::vector<Case> cases = {
      {"{name: a, type: wireguard}", true},
      {"{name: a, type: WireGuard, ip-stack: {mode: AUTO, mtu: 1400}}", true},
      {"{name: a, type: masque, ip-stack: {mode: ''}}", true},
      {"{name: a, type: openvpn, ip-stack: ~}", true},
      {"{name: a, type: wireguard, ip-stack: {mode: system}}", false},
      {"{name: a, type: wireguard, ip-stack: {mode: 1}}", false},
      {"{name: a, type: wireguard, ip-stack: {congestion-controller: bbr}}", false},
      {"{name: a, type: wireguard, ip-stack: gvisor}", false},
      {"{name: a, type: trojan}", false},
      {"{name: a, type: 5}", false}};
  for (const auto& c : cases) {
    ConfigValue config = Y("proxies: [" + c.node + "]");
    EXPECT_EQ(forceGvisorIpStack(config), c.changed ? 1 : 0) << c.node;
    if (c.changed) {
      EXPECT_EQ(config["proxies"][0]["ip-stack"]["mode"], "gvisor") << c.node;
    } else {
      // Compares the whole node, so a stray key added to an unaffected node fails as well.
      EXPECT_EQ(config["proxies"][0], Y(c.node)) << c.node;
    }
  }
  ConfigValue keepsOthers = Y("proxies: [{type: wireguard, ip-stack: {mode: auto, mtu: 1400}}]");
  forceGvisorIpStack(keepsOthers);
  EXPECT_EQ(keepsOthers["proxies"][0]["ip-stack"], Y("{mode: gvisor, mtu: 1400}"));
}

TEST(ProviderOverrides, ExpressionsAreAddedOnceAcrossRuns) {
  ConfigValue config = Y(R"(
proxy-providers:
  a: {type: http}
  b: {type: http, override: {override-expr: ["x"]}}
  c: {type: http, override: 5}
  d: {type: http, override: {override-expr: "x"}}
  e: "text"
)");
  for (int run = 0; run < 2; ++run) {
    // The results count changed nodes in the proxies list. This configuration has only providers,
    // so both stay 0 although overrides are written.
    EXPECT_EQ(forceGvisorIpStack(config), 0);
    EXPECT_EQ(addRealityFingerprint(config), 0);
  }
  const auto& p = config["proxy-providers"];
  EXPECT_EQ(
      p["a"]["override"]["override-expr"],
      ConfigValue::array({std::string(kGvisorOverrideExpr), std::string(kRealityOverrideExpr)}));
  // New expressions go behind the provider's own, in the order the two passes ran. The second
  // round finds them there and adds nothing.
  EXPECT_EQ(p["b"]["override"]["override-expr"],
            ConfigValue::array(
                {"x", std::string(kGvisorOverrideExpr), std::string(kRealityOverrideExpr)}));
  // An override that is no map, an expression that is no list and a provider that is plain text
  // can't be extended and are kept as written.
  EXPECT_EQ(p["c"]["override"], 5);
  EXPECT_EQ(p["d"]["override"]["override-expr"], "x");
  EXPECT_EQ(p["e"], "text");
}

TEST(AddRealityFingerprint, NodeCases) {
  const std::string pk = "reality-opts: {public-key: abc}";
  struct Case {
    std::string extra;
    std::optional<std::string> fingerprint;  // expected afterwards; none: key absent
    int count;
  };
  // A missing fingerprint, an empty one and "none" all count as not set and become chrome; firefox
  // is a real choice and stays, with a count of 0.
  const std::vector<Case> cases = {{"", "chrome", 1},
                                   {", client-fingerprint: none", "chrome", 1},
                                   {", client-fingerprint: ''", "chrome", 1},
                                   {", client-fingerprint: firefox", "firefox", 0}};
  for (const auto& c : cases) {
    ConfigValue config = Y("proxies: [{name: a, type: vless, " + pk + c.extra + "}]");
    EXPECT_EQ(addRealityFingerprint(config), c.count) << c.extra;
    EXPECT_EQ(config["proxies"][0]["client-fingerprint"], *c.fingerprint) << c.extra;
  }
  // An empty public key does not make a Reality node, so no fingerprint is added.
  ConfigValue noKey = Y("proxies: [{name: a, reality-opts: {public-key: ''}}, {name: b}]");
  EXPECT_EQ(addRealityFingerprint(noKey), 0);
  EXPECT_FALSE(noKey["proxies"][0].contains("client-fingerprint"));
}

TEST(ForceIpv4Prefer, OwnVersionsAreKept) {
  ConfigValue config = Y(R"(
proxies:
  - {name: a, ip-version: ipv6}
  - {name: b, ip-version: ''}
  - {name: c}
proxy-providers:
  p: {type: http}
  q: {type: http, override: {ip-version: dual}}
  r: {type: http, override: [x]}
)");
  forceIpv4Prefer(config);
  EXPECT_EQ(config["proxies"][0]["ip-version"], "ipv6");
  // An empty version counts as not set, unlike the ipv6 of the node before it.
  EXPECT_EQ(config["proxies"][1]["ip-version"], "ipv4-prefer");
  EXPECT_EQ(config["proxies"][2]["ip-version"], "ipv4-prefer");
  EXPECT_EQ(config["proxy-providers"]["p"]["override"], Y("{ip-version: ipv4-prefer}"));
  EXPECT_EQ(config["proxy-providers"]["q"]["override"], Y("{ip-version: dual}"));
  // A list can't take the key, so it stays as it was.
  EXPECT_EQ(config["proxy-providers"]["r"]["override"], Y("[x]"));
}

TEST(HealthChecks, GroupIntervalsAreClamped) {
  ConfigValue config = Y(R"(
proxy-groups:
  - {name: A, type: url-test, interval: 3600}
  - {name: B, type: fallback, interval: 3600, lazy: false}
  - {name: C, type: load-balance, interval: "900"}
  - {name: D, type: smart, interval: 200}
  - {name: E, type: select, interval: 3600}
  - {name: F, type: url-test, interval: 500, lazy: false}
  - {name: G, type: url-test, interval: soon}
)");
  LogLines log;
  // The limit is 300, or 600 with lazy: false. A goes from 3600 to 300 and B from 3600 to 600, and
  // C shows that a number written as text is read too. D and F are below their limits, E is a
  // select group and is not looked at, and "soon" is no number.
  applyHealthCheckDefaults(config, log.sink());
  const auto& g = config["proxy-groups"];
  EXPECT_EQ(g[0]["interval"], 300);
  EXPECT_EQ(g[1]["interval"], 600);
  EXPECT_EQ(g[2]["interval"], 300);
  EXPECT_EQ(g[3]["interval"], 200);
  EXPECT_EQ(g[4]["interval"], 3600);
  EXPECT_EQ(g[5]["interval"], 500);
  EXPECT_EQ(g[6]["interval"], "soon");
  EXPECT_FALSE(g[0].contains("url"));  // groups get no defaults
  // One line each for A, B and C, the groups whose interval was changed.
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0],
            "[health-check] 组 \"A\" 的 interval=3600 过长(健康检查形同虚设),收敛到 300");
  EXPECT_EQ(log.lines[1],
            "[health-check] 组 \"B\" 的 interval=3600 过长(健康检查形同虚设),收敛到 600"
            "(lazy:false,取保守值避免探测风暴)");
}

TEST(HealthChecks, ProvidersGetDefaults) {
  ConfigValue config = Y(R"(
proxy-providers:
  bare: {type: http}
  off: {type: http, health-check: {enable: false, url: " "}}
  lazy: {type: http, health-check: {lazy: false}}
  long: {type: http, health-check: {enable: true, url: "http://x/204", interval: 7200}}
)");
  LogLines log;
  applyHealthCheckDefaults(config, log.sink());
  const auto& p = config["proxy-providers"];
  // A provider without the block gets all three defaults.
  EXPECT_EQ(p["bare"]["health-check"], Y(std::string("{enable: true, url: '") +
                                         std::string(kDefaultTestUrl) + "', interval: 300}"));
  // Only the gaps are filled: the blank URL is replaced, but a check the profile switched off
  // stays off.
  EXPECT_EQ(p["off"]["health-check"]["enable"], false);
  EXPECT_EQ(p["off"]["health-check"]["url"], std::string(kDefaultTestUrl));
  // A missing interval follows the same lazy rule as the groups, so this one starts at 600.
  EXPECT_EQ(p["lazy"]["health-check"]["interval"], 600);
  EXPECT_EQ(p["long"]["health-check"]["interval"], 300);
  EXPECT_EQ(p["long"]["health-check"]["url"], "http://x/204");
  // Only the added block and the lowered interval are reported; the gaps filled in off and lazy
  // are not.
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0],
            "[health-check] provider \"bare\" 没配 health-check,补默认(否则该 provider "
            "的节点永不自动测速)");
  EXPECT_EQ(log.lines[1],
            "[health-check] provider \"long\" 的 health-check 的 interval=7200 "
            "过长(健康检查形同虚设),收敛到 300");
}

}  // namespace
}  // namespace vusk
