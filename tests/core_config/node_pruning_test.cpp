/*
 * Runs dropRejectedNodes on small configs and checks that nodes the core would refuse are removed
 * and that references to them in groups, rules, tunnels, DNS servers and providers are repaired.
 * The function edits the config in place and reports through an optional log sink, so the tests
 * compare the config afterwards and, in part, the exact log lines. References without a target and
 * relay groups with a missing hop are covered too, as are configs that must come back unchanged.
 */
#include <gtest/gtest.h>

#include "core_config/node_pruning.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::LogLines;
using test::Y;

// An entry without a name shows as "?" and a non-map entry as its dump, so an unexpected leftover
// breaks the comparison.
std::vector<std::string> namesOf(const ConfigValue& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.is_object() ? e.value("name", "?") : e.dump());
  return out;
}

// Nodes: good A, bad D (no port), C dials D, B dials C, E dials A.
const char* kCascade = R"(
proxies:
  - {name: A, type: trojan, server: a, port: 443, password: p}
  - {name: B, type: trojan, server: b, port: 443, password: p, dialer-proxy: C}
  - {name: C, type: trojan, server: c, port: 443, password: p, dialer-proxy: D}
  - {name: D, type: trojan, server: d, password: p}
  - {name: E, type: trojan, server: e, port: 443, password: p, dialer-proxy: A}
proxy-groups:
  - {name: Proxy, type: select, proxies: [A, B, C, D, E]}
rules:
  - DOMAIN,x.example,B
  - MATCH,Proxy
)";

// D at index 3 has no port; C dials D and B dials C, so they fall in turn, and the log lists #3,
// #2, #1. E survives because A does. The one lost rule is the DOMAIN rule that names B.
TEST(DropRejectedNodes, DialerCascadeRemovesEveryNodeBehindADroppedOne) {
  ConfigValue config = Y(kCascade);
  LogLines log;
  dropRejectedNodes(config, log.sink());
  EXPECT_EQ(namesOf(config["proxies"]), (std::vector<std::string>{"A", "E"}));
  EXPECT_EQ(config["proxy-groups"][0]["proxies"], Y("[A, E]"));
  EXPECT_EQ(config["rules"], Y("['MATCH,Proxy']"));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            "[nodes] 剔除 3 个会让内核整份拒绝的节点(#3:missing-port, "
            "#2:dialer-proxy-target-dropped, #1:dialer-proxy-target-dropped)"
            ";丢掉 1 条指向它们的规则");
}

// Two nodes are called HK and just the first lacks a port. The name still resolves to the second,
// so the dialer-proxy, the group member and the rule must stay; going by the dropped name alone
// would take X away as well.
TEST(DropRejectedNodes, SharedNameStaysResolvable) {
  ConfigValue config = Y(R"(
proxies:
  - {name: HK, type: trojan, server: a, password: p}
  - {name: HK, type: trojan, server: b, port: 443, password: p}
  - {name: X, type: trojan, server: c, port: 443, password: p, dialer-proxy: HK}
proxy-groups:
  - {name: G, type: select, proxies: [HK, X]}
rules: ['MATCH,HK']
)");
  dropRejectedNodes(config, {});
  EXPECT_EQ(namesOf(config["proxies"]), (std::vector<std::string>{"HK", "X"}));
  EXPECT_EQ(config["proxies"][0]["server"], "b");
  EXPECT_EQ(config["proxy-groups"][0]["proxies"], Y("[HK, X]"));
  EXPECT_EQ(config["rules"], Y("['MATCH,HK']"));
}

