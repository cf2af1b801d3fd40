// The command line: configuration test, start with a bad configuration, JSON and YAML input.
#include "core_fixture.h"

#include <fstream>

namespace vusk::testbed::test {
namespace {

namespace fs = std::filesystem;

class ConfigTest : public CoreFixture {};

struct BadCase {
  const char* label;
  std::string text;
  const char* reason;  // part of the message on stderr
};

std::vector<BadCase> badCases() {
  Json badMode = baseConfig();
  badMode["mode"] = "sideways";
  Json unknownMember = baseConfig();
  unknownMember["proxy-groups"][0]["proxies"].push_back("nowhere");
  Json dupName = baseConfig();
  dupName["proxies"].push_back({{"name", "node-a"}, {"type", "ss"}});
  Json outside = baseConfig();
  outside["proxy-providers"] = {{"sub", {{"type", "file"}, {"path", "../../etc/passwd"}}}};
  Json absOutside = baseConfig();
  absOutside["proxy-providers"] = {
      {"sub", {{"type", "http"}, {"url", "http://x"}, {"path", "/etc/passwd"}}}};
  Json badRule = baseConfig();
  badRule["rules"].push_back("DOMAIN,example.org,Nowhere");
  Json badGroupType = baseConfig();
  badGroupType["proxy-groups"][0]["type"] = "round-robin";
  Json loop = baseConfig();
  loop["proxy-groups"] = Json::parse(
      R"([{"name":"A","type":"select","proxies":["B"]},{"name":"B","type":"select","proxies":["A"]}])");
  Json ruleSetOutside = baseConfig();
  ruleSetOutside["rule-providers"] = {
      {"ads", {{"type", "file"}, {"behavior", "domain"}, {"path", "/tmp/ads.yaml"}}}};
  Json ruleSetMissing = baseConfig();
  ruleSetMissing["rules"].insert(ruleSetMissing["rules"].begin(), "RULE-SET,nothing,REJECT");
  Json badPort = baseConfig();
  badPort["mixed-port"] = 70000;
  Json unknownProvider = baseConfig();
  unknownProvider["proxy-groups"][0]["use"] = Json::array({"nobody"});
  Json unknownStack = baseConfig();
  unknownStack["tun"] = {{"enable", false}, {"stack", "mips"}};
  Json stackNotText = baseConfig();
  stackNotText["tun"] = {{"enable", true}, {"stack", 1}};
  Json subRuleMissing = baseConfig();
  subRuleMissing["rules"].insert(subRuleMissing["rules"].begin(),
                                 "SUB-RULE,(NETWORK,tcp),nowhere-list");
  Json subRuleTargetMissing = baseConfig();
  subRuleTargetMissing["sub-rules"] = {{"web", {"DOMAIN,example.org,Nowhere", "MATCH,DIRECT"}}};
  Json subRuleLoop = baseConfig();
  subRuleLoop["sub-rules"] = {{"a", {"SUB-RULE,(NETWORK,udp),b"}},
                              {"b", {"SUB-RULE,(NETWORK,tcp),a"}}};
  Json subRulesNotAMap = baseConfig();
  subRulesNotAMap["sub-rules"] = Json::array({"MATCH,DIRECT"});
  return {
      {"not parsable", "{\"mode\": \"rule\",", "invalid JSON"},
      {"yaml syntax", "mode: rule\nproxies: [\n  - {name: a", "yaml"},
      {"not a map", "[1, 2, 3]", "map"},
      {"bad mode", badMode.dump(), "mode"},
      {"unknown group member", unknownMember.dump(), "nowhere"},
      {"duplicate proxy", dupName.dump(), "duplicate"},
      {"provider outside home", outside.dump(), "not subpath of home"},
      {"provider absolute outside home", absOutside.dump(), "not subpath of home"},
      {"rule target missing", badRule.dump(), "Nowhere"},
      {"group type", badGroupType.dump(), "round-robin"},
      {"group loop", loop.dump(), "loop"},
      {"port out of range", badPort.dump(), "70000"},
      {"rule provider outside home", ruleSetOutside.dump(), "not subpath of home"},
      {"rule set missing", ruleSetMissing.dump(), "nothing"},
      {"group uses a missing provider", unknownProvider.dump(), "provider nobody not found"},
      {"unknown tun stack with tun off", unknownStack.dump(), "invalid tun stack"},
      {"tun stack not a text", stackNotText.dump(), "invalid tun stack"},
      {"sub-rule list missing", subRuleMissing.dump(), "sub-rule [nowhere-list] not found"},
      {"sub-rule target missing", subRuleTargetMissing.dump(), "proxy [Nowhere] not found"},
      {"sub-rule loop", subRuleLoop.dump(), "loop detected in sub-rules"},
      {"sub-rules not a map", subRulesNotAMap.dump(), "sub-rules: must be a map"},
  };
}

TEST_F(ConfigTest, TestFlagRefusesBadConfigurationsWithTheReason) {
  for (const auto& c : badCases()) {
    SCOPED_TRACE(c.label);
    std::ofstream(configPath(), std::ios::trunc) << c.text;
    auto r = runExe({"-t", "-d", QString::fromStdString(home().string()), "-f",
                     QString::fromStdString(configPath().string())});
    EXPECT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

TEST_F(ConfigTest, TestFlagAcceptsGoodJsonAndYaml) {
  const char* yaml = R"(mixed-port: 7890
mode: Rule
secret: 'abc'
external-controller: 127.0.0.1:9090
base: &base {type: ss, server: 192.0.2.9, port: 8388, cipher: aes-128-gcm, password: p}
proxies:
  - {<<: *base, name: "y-node"}
  - name: 'quoted: name'
    type: trojan
    server: 192.0.2.10
    port: 443
proxy-groups:
  - name: Pick
    type: select
    proxies: [y-node, 'quoted: name', DIRECT]
rules:
  - MATCH,Pick
unknown-key: {whatever: [1, 2]}
)";
  // Everything the configuration builder writes, including the keys this core only carries.
  Json full = baseConfig();
  full.update(Json::parse(R"JSON({
    "port": 0, "socks-port": 0, "redir-port": 0, "tproxy-port": 0, "bind-address": "*",
    "find-process-mode": "strict", "keep-alive-interval": 30, "tcp-concurrent": true,
    "geodata-loader": "memconservative", "global-ua": "clash.meta", "geox-url": {"geoip": "https://x/geoip.dat"},
    "external-controller-pipe": "\\\\.\\pipe\\vuskcore-1-0a0b0c0d",
    "external-controller-pipe-sddl": "D:P(A;;GA;;;S-1-5-21-1-2-3-1001)(A;;GA;;;SY)",
    "tun": {"enable": false, "stack": "Mixed", "device": "Vusk", "auto-route": true, "strict-route": true,
            "dns-hijack": ["any:53"], "auto-detect-interface": true, "mtu": 9000, "route-address": ["0.0.0.0/1"]},
    "hosts": {"example.lan": "192.0.2.7", "pair.lan": ["192.0.2.8", "192.0.2.9"]},
    "ntp": {"enable": true, "write-to-system": false},
    "experimental": {"quic-go-disable-gso": true},
    "rule-providers": {"ads": {"type": "http", "behavior": "domain", "url": "https://x/ads.yaml", "path": "./ruleset/ads.yaml"}},
    "listeners": [{"name": "__vusk_api_inbound__", "type": "socks", "port": 28910, "listen": "127.0.0.1",
                   "proxy": "Proxy", "users": [{"username": "0123456789ab", "password": "0123456789abcdef0123456789abcdef"}]}]
})JSON"));
  full["proxy-groups"].push_back(
      Json::parse(R"({"name": "All", "type": "select", "include-all": true,
      "exclude-filter": "香港`^__vusk_api_fallback__$", "url": "https://example.com/204", "interval": 300,
      "tolerance": 100, "lazy": false})"));
  full["rules"].insert(full["rules"].begin(), "RULE-SET,ads,REJECT");
  full["rules"].insert(full["rules"].begin(), "AND,((DOMAIN,baidu.com),(NETWORK,UDP)),DIRECT");
  // Rules that send what they match through a named list of sub-rules, which may go on to
  // another.
  full["rules"].insert(full["rules"].begin(), "SUB-RULE,(OR,((NETWORK,TCP),(NETWORK,UDP))),web");
  full["sub-rules"] =
      Json::parse(R"({"web": ["DOMAIN,google.com,Proxy", "SUB-RULE,(NETWORK,udp),udp",
                                              "MATCH,DIRECT"],
                                      "udp": ["IP-CIDR,192.0.2.1/32,REJECT", "MATCH,Proxy"]})");
  for (const std::string& text : {baseConfig().dump(), full.dump(2), std::string(yaml)}) {
    std::ofstream(configPath(), std::ios::trunc) << text;
    auto r = runExe({"-t", "-d", QString::fromStdString(home().string()), "-f",
                     QString::fromStdString(configPath().string())});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("test is successful"), std::string::npos);
  }
}

