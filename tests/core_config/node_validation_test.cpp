/*
 * Checks the node validator with tables: validateProxyNode returns an error code, or nothing for a
 * valid node, and the parsers for ports, bandwidths, base64 keys and CIDR texts are also tested on
 * their own. The two parameterized suites parse their nodes from YAML and share macros for the
 * fields a row does not care about. isUsableProxyNode has a second table because its answers
 * differ from the validator's for some nodes. A changed parser result can therefore show up both
 * in its own table and in the node table.
 */
#include <gtest/gtest.h>

#include "core_config/node_validation.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::Y;

// One row of the node table. The node is a text and not a parsed value, so a row can also hold a
// list, and the test can parse it a second time to see whether the validator changed anything.
struct NodeCase {
  std::string name;
  std::string node;      // YAML of the node
  std::string expected;  // code, or "" for valid
};

class ValidateProxyNode : public ::testing::TestWithParam<NodeCase> {};

TEST_P(ValidateProxyNode, GivesTheFirstCode) {
  const auto& c = GetParam();
  const ConfigValue node = Y(c.node);
  const auto code = validateProxyNode(node);
  // A valid node gives an empty optional, which becomes "" here and so matches the expected text
  // of a valid row.
  EXPECT_EQ(code.value_or(""), c.expected) << c.name << ": " << c.node;
  // Pure: the same answer twice, and the node unchanged.
  EXPECT_EQ(validateProxyNode(node), code);
  EXPECT_EQ(node, Y(c.node));
}

// Short aliases to keep the table readable.
#define SS(extra) \
  "{name: n, type: ss, server: s, port: 443, cipher: aes-128-gcm, password: p" extra "}"
// Adjacent string literals are joined, so extra must be a literal that starts with a comma, or "".
// A key given twice takes the later value: TROJAN(", port: 0") contains port: 443 and then port:
// 0, and the table expects port-out-of-range. The rows that override a port rely on this.
#define TROJAN(extra) "{name: n, type: trojan, server: s, port: 443, password: p" extra "}"
// Has no tls key, so a REALITY row must add tls: true itself or expect reality-requires-tls. The
// trojan row without tls passes.
#define VLESS(extra) "{name: n, type: vless, server: s, port: 443, uuid: u" extra "}"
// Leaves out the port, because port and ports are tested separately. HY2("") is therefore an
// invalid node, unlike TROJAN("").
#define HY2(extra) "{name: n, type: hysteria2, server: s, password: p" extra "}"
// A mieru node needs exactly one of port and port-range, so each row adds its own. Both together
// give mieru-port-and-range, neither gives mieru-missing-port.
#define MIERU(extra) \
  "{name: n, type: mieru, server: s, transport: TCP, username: u, password: p" extra "}"
#define WG(extra) "{name: n, type: wireguard, server: s, port: 51820" extra "}"
// 24 base64 characters with two pads make 18 - 2 = 16 bytes, the length for the 128-bit 2022
// cipher.
#define KEY16 "AAAAAAAAAAAAAAAAAAAAAA=="
// 44 characters with one pad make 33 - 1 = 32 bytes, the length for the 256-bit cipher. Two of
// these joined by a colon pass as well, so the length applies to the parts and not to the whole
// password.
#define KEY32 "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="
// 43 characters of unpadded base64 hold 32 bytes, the size of an X25519 public key. Rows about the
// short id or tls need a well-formed key, or reality-bad-public-key could come back in place of
// the code under test.
#define PK "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ"