TEST(DropRejectedNodes, EmptiedGroupsAreFilledByTheirRole) {
  ConfigValue config = Y(R"(
proxies:
  - {name: good, type: trojan, server: a, port: 443, password: p}
  - {name: bad, type: trojan, server: b, password: p}
proxy-groups:
  - {name: Final, type: select, proxies: [bad]}
  - {name: Inner, type: select, proxies: [Final, good]}
  - {name: Other, type: select, proxies: [good]}
  - {name: Side, type: url-test, proxies: [bad]}
  - {name: Pulls, type: select, proxies: [bad], use: [prov]}
  - {name: Own, type: select, proxies: [bad], empty-fallback: Other}
  - {name: LostFallback, type: select, proxies: [bad], empty-fallback: bad}
proxy-providers: {prov: {type: http, url: "http://x"}}
rules:
  - MATCH,Final
)");
  LogLines log;
  // Four groups lose their single member and are filled: Own takes its empty-fallback, Final,
  // where MATCH leads, takes a select group, and Side and LostFallback take DIRECT. Pulls is not
  // among the 4 in the log, since its provider can still give it members.
  dropRejectedNodes(config, log.sink());
  const auto& g = config["proxy-groups"];
  // The MATCH group gets the first other select group with a proxy member that cannot reach it:
  // Inner has one but leads back to Final, so Other.
  EXPECT_EQ(g[0]["proxies"], Y("[Other]"));
  EXPECT_EQ(g[3]["proxies"], Y("[DIRECT]"));      // not on the MATCH road
  EXPECT_EQ(g[4]["proxies"], Y("[]"));            // pulls from providers: stays empty
  EXPECT_EQ(g[5]["proxies"], Y("[Other]"));       // its own empty-fallback
  EXPECT_FALSE(g[6].contains("empty-fallback"));  // named the dropped node
  EXPECT_EQ(g[6]["proxies"], Y("[DIRECT]"));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(";4 个组被删空,已塞兜底出口"), std::string::npos) << log.lines[0];
}

TEST(DropRejectedNodes, MatchRuleOnADroppedNodeIsPointedAtAFallbackGroup) {
  ConfigValue config = Y(R"(
proxies:
  - {name: good, type: trojan, server: a, port: 443, password: p}
  - {name: bad, type: trojan, server: b, password: p}
proxy-groups:
  - {name: Auto, type: url-test, proxies: [good]}
  - {name: Pick, type: select, proxies: [good, bad]}
rules:
  - DOMAIN-SUFFIX,a.example,bad
  - AND,((DOMAIN,b.example),(NETWORK,UDP)),bad
  - DOMAIN,c.example,good
  - MATCH,bad
sub-rules:
  inner: ['DOMAIN,d.example,bad', 'MATCH,bad']
  keep: ['MATCH,good']
)");
  LogLines log;
  dropRejectedNodes(config, log.sink());
  // Ordinary rules for the dropped node go, but a MATCH rule is kept and redirected, so that the
  // list does not lose its catch-all. Pick is chosen over the earlier Auto, which is url-test and
  // not select. The target of the AND rule is what follows the last comma, outside the
  // parentheses.
  EXPECT_EQ(config["rules"], Y("['DOMAIN,c.example,good', 'MATCH,Pick']"));
  EXPECT_EQ(config["sub-rules"]["inner"], Y("['MATCH,Pick']"));
  EXPECT_EQ(config["sub-rules"]["keep"], Y("['MATCH,good']"));
  ASSERT_EQ(log.lines.size(), 1u);
  // Rules and sub-rules are counted together: DOMAIN-SUFFIX, AND and the inner DOMAIN make 3, the
  // MATCH rules of both places make 2.
  EXPECT_NE(log.lines[0].find(";丢掉 3 条指向它们的规则;2 条 MATCH 改指兜底"), std::string::npos)
      << log.lines[0];
}

TEST(DropRejectedNodes, MatchRuleBecomesRejectWithoutAFallbackGroup) {
  ConfigValue config = Y(R"(
proxies:
  - {name: good, type: trojan, server: a, port: 443, password: p}
  - {name: bad, type: trojan, server: b, password: p}
proxy-groups:
  - {name: Auto, type: url-test, proxies: [good]}
rules: ['MATCH,bad']
)");
  dropRejectedNodes(config, {});
  // There is no select group to fall back on, so the catch-all refuses traffic and does not send
  // it out directly.
  EXPECT_EQ(config["rules"], Y("['MATCH,REJECT']"));
}

