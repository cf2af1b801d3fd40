#include "models/profile.h"

#include <gtest/gtest.h>

#include "models/settings_sections.h"

namespace vusk {
namespace {

TEST(Profile, RequiredKeysAndDuration) {
  EXPECT_THROW((void)fromJson<Profile>(Json::parse(R"({"id": "1"})")), JsonReadError);
  const auto p =
      fromJson<Profile>(Json::parse(R"({"id": "1", "autoUpdateDuration": 21600000000.0})"));
  EXPECT_EQ(p.autoUpdateDuration, std::chrono::hours(6));
  EXPECT_TRUE(p.autoUpdate);
  EXPECT_EQ(p.url, "");
  EXPECT_EQ(p.overrideData, OverrideData{});
  EXPECT_EQ(p.overrideData.rule.type, OverrideRuleType::added);
  const auto q = fromJson<Profile>(Json::parse(
      R"({"id": "1", "autoUpdateDuration": 1, "unfoldSet": ["a", "b", "a"],
          "lastUpdateDate": "2024-05-06T07:08:09.123456", "isUpdating": true})"));
  EXPECT_EQ(q.unfoldSet.size(), 2u);
  EXPECT_FALSE(q.isUpdating);
  ASSERT_TRUE(q.lastUpdateDate.has_value());
  EXPECT_TRUE(q.lastUpdateDate->isValid());
}

TEST(Profile, OverrideRulesInForce) {
  OverrideData d{true, OverrideRule{OverrideRuleType::added, {Rule{"1", "MATCH,DIRECT"}}, {}}};
  EXPECT_TRUE(d.rulesInForce().empty());
  d.rule.type = OverrideRuleType::override;
  EXPECT_EQ(d.rulesInForce().size(), 1u);
  d.enable = false;
  EXPECT_TRUE(d.rulesInForce().empty());
}

TEST(Profile, ScriptInForce) {
  ScriptProps s{"b", {Script{"a", "A", "x"}, Script{"b", "B", "y"}}};
  ASSERT_NE(s.currentScript(), nullptr);
  EXPECT_EQ(s.currentScript()->label, "B");
  s.currentId = "c";
  EXPECT_EQ(s.currentScript(), nullptr);
}

TEST(DomainList, NormalizeTable) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  };
  const std::vector<Case> cases = {
      {"HTTPS://Example.COM:8443/path?q=1", "example.com"},
      {"  example.com.  ", "example.com"},
      {"+.example.com", "+.example.com"},
      {"*.example.com", "*.example.com"},
      {".example.com", ".example.com"},
      {"*.com", std::nullopt},
      {".com", std::nullopt},
      {"example.com:abc", std::nullopt},
      {"ex*ample.com", std::nullopt},
      {"a.*.example.com", std::nullopt},
      {"*", std::nullopt},
      {"192.168.1.1", std::nullopt},
      {"", std::nullopt},
      {"exa mple.com", std::nullopt},
      {"a..b", std::nullopt},
      {"+.+.com", std::nullopt},
      {"localhost", "localhost"},
      {"stun_server-1.example.org", "stun_server-1.example.org"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeDomainEntry(c.in), c.out) << c.in;
  EXPECT_EQ(normalizeDomainEntry(std::string(250, 'a') + ".com"), std::nullopt);  // 254 chars
  EXPECT_EQ(normalizeDomainEntry(std::string(249, 'a') + ".com"), std::string(249, 'a') + ".com");
}

TEST(DomainList, CleanKeepsOrderDropsRepeatsAndCaps) {
  EXPECT_EQ(cleanDomainList({"HTTP://A.example.com:80/x", "a.example.com", "+.b.org", "*.com",
                             "10.0.0.1", "a.*.c.com", "c.net"}),
            (std::vector<std::string>{"a.example.com", "+.b.org", "c.net"}));
  std::vector<std::string> many;
  for (int i = 0; i < 250; ++i) many.push_back("d" + std::to_string(i) + ".example.com");
  const auto kept = cleanDomainList(many);
  ASSERT_EQ(kept.size(), 200u);
  EXPECT_EQ(kept.front(), "d0.example.com");
  EXPECT_EQ(kept.back(), "d199.example.com");
}

TEST(RegionGroups, Rules) {
  auto wrap = [](const Json& regions) {
    Json j = Json::object();
    j["regions"] = regions;
    return j;
  };
  const auto ok = parseRegionGroups(wrap(Json::parse(R"([["香港", "HK", "🇭🇰"], ["Japan"]])")));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[0][2], "🇭🇰");
  EXPECT_FALSE(parseRegionGroups(wrap(Json::array())));
  EXPECT_FALSE(parseRegionGroups(wrap(Json::parse("[[]]"))));
  EXPECT_FALSE(parseRegionGroups(wrap(Json::parse(R"([["a", 1]])"))));
  EXPECT_FALSE(parseRegionGroups(Json::array()));
  Json groups = Json::array();
  for (int i = 0; i < 101; ++i) groups.push_back(Json::array({"x"}));
  EXPECT_FALSE(parseRegionGroups(wrap(groups)));
  groups.erase(groups.begin());
  EXPECT_TRUE(parseRegionGroups(wrap(groups)));
  Json big = Json::array();
  for (int i = 0; i < 51; ++i) big.push_back("x");
  EXPECT_FALSE(parseRegionGroups(wrap(Json::array({big}))));
  EXPECT_FALSE(parseRegionGroups(wrap(Json::array({Json::array({std::string(51, 'x')})}))));
  EXPECT_TRUE(parseRegionGroups(wrap(Json::array({Json::array({std::string(50, 'x')})}))));
  EXPECT_FALSE(parseRegionGroups(wrap(Json::array({Json::array({""})}))));
}