// A JSON configuration reads as JSON reads anywhere: a repeated key keeps its first place and
// takes the later value, in a small map and in one large enough to be read through an index.
TEST_F(ConfigTest, RepeatedJsonKeysTakeTheLaterValue) {
  std::string text = baseConfig().dump();
  text.pop_back();
  for (int i = 0; i < 8; ++i) text += ",\"x-extra-" + std::to_string(i) + "\":" + std::to_string(i);
  text += R"(,"mode":"global","proxy-groups":[{"name":"Proxy","type":"select",)"
          R"("proxies":["node-a"],"type":"url-test","url":"https://example.com/t"}]})";
  std::ofstream(configPath(), std::ios::trunc) << text;
  startCore();
  EXPECT_EQ(get("/configs").json()["mode"], "global");
  const Json g = get("/proxies/Proxy").json();
  EXPECT_EQ(g["type"], "URLTest");
  EXPECT_EQ(g["testUrl"], "https://example.com/t");
  EXPECT_EQ(g["all"], Json::array({"node-a"}));
  EXPECT_EQ(get("/proxies/Auto").status, 404);  // the later group list replaced the first
}

TEST_F(ConfigTest, YamlMergeKeysAndQuotedScalarsKeepTheirMeaning) {
  std::ofstream(configPath(), std::ios::trunc) << R"(
external-controller: 127.0.0.1:0
secret: Abcdefghijklmnopqrstuvwx
ipv6: true
b: &b {type: ss, server: s, port: 1}
proxies:
  - {<<: *b, name: "123"}
  - {<<: *b, name: "true"}
proxy-groups:
  - {name: G, type: url-test, proxies: ["123", "true"]}
)";
  startCore();
  auto cfg = get("/configs").json();
  EXPECT_EQ(cfg["ipv6"], true);
  auto g = get("/proxies/G").json();
  EXPECT_EQ(g["all"], Json::array({"123", "true"}));
  EXPECT_EQ(get("/proxies/123").json()["type"], "Shadowsocks");
}