// Many rows depend on how the YAML is written. A quoted port follows the ParsePortText table, so
// '0443' is octal 291 and valid while '08' is bad-port; 443.0 is a real number and gets no range
// check, so even 99999.0 passes. Key presence is loose, as Server or alterid will do, but name
// must be spelled exactly. Case also depends on the field: the vmess cipher ignores it, the ss
// cipher does not. A REALITY short id is hex with an even number of digits; it may be empty, but
// 18 characters are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidateProxyNode,
    ::testing::Values(
        // Shape, type and name.
        NodeCase{"not a map", "[a]", "not-a-map"},
        NodeCase{"type missing", "{name: n, server: s}", "missing-type"},
        NodeCase{"type not a text", "{name: n, type: 1}", "missing-type"},
        NodeCase{"type compared exactly", "{name: n, type: SS, server: s, port: 1}",
                 "unsupported-type"},
        NodeCase{"unknown type", "{name: n, type: foo}", "unsupported-type"},
        NodeCase{"name missing", "{type: direct}", "missing-name"},
        NodeCase{"name null", "{type: direct, name: ~}", "missing-name"},
        NodeCase{"name blank", "{type: direct, name: '  '}", "missing-name"},
        NodeCase{"name loosely present only", "{type: direct, Name: n}", "missing-name"},
        NodeCase{"name as number", "{type: direct, name: 7}", ""},
        NodeCase{"direct needs nothing", "{type: direct, name: d}", ""},
        NodeCase{"server missing", "{name: n, type: trojan, port: 443, password: p}",
                 "missing-server"},
        NodeCase{"server under loose key",
                 "{name: n, type: trojan, Server: s, port: 443, password: p}", ""},
        NodeCase{"port missing", "{name: n, type: trojan, server: s, password: p}", "missing-port"},
        // Ports as texts and as scalars.
        NodeCase{"port 0443 text is octal 291", TROJAN(", port: '0443'"), ""},
        NodeCase{"port 08 text is bad", TROJAN(", port: '08'"), "bad-port"},
        NodeCase{"port with leading blank", TROJAN(", port: ' 443'"), "bad-port"},
        NodeCase{"port +443 text", TROJAN(", port: '+443'"), ""},
        NodeCase{"port -1 text", TROJAN(", port: '-1'"), "port-out-of-range"},
        NodeCase{"port 1_000 text no range check", TROJAN(", port: '1_000'"), ""},
        NodeCase{"port 1_000 plain scalar", TROJAN(", port: 1_000"), ""},
        NodeCase{"port 0o17 text", TROJAN(", port: '0o17'"), ""},
        NodeCase{"port 0x1bb text", TROJAN(", port: '0x1bb'"), ""},
        NodeCase{"port 0x10000 text", TROJAN(", port: '0x10000'"), "port-out-of-range"},
        NodeCase{"port real 443.0 no range check", TROJAN(", port: 443.0"), ""},
        NodeCase{"port real 99999.0 no range check", TROJAN(", port: 99999.0"), ""},
        NodeCase{"port integer 0", TROJAN(", port: 0"), "port-out-of-range"},
        NodeCase{"port integer 65536", TROJAN(", port: 65536"), "port-out-of-range"},
        NodeCase{"port hex scalar", TROJAN(", port: 0x1bb"), ""},
        NodeCase{"port word", TROJAN(", port: https"), "bad-port"},
        NodeCase{"port huge decimal text", TROJAN(", port: '99999999999999999999'"), "bad-port"},
        // Hysteria 2 port lists.
        NodeCase{"hy2 port list, no port", HY2(", ports: '443,8443-8450'"), ""},
        NodeCase{"hy2 port list as list", HY2(", ports: [443, 8443]"), ""},
        NodeCase{"hy2 neither", HY2(""), "hy2-missing-port"},
        NodeCase{"hy2 empty ports text", HY2(", ports: ''"), "hy2-missing-port"},
        NodeCase{"hy2 port 0", HY2(", port: 0"), "hy2-missing-port"},
        NodeCase{"hy2 port out of range", HY2(", port: 70000"), "port-out-of-range"},
        NodeCase{"hy2 port ok", HY2(", port: 443"), ""},
        NodeCase{"hysteria without any port",
                 "{name: n, type: hysteria, server: s, up: 10, down: 50}", ""},
        NodeCase{"hy2 obfs without password", HY2(", port: 443, obfs: salamander"),
                 "hy2-missing-obfs-password"},
        NodeCase{"hy2 unknown obfs", HY2(", port: 443, obfs: xor, obfs-password: x"),
                 "hy2-unknown-obfs"},
        NodeCase{"hy2 obfs ok", HY2(", port: 443, obfs: gecko, obfs-password: x"), ""},
        // Mieru.
        NodeCase{"mieru port", MIERU(", port: 2999"), ""},
        NodeCase{"mieru range", MIERU(", port-range: 2000-2010"), ""},
        NodeCase{"mieru port and range", MIERU(", port: 1, port-range: 2000-2010"),
                 "mieru-port-and-range"},
        NodeCase{"mieru neither", MIERU(""), "mieru-missing-port"},
        NodeCase{"mieru range reversed", MIERU(", port-range: 2010-2000"), "mieru-bad-port-range"},
        NodeCase{"mieru range 20 digits", MIERU(", port-range: 1-99999999999999999999"),
                 "mieru-bad-port-range"},
        NodeCase{"mieru range from 0", MIERU(", port-range: 0-10"), "mieru-bad-port-range"},
        NodeCase{
            "mieru lower-case transport",
            "{name: n, type: mieru, server: s, port: 1, transport: tcp, username: u, password: p}",
            "mieru-bad-transport"},
        NodeCase{
            "mieru empty password",
            "{name: n, type: mieru, server: s, port: 1, transport: UDP, username: u, password: ''}",
            "mieru-missing-password"},
        NodeCase{"mieru multiplexing", MIERU(", port: 1, multiplexing: MULTIPLEXING_LOW"), ""},
        NodeCase{"mieru bad multiplexing", MIERU(", port: 1, multiplexing: low"),
                 "mieru-bad-multiplexing"},
        NodeCase{"mieru bad handshake", MIERU(", port: 1, handshake-mode: FAST"),
                 "mieru-bad-handshake-mode"},
        NodeCase{"mieru bad traffic pattern", MIERU(", port: 1, traffic-pattern: '***'"),
                 "mieru-bad-traffic-pattern"},
        // Required keys (loose presence, in the listed order).
        NodeCase{"vmess without alterId",
                 "{name: n, type: vmess, server: s, port: 1, uuid: u, cipher: auto}",
                 "missing-alterId"},
        NodeCase{"vmess alter_id loosely",
                 "{name: n, type: vmess, server: s, port: 1, uuid: u, "
                 "cipher: auto, alterid: 0}",
                 ""},
        NodeCase{"vmess unknown cipher",
                 "{name: n, type: vmess, server: s, port: 1, uuid: u, "
                 "cipher: rc4, alterId: 0}",
                 "vmess-unknown-cipher"},
        NodeCase{"vmess cipher case-insensitive",
                 "{name: n, type: vmess, server: s, port: 1, "
                 "uuid: u, cipher: AES-128-GCM, alterId: 0}",
                 ""},
        NodeCase{"ss without password", "{name: n, type: ss, server: s, port: 1, cipher: none}",
                 "missing-password"},
        NodeCase{"hysteria without down", "{name: n, type: hysteria, server: s, port: 1, up: 10}",
                 "missing-down"},
        NodeCase{"hysteria up 7 bps", "{name: n, type: hysteria, server: s, up: 7 bps, down: 10}",
                 "hysteria-invalid-up"},
        NodeCase{"hysteria up 8 bps", "{name: n, type: hysteria, server: s, up: 8 bps, down: 10}",
                 ""},
        NodeCase{"hysteria down 10 mbps",
                 "{name: n, type: hysteria, server: s, up: 1, down: 10 mbps}",
                 "hysteria-invalid-down"},
        // Shadowsocks ciphers and 2022 keys.
        NodeCase{"ss ok", SS(""), ""},
        NodeCase{"ss unknown cipher",
                 "{name: n, type: ss, server: s, port: 1, cipher: AES-128-GCM, password: p}",
                 "ss-unknown-cipher"},
        NodeCase{"ss empty password",
                 "{name: n, type: ss, server: s, port: 1, cipher: aes-128-gcm, "
                 "password: ''}",
                 "ss-missing-password"},
        NodeCase{"ss none with empty password",
                 "{name: n, type: ss, server: s, port: 1, cipher: none, password: ''}", ""},
        NodeCase{"ss2022 16-byte key",
                 "{name: n, type: ss, server: s, port: 1, cipher: "
                 "2022-blake3-aes-128-gcm, password: '" KEY16 "'}",
                 ""},
        NodeCase{"ss2022 32-byte key on 128",
                 "{name: n, type: ss, server: s, port: 1, cipher: "
                 "2022-blake3-aes-128-gcm, password: '" KEY32 "'}",
                 "ss2022-bad-key"},
        NodeCase{"ss2022 identity keys",
                 "{name: n, type: ss, server: s, port: 1, cipher: "
                 "2022-blake3-aes-256-gcm, password: '" KEY32 ":" KEY32 "'}",
                 ""},
        NodeCase{"ss2022 chacha with two keys",
                 "{name: n, type: ss, server: s, port: 1, cipher: "
                 "2022-blake3-chacha20-poly1305, password: 'a:b'}",
                 "ss2022-no-eih"},
        NodeCase{"ss2022 url alphabet key",
                 "{name: n, type: ss, server: s, port: 1, cipher: "
                 "2022-blake3-aes-128-gcm, password: 'AAAAAAAAAAAAAAAAAAAA_-=='}",
                 "ss2022-bad-key"},
        NodeCase{"ss obfs mode", SS(", plugin: obfs, plugin-opts: {mode: ws}"), "ss-obfs-mode"},
        NodeCase{"ss obfs without opts", SS(", plugin: obfs"), "ss-obfs-mode"},
        NodeCase{"ss obfs tls", SS(", plugin: obfs, plugin-opts: {mode: tls}"), ""},
        NodeCase{"ss v2ray mode", SS(", plugin: v2ray-plugin, plugin-opts: {mode: quic}"),
                 "ss-v2ray-plugin-mode"},
        // VLESS flows and REALITY.
        NodeCase{"vless vision flow", VLESS(", flow: xtls-rprx-vision-udp443"), ""},
        NodeCase{"vless other long flow", VLESS(", flow: xtls-rprx-direct-udp"),
                 "vless-unsupported-flow"},
        NodeCase{"vless short flow", VLESS(", flow: short"), ""},
        NodeCase{"reality no public key", VLESS(", tls: true, reality-opts: {short-id: ab}"),
                 "reality-missing-public-key"},
        NodeCase{"reality bad public key", VLESS(", tls: true, reality-opts: {public-key: abc}"),
                 "reality-bad-public-key"},
        NodeCase{"reality odd short id",
                 VLESS(", tls: true, reality-opts: {public-key: " PK ", short-id: abc}"),
                 "reality-bad-short-id"},
        NodeCase{"reality 18-char short id",
                 VLESS(", tls: true, reality-opts: {public-key: " PK
                       ", short-id: '0123456789abcdef01'}"),
                 "reality-bad-short-id"},
        NodeCase{"reality real short id",
                 VLESS(", tls: true, reality-opts: {public-key: " PK ", short-id: 12.5}"),
                 "reality-bad-short-id"},
        NodeCase{"reality integer short id",
                 VLESS(", tls: true, reality-opts: {public-key: " PK ", short-id: 1234}"), ""},
        NodeCase{"reality empty short id",
                 VLESS(", tls: true, reality-opts: {public-key: " PK ", short-id: ''}"), ""},
        NodeCase{"reality non-hex short id",
                 VLESS(", tls: true, reality-opts: {public-key: " PK ", short-id: zz}"),
                 "reality-bad-short-id"},
        NodeCase{"reality vless without tls", VLESS(", reality-opts: {public-key: " PK "}"),
                 "reality-requires-tls"},
        NodeCase{"reality trojan without tls", TROJAN(", reality-opts: {public-key: " PK "}"), ""},
        // WireGuard local addresses.
        NodeCase{"wg ipv4 without prefix", WG(", ip: 10.0.0.2"), ""},
        NodeCase{"wg ipv4 part above 255", WG(", ip: 10.0.0.256"), "bad-local-ip"},
        NodeCase{"wg ipv4 prefix 33", WG(", ip: 10.0.0.2/33"), "bad-local-ip"},
        NodeCase{"wg ipv4 leading zero", WG(", ip: 10.0.0.02"), "bad-local-ip"},
        NodeCase{"wg ipv6 only", WG(", ipv6: 'fd00::2'"), ""},
        NodeCase{"wg ipv6 with zone", WG(", ipv6: 'fe80::1%eth0'"), "bad-local-ipv6"},
        NodeCase{"wg ipv6 prefix 129", WG(", ipv6: 'fd00::2/129'"), "bad-local-ipv6"},
        NodeCase{"wg no address", WG(""), "missing-local-address"},
        NodeCase{"wg address of other kind", WG(", ip: [10.0.0.2]"), ""},
        NodeCase{"masque h3-l4proxy skips addresses",
                 "{name: n, type: masque, server: s, port: 443, network: h3-l4proxy}", ""},
        NodeCase{"masque needs an address", "{name: n, type: masque, server: s, port: 443}",
                 "missing-local-address"},
        // Transport headers.
        NodeCase{"ws header not text", VLESS(", ws-opts: {headers: {Host: [a]}}"),
                 "ws-header-not-string"},
        NodeCase{"ws header text", VLESS(", ws-opts: {headers: {Host: a}}"), ""}));

