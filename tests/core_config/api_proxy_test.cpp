#include "core_config/api_proxy.h"

#include <gtest/gtest.h>

#include "core_config/inbound_keys.h"
#include "core_config/node_fingerprint.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::LogLines;
using test::Y;

const ApiInboundCredentials kCreds{"0123456789ab", "0123456789abcdef0123456789abcdef"};
constexpr int kPort = 28910;

const char* kSsNode =
    R"({"type":"ss","server":"1.2.3.4","port":8388,"cipher":"aes-128-gcm","password":"p}w"})";
const char* kTrojanNode = R"({type: trojan, server: t.example.com, port: 443, password: pw})";

ConfigValue userConfig() {
  return Y(
      R"({mixed-port: 7890, proxies: [{name: N1, type: ss, server: 5.6.7.8, port: 1, cipher: aes-128-gcm, password: x}],
    proxy-groups: [{name: Hidden, type: select, hidden: true, proxies: [N1]},
                   {name: Main, type: select, proxies: [N1]},
                   {name: All, type: url-test, include-all: true, exclude-filter: 香港}]})");
}

const ConfigValue* listener(const ConfigValue& c) {
  for (const auto& l : c["listeners"])
    if (l["name"] == "__vusk_api_inbound__") return &l;
  return nullptr;
}

TEST(BuiltInApiProxy, TwoObjectsMakeNodesGroupAndListener) {
  ConfigValue c = userConfig();
  const std::string text = std::string(kSsNode) + "\n" + kTrojanNode;
  EXPECT_TRUE(resetBuiltInApiProxy(c, text, kCreds, kPort));
  const auto& proxies = c["proxies"];
  ASSERT_EQ(proxies.size(), 3u);
  EXPECT_EQ(proxies[1]["name"], "__vusk_api_fallback__");
  EXPECT_EQ(proxies[1]["password"], "p}w");
  EXPECT_EQ(proxies[2]["name"], "__vusk_api_fallback_2__");
  const auto& group = c["proxy-groups"].back();
  EXPECT_EQ(group, Y(R"({name: __vusk_api_group__, type: url-test,
    proxies: [__vusk_api_fallback__, __vusk_api_fallback_2__], url: "https://www.gstatic.com/generate_204",
    interval: 300, tolerance: 100, lazy: false, hidden: true})"));
  const ConfigValue* l = listener(c);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(*l, Y(R"({name: __vusk_api_inbound__, type: socks, port: 28910, listen: 127.0.0.1,
    proxy: __vusk_api_group__, users: [{username: "0123456789ab", password: "0123456789abcdef0123456789abcdef"}]})"));
  EXPECT_EQ(c["proxy-groups"][2]["exclude-filter"],
            "香港`^__vusk_api_fallback__$`^__vusk_api_fallback_2__$");
  EXPECT_TRUE(builtInApiProxyState().lastConfigHasApiInbound);
  EXPECT_EQ(builtInApiProxyState().apiInboundPortInConfig, kPort);

  // Running the step again replaces the hidden entries and adds no filter twice.
  EXPECT_TRUE(resetBuiltInApiProxy(c, text, kCreds, kPort));
  EXPECT_EQ(c["proxies"].size(), 3u);
  EXPECT_EQ(c["listeners"].size(), 1u);
  EXPECT_EQ(c["proxy-groups"][2]["exclude-filter"],
            "香港`^__vusk_api_fallback__$`^__vusk_api_fallback_2__$");
}

TEST(BuiltInApiProxy, OneNodeNoGroupAndSixGiveFour) {
  ConfigValue c = userConfig();
  EXPECT_TRUE(resetBuiltInApiProxy(c, kSsNode, kCreds, kPort));
  EXPECT_EQ((*listener(c))["proxy"], "__vusk_api_fallback__");
  for (const auto& g : c["proxy-groups"]) EXPECT_NE(g["name"], "__vusk_api_group__");

  std::string six;
  for (int i = 0; i < 6; ++i) six += std::string(kSsNode) + "\n";
  ConfigValue d = userConfig();
  EXPECT_TRUE(resetBuiltInApiProxy(d, six, kCreds, kPort));
  int hidden = 0;
  for (const auto& p : d["proxies"]) hidden += isHiddenApiName(p["name"].get<std::string>());
  EXPECT_EQ(hidden, 4);
  EXPECT_TRUE(builtInApiProxyState().badEntries.empty());
}