TEST(DropRejectedNodes, TunnelsDnsAndProvidersLoseTheDroppedNames) {
  ConfigValue config = Y(R"(
proxies:
  - {name: good, type: trojan, server: a, port: 443, password: p}
  - {name: "bad node", type: trojan, server: b, password: p}
tunnels:
  - {network: [tcp], address: 127.0.0.1:6553, target: 8.8.8.8:53, proxy: "bad node"}
  - tcp/udp,127.0.0.1:6553,8.8.8.8:53, bad node
  - tcp,127.0.0.1:6554,8.8.8.8:53,good
dns:
  nameserver:
    - "https://1.1.1.1/dns-query#bad%20node&h3=true"
    - "https://8.8.8.8/dns-query#bad node"
    - "https://9.9.9.9/dns-query#good"
    - 7
  nameserver-policy:
    "+.example": "tls://1.1.1.1#bad node&ecs=1.2.3.0/24"
proxy-providers:
  p1: {type: http, url: "http://x", proxy: "bad node", override: {dialer-proxy: "bad node", udp: true}}
)");
  dropRejectedNodes(config, {});
  // A tunnel can be a map or a text. The map loses its proxy key; the text loses its fourth field
  // together with the comma and the blank before the name.
  EXPECT_FALSE(config["tunnels"][0].contains("proxy"));
  EXPECT_EQ(config["tunnels"][1], "tcp/udp,127.0.0.1:6553,8.8.8.8:53");
  EXPECT_EQ(config["tunnels"][2], "tcp,127.0.0.1:6554,8.8.8.8:53,good");
  // The node name sits in the URL fragment beside parameters joined by &. It is matched after
  // percent-decoding, so bad%20node is found and h3=true moves up to the #. When nothing else is
  // left, the # goes too. The number 7 is no text and passes through.
  EXPECT_EQ(config["dns"]["nameserver"],
            Y(R"(["https://1.1.1.1/dns-query#h3=true", "https://8.8.8.8/dns-query",
                  "https://9.9.9.9/dns-query#good", 7])"));
  EXPECT_EQ(config["dns"]["nameserver-policy"]["+.example"], "tls://1.1.1.1#ecs=1.2.3.0/24");
  EXPECT_FALSE(config["proxy-providers"]["p1"].contains("proxy"));
  EXPECT_EQ(config["proxy-providers"]["p1"]["override"], Y("{udp: true}"));
}

TEST(DropRejectedNodes, GivesUpWhenNoRealNodeWouldRemain) {
  const char* yaml = R"(
proxies:
  - {name: bad, type: trojan, server: b, password: p}
  - {name: d, type: direct}
  - {type: reject}
proxy-groups:
  - {name: G, type: select, proxies: [bad, d]}
rules: ['MATCH,G']
)";
  ConfigValue config = Y(yaml);
  LogLines log;
  dropRejectedNodes(config, log.sink());
  // Removing bad and the nameless node would leave d, but a direct node does not count as a real
  // one. With no provider to supply others the whole edit is abandoned, so the result must equal a
  // fresh parse, with no group filled.
  EXPECT_EQ(config, Y(yaml));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            "[nodes] 2 个节点会让内核整份拒绝(#0:missing-port, #2:missing-name),"
            "但剔完一个真实节点都不剩、也没有 proxy-providers 能补 → "
            "放弃剔除,保留原配置让内核如实报错(不能塞 DIRECT 假装已连接)");
}

TEST(DropRejectedNodes, WithProvidersTheSameConfigurationIsPruned) {
  ConfigValue config = Y(R"(
proxies:
  - {name: bad, type: trojan, server: b, password: p}
proxy-providers: {p: {type: http, url: "http://x"}}
proxy-groups:
  - {name: G, type: select, proxies: [bad], use: [p]}
  - {name: H, type: select, proxies: [bad]}
rules: ['MATCH,G']
)");
  // The provider can still supply nodes, so an empty proxies list is acceptable here. G stays
  // empty because it uses p; H has no provider and is not reached from MATCH, so it gets DIRECT.
  dropRejectedNodes(config, {});
  EXPECT_EQ(config["proxies"], Y("[]"));
  EXPECT_EQ(config["proxy-groups"][0]["proxies"], Y("[]"));
  EXPECT_EQ(config["proxy-groups"][1]["proxies"], Y("[DIRECT]"));
  EXPECT_EQ(config["rules"], Y("['MATCH,G']"));
}

