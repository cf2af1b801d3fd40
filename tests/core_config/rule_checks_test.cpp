/*
 * Checks the validation of rule lines before they reach the core. validRuleTargets collects the
 * names a rule may point to, and checkRuleLine tests one line against them and against the known
 * rule sets and sub-rules, returning an error text or nothing. mergeOverrideRules puts the user's
 * accepted lines in front of the config's own and logs the refused ones. The remaining tables
 * cover the small parsers for targets, ports, groups and regexes.
 */
#include <gtest/gtest.h>

#include "core_config/rule_checks.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::LogLines;
using test::Y;

// The empty name, the plain text entry and the group named 7 are there to be ignored: none of them
// may become a valid target.
const char* kConfig = R"(
proxies:
  - {name: HK, type: trojan, server: a, port: 443, password: p}
  - {name: "", type: direct}
  - "text"
proxy-groups:
  - {name: Proxy, type: select, proxies: [HK]}
  - {name: 7, type: select}
rule-providers: {ads: {type: http}}
sub-rules: {inner: ["MATCH,DIRECT"]}
rules: ["MATCH,Proxy"]
)";

TEST(ValidRuleTargets, BuiltInsGroupsAndNodes) {
  const NameSet t = validRuleTargets(Y(kConfig));
  EXPECT_EQ(t, (NameSet{"DIRECT", "REJECT", "REJECT-DROP", "PASS", "GLOBAL", "COMPATIBLE", "Proxy",
                        "HK"}));
}

struct RuleCase {
  std::string rule;
  std::string expected;  // error, or "" when accepted
};

class CheckRuleLine : public ::testing::TestWithParam<RuleCase> {};

TEST_P(CheckRuleLine, Grammar) {
  const auto& c = GetParam();
  const ConfigValue config = Y(kConfig);
  // The two sets repeat the rule-provider and sub-rule names of kConfig, because checkRuleLine
  // takes them as arguments and does not see the config.
  const auto error =
      checkRuleLine(c.rule, validRuleTargets(config), NameSet{"ads"}, NameSet{"inner"});
  EXPECT_EQ(error.value_or(""), c.expected) << c.rule;
}

// Rule types ignore case, but targets do not: "proxy" fails where "Proxy" passes. Commas inside
// parentheses do not split a logic rule, and its inner conditions get the same checks, so a nested
// NETWORK,ICMP gives the same error as a plain one. Prefixes end at 32 for IPv4 and 128 for IPv6,
// and an address without a prefix passes. Unknown types pass as long as their target exists.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckRuleLine,
    ::testing::Values(
        RuleCase{"", "空规则"}, RuleCase{"   ", "空规则"},
        RuleCase{"DOMAIN-SUFFIX,example.com", "缺少目标"}, RuleCase{"MATCH,", "缺少目标"},
        RuleCase{",DIRECT", "缺少目标"}, RuleCase{"MATCH", "缺少目标"},
        RuleCase{"DOMAIN-SUFFIX,example.com, ", "缺少目标"}, RuleCase{"MATCH,Proxy", ""},
        RuleCase{" domain-suffix,example.com,HK ", ""},
        RuleCase{"DOMAIN,example.com,proxy", "目标 \"proxy\" 在当前配置里不存在"},
        RuleCase{"DOMAIN,example.com,Nowhere", "目标 \"Nowhere\" 在当前配置里不存在"},
        RuleCase{"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", ""},
        RuleCase{"IP-CIDR,10.0.0.0/33,DIRECT", "IP 段前缀长度不对"},
        RuleCase{"IP-CIDR,10.0.0.0/x,DIRECT", "IP 段前缀长度不对"},
        RuleCase{"IP-CIDR6,2001:db8::/64,DIRECT", ""},
        RuleCase{"IP-CIDR6,2001:db8::/129,DIRECT", "IP 段前缀长度不对"},
        RuleCase{"IP-CIDR,example.com,DIRECT", "IP 段格式不对"},
        RuleCase{"SRC-IP-CIDR,192.168.1.1,DIRECT", ""},
        RuleCase{"DST-PORT,80/443/8000-8080,DIRECT", ""},
        RuleCase{"DST-PORT,80-90-100,DIRECT", "端口格式不对"},
        RuleCase{"DST-PORT,http,DIRECT", "端口格式不对"}, RuleCase{"SRC-PORT,[80],DIRECT", ""},
        RuleCase{"DSCP,x,DIRECT", "DSCP 格式不对"},
        RuleCase{"NETWORK,ICMP,DIRECT", "NETWORK 只能是 tcp / udp"},
        RuleCase{"UID,1000,DIRECT", "本平台不支持 UID 规则"},
        RuleCase{"DOMAIN-REGEX,(?i)^ads\\.,REJECT", ""},
        RuleCase{"DOMAIN-REGEX,([a-z,REJECT", "正则写法不对"},
        RuleCase{"PROCESS-NAME-REGEX,(?>chrome)(?'n'x)(?i:y),DIRECT", ""},
        RuleCase{"GEOSITE,cn,DIRECT", ""}, RuleCase{"UNKNOWN-TYPE,x,DIRECT", ""},
        RuleCase{"RULE-SET,ads,REJECT", ""},
        RuleCase{"RULE-SET,track,REJECT", "规则集 \"track\" 不存在"},
        RuleCase{"AND,((DOMAIN,example.com),(NETWORK,UDP)),REJECT", ""},
        RuleCase{"AND,((DOMAIN,example.com),(NETWORK,ICMP)),REJECT", "NETWORK 只能是 tcp / udp"},
        RuleCase{"AND,((DOMAIN,example.com),(NETWORK,UDP)),REJECT,no-resolve",
                 "逻辑规则的目标后面不能再有内容(\"no-resolve\")"},
        RuleCase{"AND,((DOMAIN,example.com),REJECT", "括号不配平"},
        RuleCase{"AND,(DOMAIN,example.com)", "缺少目标"},
        RuleCase{"OR,DOMAIN,example.com,REJECT", "逻辑规则内容必须用括号包起来"},
        RuleCase{"NOT,((DOMAIN,a.example),(DOMAIN,b.example)),DIRECT", "NOT 里只能有一条子规则"},
        RuleCase{"NOT,((DOMAIN,a.example)),Proxy", ""},
        RuleCase{"AND,((RULE-SET,missing),(NETWORK,TCP)),DIRECT", "规则集 \"missing\" 不存在"},
        RuleCase{"OR,((DST-PORT,abc),(NETWORK,TCP)),DIRECT", "端口格式不对"},
        RuleCase{"AND,((NETWORK,TCP)),proxy", "目标 \"proxy\" 在当前配置里不存在"},
        RuleCase{"SUB-RULE,(NETWORK,tcp),inner", ""},
        RuleCase{"SUB-RULE,(NETWORK,tcp),other", "子规则 \"other\" 不存在"},
        RuleCase{"SUB-RULE,anything", ""}));