TEST(VpnRoutes, ListAndOptions) {
  const auto routes = buildVpnRouteList();
  ASSERT_EQ(routes.size(), 53u);
  EXPECT_EQ(routes[0], "0.0.0.0/5");
  EXPECT_EQ(routes[1], "8.0.0.0/7");
  EXPECT_EQ(routes[48], "208.0.0.0/4");
  EXPECT_EQ(std::vector<std::string>(routes.end() - 4, routes.end()),
            (std::vector<std::string>{"172.19.0.0/30", "2000::/3", "64:ff9b::/96",
                                      "fdfe:dcba:9876::/126"}));
  auto has = [&](const std::string& r) {
    return std::find(routes.begin(), routes.end(), r) != routes.end();
  };
  EXPECT_TRUE(has("11.0.0.0/8"));
  EXPECT_TRUE(has("100.0.0.0/10"));
  for (const auto& r : routes) {
    EXPECT_FALSE(r.starts_with("10.")) << r;
    EXPECT_FALSE(r.starts_with("192.168.")) << r;
  }
  const auto off = vpnOptionsFor(AccessControl{}, false, 1500, false);
  EXPECT_TRUE(off.routeAddress.empty());
  EXPECT_EQ(off.ipv6Address, "");
  EXPECT_EQ(off.mtu, 1500);
  const auto on = vpnOptionsFor(AccessControl{}, true, 9000, true);
  EXPECT_EQ(on.routeAddress.size(), 53u);
  EXPECT_EQ(on.ipv6Address, "fdfe:dcba:9876::1/126");
  const Json j = Json::parse(vpnOptionsJson(on, TunStack::gvisor));
  EXPECT_EQ(j.size(), 12u);
  EXPECT_EQ(j.items().begin().key(), "enable");
  EXPECT_EQ(std::prev(j.end()).key(), "stack");
  EXPECT_EQ(j["stack"], "gvisor");
  EXPECT_EQ(j["bypassDomain"], Json::array());
  EXPECT_EQ(j["dnsServerAddress"], "172.19.0.2");
}

}  // namespace
}  // namespace vusk
