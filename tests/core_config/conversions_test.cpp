#include <gtest/gtest.h>

#include "core_config/conversions.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::Y;

std::vector<std::string> keysOf(const ConfigValue& map) {
  std::vector<std::string> keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(Conversions, DnsMapsInTheCoreOrder) {
  const ConfigValue dns = dnsToJson(Dns{});
  EXPECT_EQ(keysOf(dns), (std::vector<std::string>{
                             "enable", "listen", "prefer-h3", "use-hosts", "use-system-hosts",
                             "respect-rules", "ipv6", "default-nameserver", "enhanced-mode",
                             "fake-ip-range", "fake-ip-filter", "nameserver-policy", "nameserver",
                             "fallback", "proxy-server-nameserver", "fallback-filter"}));
  EXPECT_EQ(dns["enhanced-mode"], "fake-ip");
  const ConfigValue override = dnsOverrideMap(Dns{});
  EXPECT_FALSE(override.contains("fallback"));
  EXPECT_FALSE(override.contains("fallback-filter"));
  EXPECT_EQ(override.size(), 14u);
  EXPECT_TRUE(override["nameserver-policy"].is_object());
}

TEST(Conversions, OverrideFormsAndClashConfig) {
  OverrideData data{.enable = true};
  data.rule.addedRules = {{"1", "MATCH,DIRECT"}};
  const ConfigValue json = overrideDataToJson(data);
  EXPECT_EQ(keysOf(json), (std::vector<std::string>{"enable", "rule"}));
  EXPECT_EQ(keysOf(overrideRuleToJson(data.rule)),
            (std::vector<std::string>{"type", "overrideRules", "addedRules"}));
  EXPECT_EQ(json["rule"]["type"], "added");
  const ConfigValue clash = clashConfigToJson(ClashConfig{});
  EXPECT_EQ(clash.size(), 23u);
  EXPECT_EQ(clash["external-controller"], "");
  EXPECT_FALSE(clash["tun"].contains("dns-mode"));
}

TEST(ProviderCacheFileName, HexDigestOfTheUrl) {
  EXPECT_EQ(providerCacheFileName("https://example.com/sub?token=1"),
            "05af3b7a33bd819a56bdbd7b1fdebb2be116a93846402eee43324c511fe6e885");
  EXPECT_NE(providerCacheFileName("https://example.com/a"),
            providerCacheFileName("https://example.com/b"));
}

TEST(ClassifyDownloadedText, Table) {
  using C = DownloadedTextClass;
  const std::string farBody = std::string(520, 'x') + "<body>" + std::string(74, 'y');
  const std::vector<std::pair<std::string, C>> cases = {
      {"", C::empty},
      {" \n\t ", C::empty},
      {"<!DOCTYPE html><p>", C::html},
      {"  <HTML>", C::html},
      {"oops <body>blocked</body>", C::html},
      {farBody, C::text},
      {"{\"a\":1}", C::json},
      {"[1,2]", C::json},
      {"dm1lc3M6Ly9hYmNk", C::base64},
      {"dm1lc3M6Ly9hYmN", C::text},  // 15 characters
      {"dm1lc3M6Ly9hYmNk\ndm1lc3M6Ly9hYmNk\r\ndm1lc3M=\n", C::base64},
      {"proxies:\n  - name: a", C::text},
      {"香港香港香港香港香港香港香港香港", C::text}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(classifyDownloadedText(text), expected) << text.substr(0, 40);
}

TEST(CarryOverProfileState, KeepsWhatTheUserSet) {
  Profile old{.id = "1",
              .label = "old",
              .currentGroupName = "Proxy",
              .url = "https://a",
              .autoUpdateDuration = std::chrono::hours(12),
              .autoUpdate = false};
  old.selectedMap = {{"Proxy", "HK"}};
  old.unfoldSet = {"Proxy"};
  old.overrideData.enable = true;
  Profile fresh{.id = "2",
                .label = "new",
                .url = "https://b",
                .autoUpdateDuration = std::chrono::hours(6),
                .isUpdating = true};

  EXPECT_EQ(carryOverProfileState(fresh, std::nullopt), fresh);
  const Profile merged = carryOverProfileState(fresh, old);
  EXPECT_EQ(merged.id, "2");
  EXPECT_EQ(merged.label, "new");
  EXPECT_EQ(merged.url, "https://b");
  ASSERT_EQ(merged.selectedMap.size(), 1u);
  EXPECT_EQ(merged.selectedMap.at("Proxy"), "HK");
  EXPECT_EQ(merged.unfoldSet, old.unfoldSet);
  EXPECT_TRUE(merged.overrideData.enable);
  EXPECT_EQ(merged.currentGroupName, "Proxy");
  EXPECT_FALSE(merged.autoUpdate);
  EXPECT_EQ(merged.autoUpdateDuration, std::chrono::hours(12));
  EXPECT_FALSE(merged.isUpdating);

  Profile own = fresh;
  own.selectedMap = {{"Proxy", "JP"}};
  own.currentGroupName = "Auto";
  own.overrideData.rule.addedRules = {{"r", "MATCH,DIRECT"}};
  const Profile kept = carryOverProfileState(own, old);
  ASSERT_EQ(kept.selectedMap.size(), 1u);
  EXPECT_EQ(kept.selectedMap.at("Proxy"), "JP");
  EXPECT_EQ(kept.currentGroupName, "Auto");
  EXPECT_EQ(kept.overrideData, own.overrideData);
  EXPECT_FALSE(kept.autoUpdate);  // always the old profile's
}

}  // namespace
}  // namespace vusk