// PortText has three outcomes: value carries a number, even one outside the port range such as -1;
// bad means the text is refused; noValue means it is accepted without a known number. In the node
// table '-1' thus gives port-out-of-range, '08' gives bad-port, and '1_000' passes without a range
// check.
TEST(ParsePortText, Table) {
  using K = PortText::Kind;
  // A leading zero means octal, so 0443 is 4*64 + 4*8 + 3 = 291, and 08 fails because 8 is no
  // octal digit. Overflow depends on the base: 18 hex digits, which are 72 bits, give noValue, but
  // a 20-digit decimal gives bad.
  const std::vector<std::pair<std::string, PortText>> cases = {
      {"443", {K::value, 443}},
      {"0443", {K::value, 291}},
      {"08", {K::bad, 0}},
      {"0", {K::value, 0}},
      {"00", {K::value, 0}},
      {"+443", {K::value, 443}},
      {"-1", {K::value, -1}},
      {"", {K::bad, 0}},
      {" 443", {K::bad, 0}},
      {"44 3", {K::bad, 0}},
      {"+", {K::bad, 0}},
      {"0x1BB", {K::value, 443}},
      {"0xFFFFFFFFFFFFFFFFFF", {K::noValue, 0}},
      {"1_000", {K::noValue, 0}},
      {"0o17", {K::noValue, 0}},
      {"0b11", {K::noValue, 0}},
      {"0x1_0", {K::noValue, 0}},
      {"abc", {K::bad, 0}},
      {"1e3", {K::bad, 0}},
      {"99999999999999999999", {K::bad, 0}}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(parsePortText(text), expected) << "'" << text << "'";
}

// Results are bytes per second, and 0 stands for an unusable value: the node table expects
// hysteria-invalid-up for 7 bps and accepts 8 bps. A number without a unit counts as Mbps, so 100
// becomes 100,000,000 / 8 = 12,500,000.
TEST(ParseBandwidth, Table) {
  // Letter case in the unit matters: 10MBps is 10,000,000 bytes, while 10 mbps is refused.
  // Division by 8 drops the remainder, so 7 bps gives 0. The last rows test the signed 64-bit
  // limit: 9223372036854 times 1,000,000 still fits, one more does not and gives 1, whereas
  // 9223372036854775808 is too large before any scaling and gives 0.
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"100", 12'500'000},
      {"'100'", 12'500'000},
      {"'+100'", 12'500'000},
      {"100 Mbps", 12'500'000},
      {"10MBps", 10'000'000},
      {"8 bps", 1},
      {"7 bps", 0},
      {"0", 0},
      {"-5", 0},
      {"10 mbps", 0},
      {"'1 Kbps'", 125},
      {"'1 KBps'", 1000},
      {"'1Tbps'", 125'000'000'000},
      {"''", 0},
      {"1.5", 0},
      {"[1]", 0},
      {"'9223372036855'", 1},
      {"'9223372036854'", 9223372036854LL * 125000},
      {"'9223372036854775808'", 0},
      {"'99999999999999999999 Tbps'", 1}};
  // The text is read as YAML after "v: ", so the quotes in the table decide the type: 100 arrives
  // as an integer, '100' as a text, 1.5 as a real number and [1] as a list.
  for (const auto& [yaml, expected] : cases)
    EXPECT_EQ(parseBandwidth(Y("v: " + yaml).at("v")), expected) << yaml;
}