TEST(BuiltInApiProxy, BadEntriesAreReportedAndOthersUsed) {
  ConfigValue c = userConfig();
  const std::string text = std::string("{type: ss, server: [unclosed}\n") +
                           R"({"type":"vmess","server":"v.example.com","port":443})" + "\n" +
                           "# a comment line between objects {not: this}\n" + kSsNode;
  EXPECT_TRUE(resetBuiltInApiProxy(c, text, kCreds, kPort));
  EXPECT_EQ(c["proxies"][1]["name"], "__vusk_api_fallback__");
  EXPECT_EQ(builtInApiProxyState().badEntries,
            (std::vector<std::string>{"第1个: bad-yaml", "第2个: missing-uuid"}));
  LogLines log;
  logBadBuiltInApiNodes(log.sink());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "[内置代理] 2 个节点填错没用上(第1个: bad-yaml; 第2个: missing-uuid)");
}

TEST(BuiltInApiProxy, PlainWordFallsBackToFirstVisibleGroup) {
  ConfigValue c = userConfig();
  EXPECT_TRUE(resetBuiltInApiProxy(c, "hello", kCreds, kPort));
  EXPECT_EQ(builtInApiProxyState().badEntries, (std::vector<std::string>{"第1个: not-a-node"}));
  EXPECT_EQ((*listener(c))["proxy"], "Main");  // the hidden first group is passed over
}

TEST(BuiltInApiProxy, BlockYamlIsOneNode) {
  ConfigValue c = userConfig();
  EXPECT_TRUE(resetBuiltInApiProxy(
      c, "type: trojan\nserver: a.example.com\nport: 443\npassword: x\n", kCreds, kPort));
  EXPECT_EQ(c["proxies"][1]["name"], "__vusk_api_fallback__");
}

TEST(BuiltInApiProxy, RemoteNotReadyLeavesExistingListener) {
  ConfigValue c = userConfig();
  ASSERT_TRUE(resetBuiltInApiProxy(c, kSsNode, kCreds, kPort));
  const ConfigValue before = c;
  EXPECT_FALSE(resetBuiltInApiProxy(c, std::nullopt, kCreds, kPort));
  EXPECT_EQ(c, before);
  // Not ready and no listener yet: the listener goes through the user's group.
  ConfigValue d = userConfig();
  EXPECT_FALSE(resetBuiltInApiProxy(d, std::nullopt, kCreds, kPort));
  EXPECT_EQ((*listener(d))["proxy"], "Main");
}

TEST(BuiltInApiProxy, PortInUseAddsNothingButStripsOldEntries) {
  ConfigValue c = userConfig();
  ASSERT_TRUE(resetBuiltInApiProxy(c, kSsNode, kCreds, kPort));
  c["mixed-port"] = kPort;
  EXPECT_FALSE(resetBuiltInApiProxy(c, kSsNode, kCreds, kPort));
  EXPECT_EQ(c["proxies"].size(), 1u);
  EXPECT_FALSE(hasApiInboundListener(c));
  EXPECT_FALSE(builtInApiProxyState().lastConfigHasApiInbound);
}

TEST(BuiltInApiProxy, NoGroupNoListener) {
  ConfigValue c = Y("{proxies: []}");
  EXPECT_FALSE(resetBuiltInApiProxy(c, "", kCreds, kPort));
  EXPECT_FALSE(builtInApiProxyState().lastConfigHasApiInbound);
}

TEST(BuiltInApiProxy, SplitAndEscapeHelpers) {
  EXPECT_EQ(splitNodeObjects(R"({a: "}"} {b: '{'})"),
            (std::vector<std::string>{R"({a: "}"})", "{b: '{'}"}));
  EXPECT_EQ(splitNodeObjects(R"({a: "x\"}"})"), (std::vector<std::string>{R"({a: "x\"}"})"}));
  EXPECT_TRUE(splitNodeObjects("name: {a: 1}").empty());
  EXPECT_TRUE(splitNodeObjects("{a: 1").empty());
  EXPECT_EQ(escapeRegex("a.b*(c)[d]|/\\"), "a\\.b\\*\\(c\\)\\[d\\]\\|\\/\\\\");
  EXPECT_EQ(builtInApiProxyJson(std::string("  {x}  ")), "{x}");
  EXPECT_EQ(builtInApiProxyJson(std::string("socks5://h:1")), "");
  EXPECT_EQ(builtInApiProxyNodesOrNull(true, ConfigAccessorState::loading, std::string("{x}")),
            std::nullopt);
  EXPECT_EQ(
      builtInApiProxyNodesOrNull(true, ConfigAccessorState::ready, std::string("socks5://h:1")),
      std::string());
}

