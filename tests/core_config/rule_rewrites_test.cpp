/*
 * Covers the steps that rewrite a config's rule list: the QUIC block, per-app routing and direct
 * rules for panel hosts. Rules are matched from the top, so these tests care about position as
 * much as content: a block works only if no earlier rule can take UDP 443 first. applyQuicBlock
 * returns the resulting state, and effectiveQuicState then corrects it for user rules placed in
 * front. The last test covers the readers that choose the active script and override rules.
 */
#include <gtest/gtest.h>

#include "core_config/rule_rewrites.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::LogLines;
using test::Y;

// Proxy and HK exist so that app routing has valid targets besides the built-in ones.
ConfigValue withRules(const std::vector<std::string>& rules) {
  ConfigValue config = Y("proxy-groups: [{name: Proxy, type: select}]\nproxies: [{name: HK}]");
  config["rules"] = rules;
  return config;
}

TEST(QuicBlockRule, Recognition) {
  // A full block is an AND of UDP and exactly port 443 that ends in REJECT or REJECT-DROP. Order,
  // case, spaces and a trailing option do not matter. One exception for LAN addresses is allowed,
  // but another condition, a repeated one or a wider port list makes the rule something else.
  const std::vector<std::pair<std::string, bool>> cases = {
      {std::string(kQuicBlockRule), true},
      {"AND,((DST-PORT,443),(NETWORK,UDP)),REJECT-DROP", true},
      {"and, ((network,udp), (dst-port,443)), reject", true},
      {"AND,((NETWORK,UDP),(DST-PORT,443),(NOT,((GEOIP,LAN)))),REJECT,no-track", true},
      {"AND,((NETWORK,UDP),(DST-PORT,443),(DOMAIN-SUFFIX,youtube.com)),REJECT", false},
      {"AND,((NETWORK,UDP),(DST-PORT,443),(NOT,((GEOIP,LAN))),(NOT,((GEOIP,LAN)))),REJECT", false},
      {"AND,((NETWORK,UDP),(NETWORK,UDP),(DST-PORT,443)),REJECT", false},
      {"AND,((NETWORK,UDP),(DST-PORT,443)),DIRECT", false},
      {"AND,((NETWORK,UDP),(DST-PORT,443/80)),REJECT", false},
      {"OR,((NETWORK,UDP),(DST-PORT,443)),REJECT", false},
      {"DST-PORT,443,REJECT", false}};
  for (const auto& [rule, expected] : cases) EXPECT_EQ(isQuicBlockRule(rule), expected) << rule;
}

TEST(QuicBlockRule, SplitTopLevelGroups) {
  EXPECT_EQ(splitTopLevelGroups("(A),(B,(C))"), (std::vector<std::string>{"(A)", "(B,(C))"}));
  // Empty text is a valid list with no groups, whereas malformed text gives null; callers have to
  // keep the two apart.
  EXPECT_EQ(splitTopLevelGroups(""), std::vector<std::string>{});
  EXPECT_EQ(splitTopLevelGroups("(A),"), std::vector<std::string>{"(A)"});
  EXPECT_EQ(splitTopLevelGroups("(A)(B)"), std::nullopt);
  EXPECT_EQ(splitTopLevelGroups("(A),x"), std::nullopt);
  EXPECT_EQ(splitTopLevelGroups("(A"), std::nullopt);
  EXPECT_EQ(splitTopLevelGroups("A)"), std::nullopt);
}

TEST(QuicCarriers, Table) {
  // Asks whether a rule's conditions could match UDP 443, whatever its target is. TCP or port 80
  // rules it out, the range 400-500 includes 443, and a rule without such limits might match.
  EXPECT_FALSE(mayCarryQuic(quicNormalForm("AND,((NETWORK,TCP),(DST-PORT,443)),Proxy")));
  EXPECT_FALSE(mayCarryQuic(quicNormalForm("DST-PORT,80,Proxy")));
  EXPECT_TRUE(mayCarryQuic(quicNormalForm("DST-PORT,400-500,Proxy")));
  EXPECT_TRUE(mayCarryQuic(quicNormalForm("DST-PORT,80/443,Proxy")));
  EXPECT_TRUE(mayCarryQuic(quicNormalForm("DOMAIN-SUFFIX,example.com,Proxy")));
  // A NOT around TCP must not be read as a limit to TCP; it leaves UDP open.
  EXPECT_TRUE(mayCarryQuic(quicNormalForm("NOT,((NETWORK,TCP)),Proxy")));
  // The domain could match QUIC traffic, but the target rejects it, so nothing is carried.
  EXPECT_FALSE(isQuicCarrier("DOMAIN-SUFFIX,ads.example,REJECT"));
  EXPECT_TRUE(isQuicCarrier("PROCESS-NAME,chrome.exe,Proxy"));
  EXPECT_TRUE(
      isPartialQuicReject("AND,((NETWORK,UDP),(DST-PORT,443),(DOMAIN-SUFFIX,youtube.com)),REJECT"));
  EXPECT_FALSE(isPartialQuicReject(std::string(kQuicBlockRule)));
  // The port must equal 443; sharing its first digits is not enough.
  EXPECT_FALSE(isPartialQuicReject("AND,((NETWORK,UDP),(DST-PORT,4433)),REJECT"));
}

