/*
 * Fixes how the core's configuration is read, written and changed, from whole documents down to
 * single sections and the parameters handed to the core. JSON text is parsed into value types,
 * compared with defaults, and written back to check key order and omitted keys. Errors take two
 * paths: some bad sections fall back to their defaults, while others raise JsonReadError for the
 * whole read. Keep the two apart when changing a reader, since callers see either a quiet default
 * or an exception.
 */
#include "models/clash_config.h"
#include "models/proxy_group.h"

#include <gtest/gtest.h>

namespace vusk {
namespace {

ClashConfig read(const char* json) { return clashConfigFromJson(Json::parse(json)); }

TEST(ClashConfig, DefaultsAndRoundTrip) {
  EXPECT_EQ(read("{}"), ClashConfig{});
  const Json j = clashConfigToJson(ClashConfig{});
  EXPECT_EQ(j.size(), 23u);
  EXPECT_EQ(j.items().begin().key(), "mixed-port");
  EXPECT_TRUE(j["global-ua"].is_null());
  EXPECT_EQ(j["external-controller"], "");
  // The default DNS mode is left out when written and reads back as the default; an explicit mode
  // such as disabled, set below, does appear.
  EXPECT_FALSE(j["tun"].contains("dns-mode"));
  EXPECT_EQ(j["dns"]["enhanced-mode"], "fake-ip");
  // The trip goes through text, not just the JSON tree, so number and null forms are covered as
  // well.
  EXPECT_EQ(clashConfigFromJson(Json::parse(j.dump())), ClashConfig{});

  ClashConfig c;
  c.mode = Mode::global;
  c.logLevel = LogLevel::app;
  c.tun.dnsMode = TunDnsMode::disabled;
  c.dns.nameserverPolicy = {{"+.lan", "system"}};
  c.proxyGroups = {ProxyGroup{
      .name = "G", .type = GroupType::LoadBalance, .interval = 300, .expectedStatus = "204"}};
  c.rule = {"MATCH,DIRECT"};
  c.globalUa = "clash";
  c.externalController = ExternalControllerStatus::open;
  const Json w = clashConfigToJson(c);
  EXPECT_EQ(w["tun"]["dns-mode"], "disabled");
  EXPECT_EQ(w["external-controller"], "127.0.0.1:9090");
  EXPECT_EQ(w["proxy-groups"][0]["type"], "load-balance");
  EXPECT_EQ(clashConfigFromJson(Json::parse(w.dump())), c);
  EXPECT_EQ(toString(c).rfind("ClashConfig(mixedPort: 7890, socksPort: 0", 0), 0u);
}

TEST(ClashConfig, ReadingTable) {
  EXPECT_EQ(read(R"({"mixed-port": 7891.9})").mixedPort, 7891);
  EXPECT_THROW(read(R"({"mixed-port": "7890"})"), JsonReadError);
  // An unknown process mode falls back to strict, while an unknown mode, two lines down, throws.
  // The fallback belongs to the field, not to enums in general.
  EXPECT_EQ(read(R"({"find-process-mode": "sometimes"})").findProcessMode, FindProcessMode::strict);
  EXPECT_EQ(read(R"({"find-process-mode": "off"})").findProcessMode, FindProcessMode::off);
  EXPECT_THROW(read(R"({"mode": "Rule"})"), JsonReadError);
  // The field holds an address but maps to a two-state value: empty text is close and the loopback
  // address is open. The other address tried below is refused, not read as open.
  EXPECT_EQ(read(R"({"external-controller": ""})").externalController,
            ExternalControllerStatus::close);
  EXPECT_EQ(read(R"({"external-controller": "127.0.0.1:9090"})").externalController,
            ExternalControllerStatus::open);
  EXPECT_THROW(read(R"({"external-controller": "0.0.0.0:9090"})"), JsonReadError);
  EXPECT_THROW(read(R"({"allow-lan": 1})"), JsonReadError);
  EXPECT_THROW(read(R"({"rule": ["a", 1]})"), JsonReadError);
  EXPECT_THROW(read(R"({"hosts": {"a": 1}})"), JsonReadError);
  EXPECT_TRUE(read(R"({"rules": ["MATCH,DIRECT"]})").rule.empty());
  EXPECT_EQ(read(R"({"rule": ["MATCH,DIRECT"]})").rule.size(), 1u);
  EXPECT_EQ(read(R"({"global-ua": null})").globalUa, std::nullopt);
}

TEST(ClashConfig, SectionFailuresAreContained) {
  // A bad section gives that section's default and leaves the rest.
  const auto t = read(R"({"tun": {"stack": "Mixed", "mtu": 1400}, "mixed-port": 1})");
  // The fallback covers the whole section: "Mixed" fails because names are case-sensitive, and the
  // valid mtu of 1400 is lost with it.
  EXPECT_EQ(t.tun, Tun{});
  EXPECT_EQ(t.mixedPort, 1);
  // Containment needs an object. A section of the wrong JSON kind still fails the whole read.
  EXPECT_THROW(read(R"({"tun": "on"})"), JsonReadError);
  // An error in the nested filter resets all of the DNS section, not only the filter.
  EXPECT_EQ(read(R"({"dns": {"fallback-filter": {"geoip": "yes"}}})").dns, Dns{});
  EXPECT_EQ(read(R"({"dns": {"enhanced-mode": "fakeIp"}})").dns, Dns{});
  EXPECT_EQ(read(R"({"dns": {"enhanced-mode": "redir-host"}})").dns.enhancedMode,
            DnsMode::redirHost);
  const auto g = read(R"({"geox-url": {"mmdb": "https://m/x.mmdb"}})").geoXUrl;
  EXPECT_EQ(g.mmdb, "https://m/x.mmdb");
  // A missing address keeps its own default beside the one given, but a wrongly typed one, as in
  // the next check, discards the good mmdb too.
  EXPECT_EQ(g.asn, GeoXUrl{}.asn);
  EXPECT_EQ(read(R"({"geox-url": {"mmdb": "https://m", "asn": 5}})").geoXUrl, GeoXUrl{});
  // Proxy groups get no fallback: one bad type fails the document.
  EXPECT_THROW(read(R"({"proxy-groups": [{"name": "G", "type": "Select"}]})"), JsonReadError);
}

TEST(TunSection, DnsModeAndDefaults) {
  const Tun d = fromJson<Tun>(Json::object());
  EXPECT_FALSE(d.enable);
  EXPECT_EQ(d.device, "Tolvi");
  EXPECT_EQ(d.stack, TunStack::mips);
  EXPECT_EQ(d.dnsHijack, std::vector<std::string>{"any:53"});
  EXPECT_EQ(d.mtu, 9000);
  EXPECT_EQ(fromJson<Tun>(Json::parse(R"({"dns-mode": "hijack"})")).dnsMode, TunDnsMode::hijack);
  // A wrong kind or unknown name here gives auto_ without an exception, unlike stack, whose bad
  // value makes the section's reader fall back to a default Tun.
  EXPECT_EQ(fromJson<Tun>(Json::parse(R"({"dns-mode": 5})")).dnsMode, TunDnsMode::auto_);
  EXPECT_EQ(fromJson<Tun>(Json::parse(R"({"dns-mode": "Hijack"})")).dnsMode, TunDnsMode::auto_);
  EXPECT_EQ(fromJson<Tun>(Json::parse(R"({"mtu": 1500.7})")).mtu, 1500);
  EXPECT_EQ(tunFromJsonOrDefault(Json::parse(R"({"stack": "Mixed"})")), Tun{});
  EXPECT_EQ(tunFromJsonOrDefault(std::nullopt), Tun{});
  const Dns dns = fromJson<Dns>(Json::object());
  EXPECT_EQ(dns.fallbackFilter.geoipCode, "CN");
  EXPECT_EQ(dns.fallbackFilter.geosite, std::vector<std::string>{"gfw"});
  EXPECT_EQ(dns.fallbackFilter.ipcidr, std::vector<std::string>{"240.0.0.0/4"});
  EXPECT_EQ(dns.fakeIpFilter.size(), 13u);
  EXPECT_EQ(dns.nameserver.size(), 4u);
  EXPECT_EQ(dns.fallback[2], "tls://1.1.1.1:853");
  EXPECT_EQ(dnsConfigFromJsonOrDefault(Json::parse(R"({"listen": 5})")), Dns{});
  std::vector<std::string> keys;
  const Json tunJson = tunToJson(Tun{.stack = TunStack::system, .dnsMode = TunDnsMode::native});
  for (const auto& [k, v] : tunJson.items()) keys.push_back(k);
  // This list fixes the key order as well as the key set. dns-mode and stack appear because native
  // is not the default mode and system is a stack the core knows.
  EXPECT_EQ(keys, (std::vector<std::string>{"enable", "device", "auto-route", "stack", "dns-hijack",
                                            "dns-mode", "route-address", "mtu"}));
}

TEST(ClashConfig, CoreTunMapLeavesAStackTheCoreDoesNotKnowOut) {
  // The settings' own default stays stored as it is; only the core's map leaves it out.
  const Tun stored;
  ASSERT_EQ(stored.stack, TunStack::mips);
  EXPECT_EQ(toJson(stored)["stack"], "mips");
  EXPECT_EQ(fromJson<Tun>(toJson(stored)).stack, TunStack::mips);
  EXPECT_FALSE(tunToJson(stored).contains("stack"));
  // A missing stack reads as the default, mips, so leaving it out loses nothing for this value.
  EXPECT_EQ(fromJson<Tun>(tunToJson(stored)), stored);
  for (TunStack s : {TunStack::gvisor, TunStack::system, TunStack::mixed}) {
    Tun t;
    t.stack = s;
    EXPECT_EQ(tunToJson(t)["stack"], std::string(enumName(s)));
    EXPECT_EQ(coreTunStackName(s), std::string(enumName(s)));
  }
  EXPECT_EQ(coreTunStackName(TunStack::mips), std::nullopt);
  // A live update carries the same map.
  UpdateParams params;
  EXPECT_FALSE(toJson(params)["tun"].contains("stack"));
  // The update's map carries no stack either, so mips comes back through the reader's default.
  EXPECT_EQ(fromJson<UpdateParams>(toJson(params)).tun.stack, TunStack::mips);
}

TEST(ProxyGroup, ReadingAndWriting) {
  const auto g = fromJson<ProxyGroup>(Json::parse(R"({"name": "A", "type": "url-test"})"));
  EXPECT_EQ(g.type, GroupType::URLTest);
  EXPECT_FALSE(g.proxies.has_value());
  const Json w = toJson(g);
  EXPECT_EQ(w.size(), 15u);
  EXPECT_EQ(w["type"], "url-test");
  EXPECT_TRUE(w["proxies"].is_null());
  // Configuration groups are read with hyphenated names such as "url-test"; the controller's
  // spelling "URLTest" is refused.
  EXPECT_THROW(fromJson<ProxyGroup>(Json::parse(R"({"name": "A", "type": "URLTest"})")),
               JsonReadError);
  EXPECT_THROW(fromJson<ProxyGroup>(Json::parse(R"({"type": "select"})")), JsonReadError);
  // expected-status is kept in its JSON type.
  for (const char* status : {R"(204)", R"("200-299")"}) {
    const auto s = fromJson<ProxyGroup>(Json::parse(
        std::string(R"({"name": "A", "type": "select", "expected-status": )") + status + "}"));
    // Comparing dumped text tells the number 204 from the string "204", so the original JSON type
    // must survive.
    EXPECT_EQ(toJson(s)["expected-status"].dump(), status);
    EXPECT_EQ(fromJson<ProxyGroup>(Json::parse(toJson(s).dump())), s);
  }
  const auto f = fromJson<ProxyGroup>(Json::parse(
      R"({"name": "A", "type": "select", "expected-filter": "HK", "exclude-filter": "x"})"));
  EXPECT_EQ(f.excludeFilter, "HK");
  const auto e = fromJson<ProxyGroup>(
      Json::parse(R"({"name": "A", "type": "select", "exclude-filter": "x"})"));
  EXPECT_FALSE(e.excludeFilter.has_value());
  EXPECT_TRUE(toJson(e)["expected-filter"].is_null());
}

TEST(Snippet, ExtractKeepsOrderAndFreshIds) {
  const Json profile = Json::parse(R"({
    "proxy-groups": [{"name": "G", "type": "select", "proxies": ["a"]}],
    "rules": ["DOMAIN,a.com,G", "MATCH,DIRECT"],
    "rule-providers": {"b": {"type": "http"}, "a": {"type": "file"}},
    "sub-rules": {"s2": [], "s1": []}})");
  const auto s = extractOverrideSections(profile);
  ASSERT_EQ(s.ruleProvider.size(), 2u);
  // "b" stands before "a" in the profile, so a container that sorted its keys would fail here.
  EXPECT_EQ(s.ruleProvider[0].name, "b");
  EXPECT_EQ(s.ruleProvider[1].name, "a");
  EXPECT_EQ(s.subRules[0].name, "s2");
  ASSERT_EQ(s.rule.size(), 2u);
  EXPECT_EQ(s.rule[1].value, "MATCH,DIRECT");
  const auto again = extractOverrideSections(profile);
  // Ids are made anew at every extraction, so match entries of two extractions by value, not by
  // id.
  EXPECT_NE(s.rule[0].id, again.rule[0].id);
  EXPECT_TRUE(extractOverrideSections(Json::object()).rule.empty());
  EXPECT_THROW(extractOverrideSections(Json::parse(R"({"rules": [1]})")), JsonReadError);
  EXPECT_THROW(extractOverrideSections(Json::parse(R"({"rule-providers": []})")), JsonReadError);
  const Json w = clashConfigSnippetToJson(s);
  // Providers are written as a list of names; their other settings, such as type, are not carried
  // along.
  EXPECT_EQ(w["rule-providers"].dump(), R"([{"name":"b"},{"name":"a"}])");
  EXPECT_EQ(w["rules"][0]["value"], "DOMAIN,a.com,G");
}

TEST(CoreHandOff, SetupUpdateAndChange) {
  const SetupParams sp{.config = Json::parse(R"({"mixed-port": 7890})"),
                       .selectedMap = {{"G", "n"}},
                       .testUrl = "http://t/generate_204",
                       .ipv6Intent = true};
  std::vector<std::string> keys;
  const Json spJson = toJson(sp);
  for (const auto& [k, v] : spJson.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"config", "selected-map", "test-url", "ipv6-intent"}));
  const ClashConfig c;
  EXPECT_EQ(c.updateParams(c.tun), c.updateParams(c.tun));
  // edit steps into the nested section and set replaces one field there. copyWith returns a
  // changed copy, so c keeps its old mtu.
  const auto changed =
      copyWith(c.updateParams(c.tun), edit(&UpdateParams::tun, set(&Tun::mtu, 1400)));
  EXPECT_NE(changed, c.updateParams(c.tun));
  EXPECT_EQ(toJson(changed).size(), 10u);
  EXPECT_EQ(changeProxyParamsToJson({"G", "n"}).dump(), R"({"group-name":"G","proxy-name":"n"})");
  // The nested TUN step of the overrides.
  const auto withMtu = copyWith(c, edit(&ClashConfig::tun, set(&Tun::mtu, 1280)));
  EXPECT_EQ(withMtu.tun.mtu, 1280);
  // Putting the default section back restores equality, which shows that the nested edit touched
  // nothing outside tun.
  EXPECT_EQ(copyWith(withMtu, set(&ClashConfig::tun, Tun{})), c);
}

}  // namespace
}  // namespace vusk
