/*
 * Runs applyNodeLine on small YAML configs and checks that a node's server becomes the line host,
 * while the former host is kept where the protocol or transport still needs it, such as SNI, the
 * Host header or a plugin host. Most tests go through pointed(), which wraps one node in a config,
 * checks the returned count and hands back the rewritten node. The last test calls applyNodeLine
 * directly, as it needs several nodes and a skip predicate.
 */
#include <gtest/gtest.h>

#include "core_config/node_line.h"
#include "core_config/yaml_reader.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::Y;

constexpr const char* kLine = "line.example.net";

ConfigValue pointed(const std::string& nodeYaml, int expectedCount = 1) {
  ConfigValue config = Y("proxies: [" + nodeYaml + "]");
  EXPECT_EQ(applyNodeLine(config, kLine), expectedCount) << nodeYaml;
  return config["proxies"][0];
}

TEST(ApplyNodeLine, TrojanKeepsTheFormerHostAsSni) {
  const ConfigValue n = pointed("{name: t, type: trojan, server: hk.example.com, port: 443}");
  EXPECT_EQ(n["server"], kLine);
  EXPECT_EQ(n["sni"], "hk.example.com");
  // The type is matched without regard to case, and an sni that is already set wins over the
  // former host.
  const ConfigValue own = pointed("{name: t, type: Trojan, server: hk.example.com, sni: mine}");
  EXPECT_EQ(own["sni"], "mine");
  EXPECT_EQ(own["server"], kLine);
}

TEST(ApplyNodeLine, VmessWsTakesItsHostHeaderAsServerName) {
  const ConfigValue n = pointed(
      "{name: v, type: vmess, server: hk.example.com, network: ws, "
      "ws-opts: {path: /ws, headers: {host: ' cdn.example.com '}}}");
  EXPECT_EQ(n["servername"], "cdn.example.com");
  // The header is found under its lower-case key. Its value is trimmed for servername, but the
  // header itself keeps its blanks.
  EXPECT_EQ(n["ws-opts"]["headers"], Y("{host: ' cdn.example.com '}"));
}

TEST(ApplyNodeLine, VlessWsWithoutHeadersGetsHostHeaderAndServerName) {
  const ConfigValue n = pointed("{name: v, type: vless, server: hk.example.com, network: WS}");
  EXPECT_EQ(n["servername"], "hk.example.com");
  EXPECT_EQ(n["ws-opts"], Y("{headers: {Host: hk.example.com}}"));
  // A blank Host value counts as missing. It is filled under the existing key HOST, so no second
  // Host key appears beside it.
  const ConfigValue blank = pointed(
      "{name: v, type: vless, server: hk.example.com, network: ws, ws-opts: {headers: {HOST: "
      "''}}}");
  EXPECT_EQ(blank["ws-opts"]["headers"], Y("{HOST: hk.example.com}"));
}

TEST(ApplyNodeLine, HttpNodesAndTransports) {
  const ConfigValue plain = pointed("{name: h, type: http, server: hk.example.com, port: 80}");
  EXPECT_FALSE(plain.contains("sni"));
  const ConfigValue tls = pointed("{name: h, type: http, server: hk.example.com, tls: true}");
  EXPECT_EQ(tls["sni"], "hk.example.com");
  // Header values of the http transport are lists, so Host is added as a one-element list and
  // Connection stays. For h2 below, an empty host list is treated as absent.
  const ConfigValue httpNet = pointed(
      "{name: h, type: vmess, server: hk.example.com, network: http, "
      "http-opts: {headers: {Connection: [keep-alive]}}}");
  EXPECT_EQ(httpNet["http-opts"]["headers"],
            Y("{Connection: [keep-alive], Host: [hk.example.com]}"));
  const ConfigValue h2 =
      pointed("{name: h, type: vless, server: hk.example.com, network: h2, h2-opts: {host: []}}");
  EXPECT_EQ(h2["h2-opts"]["host"], Y("[hk.example.com]"));
}

TEST(ApplyNodeLine, PluginAndObfsHosts) {
  const ConfigValue ss = pointed(
      "{name: s, type: ss, server: hk.example.com, plugin: OBFS, plugin-opts: {mode: tls}}");
  EXPECT_EQ(ss["plugin-opts"], Y("{mode: tls, host: hk.example.com}"));
  const ConfigValue snell =
      pointed("{name: s, type: snell, server: hk.example.com, obfs-opts: {mode: http, host: ''}}");
  EXPECT_EQ(snell["obfs-opts"]["host"], "hk.example.com");
  // Of the two ssr nodes only the one with a TLS-like obfs gets an obfs-param; the plain one
  // changes nothing but its server.
  const ConfigValue ssrTls =
      pointed("{name: s, type: ssr, server: hk.example.com, obfs: tls1.2_ticket_auth}");
  EXPECT_EQ(ssrTls["obfs-param"], "hk.example.com");
  const ConfigValue ssrPlain = pointed("{name: s, type: ssr, server: hk.example.com, obfs: plain}");
  EXPECT_FALSE(ssrPlain.contains("obfs-param"));
  EXPECT_EQ(ssrPlain["server"], kLine);
}

TEST(ApplyNodeLine, AddressesAndTheLineHostItselfOnlyChangeTheServer) {
  for (const char* server : {"1.2.3.4", "2001:db8::1", "LINE.example.net"}) {
    const ConfigValue n =
        pointed(std::string("{name: t, type: trojan, network: ws, server: '") + server + "'}");
    // Comparing the whole node proves that no sni or ws-opts was added: an IP address is no host
    // name to keep, and LINE.example.net equals the line host apart from case. Such nodes still
    // count as 1.
    EXPECT_EQ(n, Y(std::string("{name: t, type: trojan, network: ws, server: ") + kLine + "}"))
        << server;
  }
}

TEST(ApplyNodeLine, SkippedNodesAreNotChangedOrCounted) {
  ConfigValue config = Y(R"(
proxies:
  - {name: w, type: wireguard, server: wg.example.com}
  - {name: none, type: trojan}
  - {name: blank, type: trojan, server: "  "}
  - {name: __vusk_api_0__, type: socks5, server: api.example.com}
  - {name: keep, type: trojan, server: keep.example.com}
  - {name: go, type: trojan, server: go.example.com}
  - "text"
)");
  // applyNodeLine edits config in place, so the untouched entries need a copy to be compared with.
  const ConfigValue before = config;
  const int n = applyNodeLine(config, kLine, [](const ConfigValue& node) {
    const std::string name = node.value("name", "");
    return isHiddenApiName(name) || name == "keep";
  });
  EXPECT_EQ(n, 1);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(config["proxies"][i], before["proxies"][i]) << i;
  EXPECT_EQ(config["proxies"][5]["server"], kLine);
  ConfigValue notList = Y("proxies: {}");
  EXPECT_EQ(applyNodeLine(notList, kLine), 0);
}

}  // namespace
}  // namespace vusk