// A refused text gives an empty optional, while the empty text gives a present result of zero
// bytes. Code that uses the decoder has to tell these two apart.
TEST(DecodeStandardBase64Key, Table) {
  EXPECT_EQ(decodeStandardBase64Key(KEY16)->size(), 16u);
  EXPECT_EQ(decodeStandardBase64Key(KEY32)->size(), 32u);
  EXPECT_EQ(decodeStandardBase64Key("")->size(), 0u);
  EXPECT_EQ(*decodeStandardBase64Key("aGk="), (std::vector<std::uint8_t>{'h', 'i'}));
  EXPECT_FALSE(decodeStandardBase64Key("aGk"));   // length
  EXPECT_FALSE(decodeStandardBase64Key("a-_b"));  // URL alphabet
  EXPECT_FALSE(decodeStandardBase64Key("a==="));  // three pads
  EXPECT_FALSE(decodeStandardBase64Key("a=bc"));  // pad inside
}

TEST(IsValidCidr, Table) {
  for (const char* ok : {"10.0.0.1/32", "0.0.0.0/0", "fd00::1/128", "::/0", "::ffff:1.2.3.4/96"})
    EXPECT_TRUE(isValidCidr(ok)) << ok;
  // The rows break different rules: no address, no prefix, a leading zero in the prefix, three or
  // five address parts, a zone, a prefix above 128, an empty prefix, three colons in a row, and
  // parts that are not numbers.
  for (const char* bad :
       {"/32", "10.0.0.1", "10.0.0.1/032", "10.0.0/24", "10.0.0.1.1/32", "fe80::1%eth0/64",
        "fd00::1/129", "10.0.0.1/", "fd00:::1/64", "a.b.c.d/8"})
    EXPECT_FALSE(isValidCidr(bad)) << bad;
}