TEST(ApplyQuicBlock, BlockModePutsTheRuleInFrontUnlessTheProfileAlreadyBlocks) {
  // The profile has a full block in third place, but the domain rule above it could already send
  // QUIC to Proxy. The client's rule is therefore put first and the old one kept, which makes
  // five.
  ConfigValue late = withRules({"DOMAIN-SUFFIX,a.example,Proxy", "DST-PORT,80,DIRECT",
                                "AND,((NETWORK,UDP),(DST-PORT,443)),REJECT", "MATCH,Proxy"});
  LogLines log;
  EXPECT_EQ(applyQuicBlock(late, QuicBlockMode::block, log.sink()), QuicEffective::blockedByClient);
  EXPECT_EQ(late["rules"][0], std::string(kQuicBlockRule));
  EXPECT_EQ(late["rules"].size(), 5u);
  EXPECT_EQ(log.lines, std::vector<std::string>{"[rules] 已前置: 屏蔽 QUIC(UDP 443),应用退回 TCP"});

  // The two rules before the block cover port 80 and TCP, so neither can take UDP 443 and the
  // profile's own block already works. Nothing is added.
  ConfigValue early = withRules({"DST-PORT,80,DIRECT", "AND,((NETWORK,TCP)),Proxy",
                                 "AND,((DST-PORT,443),(NETWORK,UDP)),REJECT-DROP", "MATCH,Proxy"});
  const ConfigValue before = early;
  EXPECT_EQ(applyQuicBlock(early, QuicBlockMode::block, {}), QuicEffective::blockedByProfile);
  EXPECT_EQ(early, before);

  ConfigValue noRules = Y("proxies: []");
  // Without a rules list the block is not inserted, and the result says so instead of claiming a
  // block.
  EXPECT_EQ(applyQuicBlock(noRules, QuicBlockMode::block, {}), QuicEffective::notBlocked);
  EXPECT_FALSE(noRules.contains("rules"));
}

TEST(ApplyQuicBlock, AllowRemovesEveryUnconditionalBlock) {
  // The first and fourth rules are full blocks and get removed, despite the different case and
  // order. The third blocks one domain only, so it stays and the result is partlyByProfile.
  ConfigValue config =
      withRules({"AND,((NETWORK,UDP),(DST-PORT,443)),REJECT", "DOMAIN,a.example,Proxy",
                 "AND,((NETWORK,UDP),(DST-PORT,443),(DOMAIN-SUFFIX,youtube.com)),REJECT",
                 "and,((dst-port,443),(network,udp)),reject-drop", "MATCH,Proxy"});
  LogLines log;
  EXPECT_EQ(applyQuicBlock(config, QuicBlockMode::allow, log.sink()),
            QuicEffective::partlyByProfile);
  EXPECT_EQ(config["rules"], Y(R"(["DOMAIN,a.example,Proxy",
                  "AND,((NETWORK,UDP),(DST-PORT,443),(DOMAIN-SUFFIX,youtube.com)),REJECT",
                  "MATCH,Proxy"])"));
  EXPECT_EQ(log.lines, std::vector<std::string>{
                           "[rules] 屏蔽 QUIC 设为不屏蔽:摘掉订阅里 2 条无条件拦 UDP 443 的规则"});
  ConfigValue clean = withRules({"MATCH,Proxy"});
  EXPECT_EQ(applyQuicBlock(clean, QuicBlockMode::allow, {}), QuicEffective::notBlocked);
}