TEST(DropRejectedNodes, TextEntriesAreRefusedAndCleanListsUntouched) {
  const char* yaml = R"(
proxies: [{name: a, type: trojan, server: a, port: 443, password: p}, "text entry"]
rules: ['MATCH,a']
)";
  ConfigValue config = Y(yaml);
  LogLines log;
  dropRejectedNodes(config, log.sink());
  // A text entry is refused as not-a-map; having no name, it causes no repair.
  EXPECT_EQ(config["proxies"].size(), 1u);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "[nodes] 剔除 1 个会让内核整份拒绝的节点(#1:not-a-map)");

  ConfigValue clean = Y("proxies: [{name: a, type: direct}]");
  LogLines none;
  dropRejectedNodes(clean, none.sink());
  EXPECT_TRUE(none.lines.empty());
  ConfigValue noList = Y("proxies: {a: 1}");
  dropRejectedNodes(noList, none.sink());
  EXPECT_EQ(noList, Y("proxies: {a: 1}"));
}

// The nodes are all accepted here and only references are broken. A name may resolve to a node, to
// a group defined later such as Lost, or to a built-in such as DIRECT. Lost is emptied but
// refilled, so it still exists, and Main and the DOMAIN rule keep naming it.
TEST(DropRejectedNodes, MembersAndProvidersThatAreNotThereGoWithoutARejectedNode) {
  ConfigValue config = Y(R"(
proxies:
  - {name: A, type: trojan, server: a, port: 443, password: p}
  - {name: Home, type: direct}
proxy-providers: {sub: {type: http, url: "http://x"}}
proxy-groups:
  - {name: Main, type: select, proxies: [A, Ghost, Lost, DIRECT, REJECT-DROP, COMPATIBLE, Home]}
  - {name: Lost, type: select, proxies: [Ghost, Phantom], empty-fallback: Phantom}
  - {name: Pool, type: url-test, use: [sub, none-such]}
  - {name: Empty, type: fallback, use: [none-such]}
  - {name: Global, type: select, proxies: [GLOBAL, A]}
rules:
  - DOMAIN,ghost.example,Ghost
  - DOMAIN,lost.example,Lost
  - MATCH,Ghost
)");
  LogLines log;
  dropRejectedNodes(config, log.sink());
  const auto& g = config["proxy-groups"];
  EXPECT_EQ(g[0]["proxies"], Y("[A, Lost, DIRECT, REJECT-DROP, COMPATIBLE, Home]"));
  // Emptied: not on the final road, and its empty-fallback names nothing either.
  EXPECT_EQ(g[1]["proxies"], Y("[DIRECT]"));
  EXPECT_EQ(g[2]["use"], Y("[sub]"));
  EXPECT_EQ(g[3]["use"], Y("[]"));
  // This group had no proxies key; losing its one provider leaves it without members, so the key
  // is added.
  EXPECT_EQ(g[3]["proxies"], Y("[DIRECT]"));
  // GLOBAL is made by the core after the groups: no group can name it.
  EXPECT_EQ(g[4]["proxies"], Y("[A]"));
  EXPECT_EQ(config["rules"], Y("['DOMAIN,lost.example,Lost', 'MATCH,Main']"));
  // One line for each removed reference, in group order, then a summary. The 6 includes the two
  // use entries; the 2 filled groups are Lost and Empty.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{
                "[nodes] 组「Main」的成员「Ghost」在配置里不存在,已摘掉(内核会整份拒绝)",
                "[nodes] 组「Lost」的成员「Ghost」在配置里不存在,已摘掉(内核会整份拒绝)",
                "[nodes] 组「Lost」的成员「Phantom」在配置里不存在,已摘掉(内核会整份拒绝)",
                "[nodes] 组「Pool」的 use「none-such」不是已有的 proxy-providers,"
                "已摘掉(内核会整份拒绝)",
                "[nodes] 组「Empty」的 use「none-such」不是已有的 proxy-providers,"
                "已摘掉(内核会整份拒绝)",
                "[nodes] 组「Global」的成员「GLOBAL」在配置里不存在,已摘掉(内核会整份拒绝)",
                "[nodes] 修补不存在的引用:摘掉 6 个组成员;2 个组被删空,已塞兜底出口"
                ";丢掉 1 条指向它们的规则;1 条 MATCH 改指兜底"}));
}

