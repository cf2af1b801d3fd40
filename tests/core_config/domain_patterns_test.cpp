/*
 * Checks which domain patterns are accepted and how refused ones leave a configuration.
 * checkDomainPattern judges one text and returns the reason for refusing it, or nothing;
 * checkDomainPatterns goes through the dns and sniffer places, removes refused entries in place,
 * logs to the sink and returns a count.
 */
#include <gtest/gtest.h>

#include "core_config/domain_patterns.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::LogLines;
using test::Y;

TEST(CheckDomainPattern, Table) {
  // An empty second text means accepted. Segments are counted from 1, and a single leading dot is
  // allowed, so "..a" is reported at segment 2 rather than 1.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"+.example.com", ""},
      {"*.example.com", ""},
      {"a.*.example.com", ""},
      {".example.com", ""},
      {"example", ""},
      {"*", ""},
      {"Mijia Cloud", ""},
      {"", "空"},
      {"example.com.", "结尾多了一个点"},
      {" example.com", "首尾有空白"},
      {"example.com\t", "首尾有空白"},
      {"a..example.com", "第 2 段是空的"},
      {"a.b..c", "第 3 段是空的"},
      {"..a", "第 2 段是空的"},
      {"example+.com", "\"+\" 必须独占一段"},
      {"a.+.com", "\"+\" 只能在最前面"},
      {"+", "\"+\" 后面要有域名"},
      {"ex*ample.com", "\"*\" 必须独占一段"},
      {"+.*.example", ""}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(checkDomainPattern(text).value_or(""), expected) << "'" << text << "'";
}

TEST(CheckDomainPatterns, ListsDropOnlyTheBadEntries) {
  ConfigValue config = Y(R"(
dns:
  fake-ip-filter: ["geosite:cn", "*.lan", "*.lan.", "RULE-SET:x", 5, "+.ok.example"]
  fallback-filter: {domain: ["+.google.com", "a..b"]}
sniffer:
  force-domain: ["+.netflix.com"]
  skip-domain: ["+.push.apple.com", "Mijia Cloud", "bad."]
)");
  LogLines log;
  // One entry goes from each of the three lists. Prefixed entries such as geosite:cn and the
  // number are not judged as domains.
  EXPECT_EQ(checkDomainPatterns(config, log.sink()), 3);
  EXPECT_EQ(config["dns"]["fake-ip-filter"],
            Y(R"(["geosite:cn", "*.lan", "RULE-SET:x", 5, "+.ok.example"])"));
  EXPECT_EQ(config["dns"]["fallback-filter"]["domain"], Y(R"(["+.google.com"])"));
  EXPECT_EQ(config["sniffer"]["skip-domain"], Y(R"(["+.push.apple.com", "Mijia Cloud"])"));
  ASSERT_EQ(log.lines.size(), 3u);
  // The line gives the place and the reason but leaves out the pattern itself.
  EXPECT_EQ(
      log.lines[0],
      "[domain_pattern] dns.fake-ip-filter 里有一条内核不认的域名写法(结尾多了一个点),已跳过");
}

TEST(CheckDomainPatterns, RuleModeFilterIsNotChecked) {
  // The mode is matched without regard to case; in rule mode the same "*.lan." that is dropped
  // above stays.
  ConfigValue config = Y(R"(dns: {fake-ip-filter-mode: Rule, fake-ip-filter: ["*.lan."]})");
  EXPECT_EQ(checkDomainPatterns(config, {}), 0);
  EXPECT_EQ(config["dns"]["fake-ip-filter"], Y(R"(["*.lan."])"));
}

TEST(CheckDomainPatterns, PolicyKeysLoseOnlyTheirBadParts) {
  ConfigValue config = Y(R"(
dns:
  nameserver-policy:
    "a.example,b..example": V
    "geosite:cn": W
    "+.example.com, +.example.org": X
    "ok.example": Y
    "c.": Z
  proxy-server-nameserver-policy:
    "good.example": P
)");
  LogLines log;
  // Three keys change: the first keeps a.example, the third loses its second part because of the
  // space after the comma, and "c." disappears together with its value Z.
  EXPECT_EQ(checkDomainPatterns(config, log.sink()), 3);
  EXPECT_EQ(config["dns"]["nameserver-policy"],
            Y(R"({"geosite:cn": W, "ok.example": Y, "a.example": V, "+.example.com": X})"));
  EXPECT_EQ(config["dns"]["proxy-server-nameserver-policy"], Y(R"({"good.example": P})"));
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0],
            "[domain_pattern] dns.nameserver-policy 里有 1 个内核不认的域名写法,已跳过");
}

TEST(CheckDomainPatterns, PlacesOfOtherKindsAreLeftAlone) {
  const char* yaml = R"(
dns: {fake-ip-filter: "*.lan.", nameserver-policy: ["a..b"]}
sniffer: [x]
)";
  // Text where a list belongs, or a list where a map belongs, is skipped whole, even though
  // "*.lan." would be refused inside a list.
  ConfigValue config = Y(yaml);
  EXPECT_EQ(checkDomainPatterns(config, {}), 0);
  EXPECT_EQ(config, Y(yaml));
}

}  // namespace
}  // namespace vusk