TEST(RuleTarget, Table) {
  EXPECT_EQ(ruleTarget("AND,((DOMAIN,a),(NETWORK,udp)),REJECT"), "REJECT");
  // Two fields are a type and a value, so there is no target; MATCH has no value, so its second
  // field is the target.
  EXPECT_EQ(ruleTarget("DOMAIN,example.com"), std::nullopt);
  EXPECT_EQ(ruleTarget("MATCH, Proxy "), "Proxy");
  EXPECT_EQ(ruleTarget("match,Proxy"), "Proxy");
  // The comma in {1,2} splits the pattern, yet the target is still found because it is looked for
  // from the end.
  EXPECT_EQ(ruleTarget("DOMAIN-REGEX,a{1,2},DIRECT"), "DIRECT");
  // A trailing option such as no-resolve is skipped when looking for the target.
  EXPECT_EQ(ruleTarget("IP-CIDR,1.2.3.4/32,HK,no-resolve"), "HK");
  EXPECT_EQ(ruleTarget("MATCH"), std::nullopt);
  EXPECT_EQ(ruleTarget("SUB-RULE,(NETWORK,tcp),inner"), "inner");
}

TEST(IsPortList, Table) {
  // Slash and comma both separate ports, brackets and spaces are tolerated, and a range may run
  // backwards.
  for (const char* ok :
       {"80", "80/443", "80,443", "8000-8080", "[80]", " 80 / 443 ", "0", "443-80"})
    EXPECT_TRUE(isPortList(ok)) << ok;
  // The last value has twenty digits and does not fit in 64 bits, so it must be refused and not
  // wrap around to some port.
  for (const char* bad : {"", "/", "a", "80-90-100", "-5", "80/x", "99999999999999999999"})
    EXPECT_FALSE(isPortList(bad)) << bad;
}

TEST(CountTopLevelGroups, Table) {
  // Groups are counted at depth zero, so an outer pair around two groups makes one. This is how a
  // NOT with two conditions can be told from a valid one.
  EXPECT_EQ(countTopLevelGroups("(a),(b)"), 2);
  EXPECT_EQ(countTopLevelGroups("((a),(b))"), 1);
  EXPECT_EQ(countTopLevelGroups(""), 0);
}

TEST(RegexForCheck, Table) {
  // Inline flags are dropped and special groups become plain non-capturing ones. The result can
  // have a different meaning, such as lost case folding, so it suits a syntax check but not
  // matching.
  EXPECT_EQ(regexForCheck("(?i)^ads\\."), "^ads\\.");
  EXPECT_EQ(regexForCheck("(?i-s:x)(?:y)(?>z)(?'name'w)"), "(?:x)(?:y)(?:z)(?:w)");
}

TEST(MergeOverrideRules, AcceptedLinesGoInFrontRefusedAreLogged) {
  ConfigValue config = Y(kConfig);
  LogLines log;
  // The second line names an unknown target and the third has a prefix above 32, so two are
  // refused. The other two keep their order and go before MATCH, which would otherwise catch the
  // traffic first.
  mergeOverrideRules(config,
                     {"DOMAIN,a.example,HK", "DOMAIN,b.example,Gone", "IP-CIDR,1.1.1.1/40,DIRECT",
                      "RULE-SET,ads,REJECT"},
                     log.sink());
  EXPECT_EQ(config["rules"], Y(R"(["DOMAIN,a.example,HK", "RULE-SET,ads,REJECT", "MATCH,Proxy"])"));
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0],
            "[rules] 自定义规则: 丢掉 \"DOMAIN,b.example,Gone\" —— 目标 \"Gone\" "
            "在当前配置里不存在(坏规则会让内核整份配置失败)");
}

TEST(MergeOverrideRules, NothingAcceptedLeavesRulesUntouched) {
  ConfigValue config = Y(kConfig);
  const ConfigValue before = config;
  // An empty log sink is allowed, even when a line is refused.
  mergeOverrideRules(config, {"DOMAIN,x,Gone"}, {});
  EXPECT_EQ(config, before);
  mergeOverrideRules(config, {}, {});
  EXPECT_EQ(config, before);
  ConfigValue noRules = Y("proxies: []");
  mergeOverrideRules(noRules, {"MATCH,DIRECT"}, {});
  // The rules list is created when the config has none and a line is accepted.
  EXPECT_EQ(noRules["rules"], Y(R"(["MATCH,DIRECT"])"));
}

}  // namespace
}  // namespace vusk