// --- inbound keys and ports ---

TEST(InboundKeys, StrippedAndLogged) {
  ConfigValue c = Y(R"({listeners: [], authentication: [a], tunnels: null, mode: rule,
    ebpf: {auto-redir: [eth0], redirect-to-tun: [wlan0]},
    ntp: {enable: true, write-to-system: true}})");
  LogLines log;
  const auto removed = stripInboundKeys(c, log.sink());
  EXPECT_EQ(removed, (std::vector<std::string>{"listeners", "tunnels", "authentication", "ebpf",
                                               "ntp.write-to-system"}));
  EXPECT_EQ(c, Y("{mode: rule, ntp: {enable: true, write-to-system: false}}"));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            "[setup] 订阅自带的入站 / 控制项已剔除: listeners, tunnels, authentication, ebpf, "
            "ntp.write-to-system");
}

TEST(InboundKeys, UsedListenPorts) {
  const ConfigValue c = Y(R"({mixed-port: 7890, port: "7891", socks-port: 0, redir-port: "78a",
    tproxy-port: 99999, listeners: [{name: x, port: "127.0.0.1:7893"}, 5,
    {name: __vusk_api_inbound__, port: 28910}]})");
  EXPECT_EQ(usedListenPorts(c), (std::set<int>{7890, 7891, 7893}));
  EXPECT_EQ(listenPortOf(ConfigValue("  8080 ")), 8080);
  EXPECT_EQ(listenPortOf(ConfigValue::array()), std::nullopt);
}

TEST(InboundKeys, DuplicateAutoGroupEntries) {
  ConfigValue c = Y(R"({proxies: [{name: info1, type: ss, server: 0.0.0.0, port: 1},
      {name: info2, type: ss, server: 0.0.0.0, port: 1}, {name: info3, port: 1, server: 0.0.0.0, type: ss},
      {name: r1, type: ss, server: 1.1.1.1, port: 2}, {name: r2, type: ss, server: 2.2.2.2, port: 2}],
    proxy-groups: [{name: Auto, type: URL-TEST, proxies: [info1, info2, info3, r1, r2]},
                   {name: OnlyInfo, type: fallback, proxies: [info1, info2]},
                   {name: Pick, type: select, proxies: [info1, r1]}]})");
  EXPECT_EQ(dropDuplicateAutoGroupEntries(c), 2);
  EXPECT_EQ(c["proxy-groups"][0]["proxies"], Y("[info3, r1, r2]"));
  EXPECT_EQ(c["proxy-groups"][1]["proxies"], Y("[info1, info2]"));
  EXPECT_EQ(c["proxy-groups"][2]["proxies"], Y("[info1, r1]"));
  EXPECT_EQ(c["proxies"].size(), 5u);

  // Without an automatic group that lists members there is nothing to take out of.
  for (const char* groups : {"[{name: Pick, type: select, proxies: [info1, info2, r1]}]",
                             "[{name: Auto, type: url-test, proxies: []}]"}) {
    ConfigValue d = Y(R"({proxies: [{name: info1, type: ss, server: 0.0.0.0, port: 1},
        {name: info2, type: ss, server: 0.0.0.0, port: 1},
        {name: r1, type: ss, server: 1.1.1.1, port: 2}]})");
    d["proxy-groups"] = Y(groups);
    const ConfigValue before = d;
    EXPECT_EQ(dropDuplicateAutoGroupEntries(d), 0) << groups;
    EXPECT_EQ(d, before) << groups;
  }
}

TEST(NodeFingerprint, DuplicatesByContent) {
  EXPECT_EQ(duplicateNodeNamesByContent(Y(R"([{name: A, s: 1, p: 2}, {name: B, p: 2, s: 1},
      {name: C, s: 1, p: 2}, {name: __vusk_api_fallback__, s: 1, p: 2}, {name: 5, s: 1, p: 2},
      {name: D, s: 9}])")),
            (std::set<std::string>{"A", "B"}));
  EXPECT_EQ(nodeContentKey(Y("{name: x, b: 2, a: [1]}")),
            "a=[1]\x01"
            "b=2");
  const std::string fp = nodeFingerprint("héllo");
  EXPECT_EQ(fp.substr(0, 2), "5:");
  EXPECT_EQ(fp.size(), 2u + 64u);
  EXPECT_EQ(nodeFingerprint("abc", [](std::string_view) { return std::string("ab"); }),
            "2:" + sha256Hex("ab"));
}

}  // namespace
}  // namespace vusk