// Later is defined after the group that names it, and the null member (~) is not taken for an
// unknown name, so neither may cause a repair.
TEST(DropRejectedNodes, ConfigurationThatResolvesIsLeftAlone) {
  const char* yaml = R"(
proxies:
  - {name: A, type: trojan, server: a, port: 443, password: p}
  - {name: B, type: trojan, server: b, port: 443, password: p}
proxy-providers: {sub: {type: http, url: "http://x"}}
proxy-groups:
  - {name: Main, type: select, proxies: [A, Later, DIRECT, ~], use: [sub]}
  - {name: Later, type: relay, proxies: [A, B]}
rules: ['MATCH,Main']
)";
  ConfigValue config = Y(yaml);
  LogLines log;
  dropRejectedNodes(config, log.sink());
  EXPECT_EQ(config, Y(yaml));
  EXPECT_TRUE(log.lines.empty());
}

// A relay group sends traffic through its members in sequence, so it is deleted when one is gone.
// Inner goes because of bad, Outer because of Inner, Nowhere because of the unknown Ghost and Via
// because of the unknown provider. Outer also shows that the type is matched without regard to
// case.
TEST(DropRejectedNodes, RelayChainWithAHopGoneIsDroppedWhole) {
  ConfigValue config = Y(R"(
proxies:
  - {name: A, type: trojan, server: a, port: 443, password: p}
  - {name: B, type: trojan, server: b, port: 443, password: p}
  - {name: bad, type: trojan, server: c, password: p}
proxy-providers: {sub: {type: http, url: "http://x"}}
proxy-groups:
  - {name: Pick, type: select, proxies: [Outer, Inner, Nowhere, Via, A]}
  - {name: Inner, type: relay, proxies: [A, bad]}
  - {name: Outer, type: Relay, proxies: [B, Inner]}
  - {name: Nowhere, type: relay, proxies: [A, Ghost, B]}
  - {name: Via, type: relay, use: [gone]}
  - {name: Fine, type: relay, proxies: [A, B]}
  - {name: OnlyChains, type: select, proxies: [Outer]}
rules:
  - DOMAIN,chain.example,Outer
  - MATCH,OnlyChains
)");
  LogLines log;
  dropRejectedNodes(config, log.sink());
  std::vector<std::string> names;
  for (const auto& g : config["proxy-groups"]) names.push_back(g["name"]);
  // A relay that dialed through a dropped relay goes too, never one hop shorter.
  EXPECT_EQ(names, (std::vector<std::string>{"Pick", "Fine", "OnlyChains"}));
  EXPECT_EQ(config["proxy-groups"][0]["proxies"], Y("[A]"));
  EXPECT_EQ(config["proxy-groups"][1]["proxies"], Y("[A, B]"));
  // OnlyChains is the MATCH group and lost its one member. Pick is a select group that still holds
  // A and does not lead back, so it becomes the fallback; Fine is a relay.
  EXPECT_EQ(config["proxy-groups"][2]["proxies"], Y("[Pick]"));
  EXPECT_EQ(config["rules"], Y("['MATCH,OnlyChains']"));
  ASSERT_EQ(log.lines.size(), 5u);
  EXPECT_EQ(
      log.lines[0],
      "[nodes] relay 组「Inner」的一跳「bad」不存在或已剔除 → 整组删除(少一跳会从别的出口出去)");
  EXPECT_NE(log.lines[1].find("relay 组「Outer」的一跳「Inner」"), std::string::npos);
  EXPECT_NE(log.lines[2].find("relay 组「Nowhere」的一跳「Ghost」"), std::string::npos);
  EXPECT_NE(log.lines[3].find("relay 组「Via」的一跳「gone」"), std::string::npos);
  EXPECT_EQ(log.lines[4],
            "[nodes] 剔除 1 个会让内核整份拒绝的节点(#2:missing-port);1 个组被删空,已塞兜底出口"
            ";丢掉 1 条指向它们的规则");
}

// A % without two hex digits after it, or a result that is not UTF-8, gives an empty optional and
// not the raw text.
TEST(PercentDecode, Table) {
  EXPECT_EQ(percentDecode("bad%20node"), "bad node");
  EXPECT_EQ(percentDecode("%E9%A6%99"), "\xe9\xa6\x99");
  EXPECT_FALSE(percentDecode("50%"));
  EXPECT_FALSE(percentDecode("%zz"));
  EXPECT_FALSE(percentDecode("%ff"));  // not UTF-8
}

}  // namespace
}  // namespace vusk