TEST_F(ConfigTest, NormalStartWithBadConfigurationExitsWithTheReasonOnStderr) {
  std::ofstream(configPath(), std::ios::trunc) << "{\"proxies\": 5}";
  auto r = runExe({"-d", QString::fromStdString(home().string()), "-f",
                   QString::fromStdString(configPath().string())});
  EXPECT_TRUE(r.finished);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("proxies: must be a list"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("level=fatal"), std::string::npos);
}

TEST_F(ConfigTest, StaticHostsMustMapNamesToAddresses) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"hosts": ["a.test"]})", "hosts: must be a map"},
      {R"({"hosts": {"a.test": 5}})", "hosts.a.test: must be an address"},
      {R"({"hosts": {"a.test": []}})", "hosts.a.test: must be an address"},
      {R"({"hosts": {"a.test": ["1.2.3.4", 5]}})", "hosts.a.test: must be an address"},
  };
  for (const auto& [text, reason] : cases) {
    std::ofstream(configPath(), std::ios::trunc) << text;
    const std::optional<std::string> refused = checkConfigFile(home(), configPath());
    ASSERT_TRUE(refused.has_value()) << text;
    EXPECT_NE(refused->find(reason), std::string::npos) << *refused;
  }
  std::ofstream(configPath(), std::ios::trunc) << R"({"hosts": {"a.test": "127.0.0.1"}})";
  EXPECT_FALSE(checkConfigFile(home(), configPath()).has_value());
}

TEST_F(ConfigTest, MissingFileAndUnknownFlagFail) {
  auto missing = runExe({"-t", "-d", QString::fromStdString(home().string()), "-f",
                         QString::fromStdString((home() / "nope.yaml").string())});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.err.find("not found"), std::string::npos);
  auto flag = runExe({"-x"});
  EXPECT_EQ(flag.exitCode, 2);
  EXPECT_NE(flag.err.find("flag provided but not defined"), std::string::npos);
}

TEST_F(ConfigTest, ProvidersAreReadOnlyFromInsideHome) {
  fs::create_directories(home() / "providers");
  std::ofstream(home() / "providers" / "sub.yaml")
      << "proxies:\n  - {name: p-1, type: ss, server: s, port: 1}\n  - {name: p-2, type: vless, "
         "server: s, port: 1}\n";
  Json cfg = baseConfig();
  cfg["proxy-providers"] = {{"sub",
                             {{"type", "http"},
                              {"url", "http://example.com/sub"},
                              {"path", "./providers/sub.yaml"},
                              {"health-check", {{"url", "https://example.com/204"}}}}}};
  cfg["proxy-groups"].push_back({{"name", "FromSub"}, {"type", "select"}, {"use", {"sub"}}});
  writeConfig(cfg);
  startCore();
  auto providers = get("/providers/proxies").json();
  ASSERT_TRUE(providers["providers"].contains("sub"));
  EXPECT_EQ(providers["providers"]["sub"]["vehicleType"], "HTTP");
  EXPECT_EQ(providers["providers"]["sub"]["proxies"].size(), 2u);
  EXPECT_EQ(get("/proxies/FromSub").json()["all"], Json::array({"p-1", "p-2"}));
  // Provider nodes are listed with the others, so a group's members all resolve.
  EXPECT_EQ(get("/proxies").json()["proxies"]["p-2"]["type"], "Vless");
}

}  // namespace
}  // namespace vusk::testbed::test