TEST(ApplyQuicBlock, FollowProfileChangesNothing) {
  ConfigValue partial = withRules(
      {"AND,((NETWORK,UDP),(DST-PORT,443),(DOMAIN-SUFFIX,youtube.com)),REJECT", "MATCH,Proxy"});
  const ConfigValue before = partial;
  // This mode only reports what the profile does by itself.
  EXPECT_EQ(applyQuicBlock(partial, QuicBlockMode::followProfile, {}),
            QuicEffective::partlyByProfile);
  EXPECT_EQ(partial, before);
  ConfigValue blocked = withRules({"AND,((NETWORK,UDP),(DST-PORT,443)),REJECT", "MATCH,Proxy"});
  EXPECT_EQ(applyQuicBlock(blocked, QuicBlockMode::followProfile, {}),
            QuicEffective::blockedByProfile);
}

TEST(QuicBlockFlag, WrittenIntoExperimental) {
  ConfigValue config = Y("experimental: {quic-go-disable-gso: true}");
  writeQuicBlockFlag(config, QuicBlockMode::block);
  EXPECT_EQ(config["experimental"], Y("{quic-go-disable-gso: true, vusk-block-quic: true}"));
  writeQuicBlockFlag(config, QuicBlockMode::followProfile);
  // The flag is true for the block mode alone, and the key is still written as false for the
  // others.
  EXPECT_EQ(config["experimental"]["vusk-block-quic"], false);
  ConfigValue none = Y("experimental: 5");
  writeQuicBlockFlag(none, QuicBlockMode::allow);
  // A value that is not a map is replaced by a new map holding just the flag.
  EXPECT_EQ(none["experimental"], Y("{vusk-block-quic: false}"));
}

TEST(EffectiveQuicState, UserRulesInFront) {
  // This rule has no network or port limit, so in front of the client's block it lets the
  // browser's QUIC through.
  const std::string perApp = "PROCESS-NAME,chrome.exe,Proxy";
  EXPECT_EQ(effectiveQuicState(QuicEffective::blockedByClient, {perApp}),
            QuicEffective::blockedExceptUserRules);
  // A port 80 rule cannot carry QUIC, so the block stays complete.
  EXPECT_EQ(effectiveQuicState(QuicEffective::blockedByClient, {"DST-PORT,80,Proxy"}),
            QuicEffective::blockedByClient);
  EXPECT_EQ(effectiveQuicState(QuicEffective::notBlocked, {std::string(kQuicBlockRule)}),
            QuicEffective::blockedByUserRule);
  EXPECT_EQ(
      effectiveQuicState(QuicEffective::notBlocked,
                         {"AND,((NETWORK,UDP),(DST-PORT,443),(DOMAIN-SUFFIX,youtube.com)),REJECT"}),
      QuicEffective::partlyByProfile);
  // A partial block is already the weaker claim, so a carrier in front does not change it.
  EXPECT_EQ(effectiveQuicState(QuicEffective::partlyByProfile, {perApp}),
            QuicEffective::partlyByProfile);
}

TEST(AppRouting, SortedCheckedAndInFront) {
  ConfigValue config = withRules({"MATCH,Proxy"});
  // Three of the eight routes are usable, and they come out sorted by process name, not in the
  // order written here. A space at the edge, a comma or an empty target would spoil the rule text,
  // so those routes are dropped.
  const TextMap<std::string> routes = {{"zoom.exe", "DIRECT"},   {"chrome.exe", "Proxy"},
                                       {"old.exe", "Vanished"},  {" pad.exe", "DIRECT"},
                                       {"a,b.exe", "DIRECT"},    {"blank.exe", ""},
                                       {"spaced.exe", " Proxy"}, {"hk.exe", "HK"}};
  LogLines log;
  prependAppRoutingRules(config, routes, log.sink());
  EXPECT_EQ(config["rules"], Y(R"(["PROCESS-NAME,chrome.exe,Proxy", "PROCESS-NAME,hk.exe,HK",
                                    "PROCESS-NAME,zoom.exe,DIRECT", "MATCH,Proxy"])"));
  // Only the unknown target is reported by name; the other four drops are silent. The second line
  // is the total.
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0],
            "[rules] 按应用分流: 丢掉 \"old.exe\" —— 目标 \"Vanished\" "
            "在当前配置里不存在(换过订阅/组改名了?规则失效好过内核起不来)");
  EXPECT_EQ(log.lines[1], "[rules] 按应用分流: 前置 3 条");
  ConfigValue untouched = withRules({"MATCH,Proxy"});
  // With no routes there is nothing to put in front, and the config keeps its single rule.
  prependAppRoutingRules(untouched, TextMap<std::string>{}, {});
  EXPECT_EQ(untouched["rules"].size(), 1u);
}