struct UsableCase {
  std::string name;
  std::string node;
  // Passed as the second argument. In the table it decides about gost-relay, which is kept with
  // false and refused with true.
  bool strict;
  bool expected;
};

class IsUsableProxyNode : public ::testing::TestWithParam<UsableCase> {};

TEST_P(IsUsableProxyNode, Table) {
  const auto& c = GetParam();
  EXPECT_EQ(isUsableProxyNode(Y(c.node), c.strict), c.expected) << c.name;
}

// Several rows mark where usability departs from validateProxyNode. The server must stand under
// its exact key, so Server is refused here. The real number 443.0 is no usable port, and the text
// '0443' is read as decimal. A blank ports text leaves hysteria2 without a port, and WireGuard
// needs both of its keys besides the address. The obfs row shows that the validator's rules count
// as well: SS has its basic fields, but the plugin lacks a mode.
INSTANTIATE_TEST_SUITE_P(
    Table, IsUsableProxyNode,
    ::testing::Values(
        UsableCase{"trojan", TROJAN(""), true, true},
        UsableCase{"server under loose key",
                   "{name: n, type: trojan, Server: s, port: 443, password: p}", false, false},
        UsableCase{"port text 0443 (decimal here)", TROJAN(", port: '0443'"), false, true},
        UsableCase{"port real", TROJAN(", port: 443.0"), false, false},
        UsableCase{"port 0", TROJAN(", port: 0"), false, false},
        UsableCase{"empty password", "{name: n, type: trojan, server: s, port: 443, password: ''}",
                   false, false},
        UsableCase{"hy2 with ports", HY2(", ports: '443-445'"), false, true},
        UsableCase{"hy2 with blank ports", HY2(", ports: ' '"), false, false},
        UsableCase{"mieru with port-range", MIERU(", port-range: 2000-2010"), true, true},
        UsableCase{"http without port", "{name: n, type: http, server: s}", false, false},
        UsableCase{"strict refuses gost-relay", "{name: n, type: gost-relay, server: s, port: 1}",
                   true, false},
        UsableCase{"not strict keeps gost-relay", "{name: n, type: gost-relay, server: s, port: 1}",
                   false, true},
        UsableCase{"wireguard needs keys", WG(", ip: 10.0.0.2"), false, false},
        UsableCase{"wireguard with keys", WG(", ip: 10.0.0.2, private-key: a, public-key: b"), true,
                   true},
        UsableCase{"full check still applies", SS(", plugin: obfs"), false, false},
        UsableCase{"not a map", "[1]", false, false}));

}  // namespace
}  // namespace vusk