TEST(ProcessDirectRules, PanelHostsGoDirect) {
  // Eight addresses give three rules. The host is lowercased, so the two panel.example.com URLs
  // collapse into one, and the IP addresses become /32 and /128 ranges. The address with a leading
  // zero, the one without a scheme, the octet 999 and the underscore are skipped. Pairing each
  // host with the process name keeps other programs on their normal route.
  const auto rules = buildProcessDirectRules(
      {"https://Panel.Example.com/api", "https://[2001:db8::1]:8443", "http://10.1.1.1",
       "https://010.1.1.1", "bare.example.com", "https://panel.example.com/other",
       "https://999.1.1.1", "https://bad_host.example"},
      std::string("Vusk.exe"));
  EXPECT_EQ(rules, (std::vector<std::string>{
                       "AND,((PROCESS-NAME,Vusk.exe),(DOMAIN,panel.example.com)),DIRECT",
                       "AND,((PROCESS-NAME,Vusk.exe),(IP-CIDR6,2001:db8::1/128,no-resolve)),DIRECT",
                       "AND,((PROCESS-NAME,Vusk.exe),(IP-CIDR,10.1.1.1/32,no-resolve)),DIRECT"}));
  // Parentheses in the process name would upset the nesting of the AND rule, so no rules are made,
  // just as when the name is unknown.
  EXPECT_TRUE(buildProcessDirectRules({"https://a.example"}, std::string("Vusk(1).exe")).empty());
  EXPECT_TRUE(buildProcessDirectRules({"https://a.example"}, std::nullopt).empty());

  ConfigValue config = withRules({"MATCH,Proxy"});
  // The return value is the number of rules added; "nothing" has no usable host, so the later call
  // gives 0.
  EXPECT_EQ(prependProcessDirectRules(config, {"https://a.example"}, std::string("Vusk.exe")), 1);
  EXPECT_EQ(config["rules"][0], "AND,((PROCESS-NAME,Vusk.exe),(DOMAIN,a.example)),DIRECT");
  EXPECT_EQ(prependProcessDirectRules(config, {"nothing"}, std::string("Vusk.exe")), 0);
}

TEST(ProcessDirectRules, AddressTexts) {
  EXPECT_TRUE(isValidIpv4Text("0.0.0.0"));
  // Leading zeros are refused because some parsers read them as octal.
  EXPECT_FALSE(isValidIpv4Text("1.2.3.04"));
  EXPECT_FALSE(isValidIpv4Text("1.2.3.256"));
  EXPECT_TRUE(isValidIpv6Text("2001:db8::1"));
  // "::" may appear once, since two gaps would leave their lengths ambiguous.
  EXPECT_FALSE(isValidIpv6Text("2001::db8::1"));
  // A group holds at most four hex digits; this one has five.
  EXPECT_FALSE(isValidIpv6Text("2001:db8:12345::1"));
  EXPECT_FALSE(isSafeRuleWord(" a"));
  EXPECT_FALSE(isSafeRuleWord("a,b"));
  EXPECT_TRUE(isSafeRuleWord("Vusk.exe"));
}

TEST(OverrideReaders, ScriptAndRules) {
  ScriptProps props{.currentId = "b", .scripts = {{"a", "A", "x"}, {"b", "B", "y"}}};
  // An ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(activeScript(props), nullptr);
  EXPECT_EQ(activeScript(props)->label, "B");
  props.currentId = std::nullopt;
  EXPECT_EQ(activeScript(props), nullptr);

  OverrideData data;
  data.rule.overrideRules = {{"1", "MATCH,DIRECT"}};
  data.rule.addedRules = {{"2", "DOMAIN,a,DIRECT"}};
  // Both lists hold a rule, but a disabled override yields none of them.
  EXPECT_TRUE(overrideRuleTexts(data).empty());  // disabled
  data.enable = true;
  // The type selects one list and the two are not merged: addedRules by default, overrideRules
  // once it is set to override.
  EXPECT_EQ(overrideRuleTexts(data), std::vector<std::string>{"DOMAIN,a,DIRECT"});
  data.rule.type = OverrideRuleType::override;
  EXPECT_EQ(overrideRuleTexts(data), std::vector<std::string>{"MATCH,DIRECT"});
}

}  // namespace
}  // namespace vusk
