/*
 * Checks the edits made to the dns block: reading server entries, replacing foreign resolvers,
 * sending foreign encrypted DNS through the final proxy group, and filling the lists used for
 * proxy servers and direct traffic. The editing functions change the ConfigValue in place, and
 * several return a count or a flag, so tests check both that value and the map. overseasDohUrls
 * supplies the list that applyOverseasDns writes in, and the group that carries queries comes from
 * the last MATCH rule.
 */
#include <gtest/gtest.h>

#include "core_config/dns_rewrites.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::Y;

// One row of the table. No expected value means the text is refused; otherwise it is the
// normalised form, which can differ from the input in letter case, outer spaces or a trailing
// slash.
struct DnsUrlCase {
  std::string input;
  std::optional<std::string> expected;
};

class NormalizeDnsServerUrl : public ::testing::TestWithParam<DnsUrlCase> {};

TEST_P(NormalizeDnsServerUrl, Table) {
  const auto& c = GetParam();
  EXPECT_EQ(normalizeDnsServerUrl(c.input), c.expected) << "'" << c.input << "'";
}

// The rules depend on the form. A tls URL takes a host and a port, and loses a bare trailing
// slash; https needs a real path and refuses user info, query and fragment. Without a scheme only
// IP addresses pass, and brackets are for IPv6 only. Ports 0 and 65536 are out of range. The last
// two rows fix the length limit: the prefix has 22 characters, so 178 more make 200, which passes,
// and 179 make 201, which does not.
INSTANTIATE_TEST_SUITE_P(
    Table, NormalizeDnsServerUrl,
    ::testing::Values(
        DnsUrlCase{"tls://dns.example.com:853/", "tls://dns.example.com:853"},
        DnsUrlCase{"TLS://DNS.Example.com", "tls://dns.example.com"},
        DnsUrlCase{"quic://dns.adguard-dns.com", "quic://dns.adguard-dns.com"},
        DnsUrlCase{"tls://[2001:db8::1]:853", "tls://[2001:db8::1]:853"},
        DnsUrlCase{"tls://dns.example.com/path", std::nullopt},
        DnsUrlCase{"  https://dns.example.com/dns-query  ", "https://dns.example.com/dns-query"},
        DnsUrlCase{"https://1.1.1.1/dns-query", "https://1.1.1.1/dns-query"},
        DnsUrlCase{"https://dns.example.com", std::nullopt},
        DnsUrlCase{"https://dns.example.com/", std::nullopt},
        DnsUrlCase{"https://dns.example.com/dns-query?x=1", std::nullopt},
        DnsUrlCase{"https://user@dns.example.com/dns-query", std::nullopt},
        DnsUrlCase{"https://dns.example.com/dns-query#Proxy", std::nullopt},
        DnsUrlCase{"http://dns.example.com/dns-query", std::nullopt},
        DnsUrlCase{"https://dns_bad.example.com/q", std::nullopt},
        DnsUrlCase{"https://localhost/q", std::nullopt},
        DnsUrlCase{"https://dns.example.com:99999/q", std::nullopt},
        DnsUrlCase{"dns.example.com", std::nullopt}, DnsUrlCase{"dns.example.com:53", std::nullopt},
        DnsUrlCase{"8.8.8.8", "8.8.8.8"}, DnsUrlCase{"8.8.8.8:53", "8.8.8.8:53"},
        DnsUrlCase{"8.8.8.8:0", std::nullopt}, DnsUrlCase{"8.8.8.8:65536", std::nullopt},
        DnsUrlCase{"256.8.8.8", std::nullopt}, DnsUrlCase{"2001:db8::1", "2001:db8::1"},
        DnsUrlCase{"[2001:db8::1]", "[2001:db8::1]"},
        DnsUrlCase{"[2001:db8::1]:53", "[2001:db8::1]:53"}, DnsUrlCase{"[1.2.3.4]", std::nullopt},
        DnsUrlCase{"[1.2.3.4]:53", std::nullopt}, DnsUrlCase{"system", std::nullopt},
        DnsUrlCase{"", std::nullopt}, DnsUrlCase{"1.1.1.1 8.8.8.8", std::nullopt},
        DnsUrlCase{"1.1.1.1,8.8.8.8", std::nullopt}, DnsUrlCase{"1.1.1.1;", std::nullopt},
        DnsUrlCase{"https://d.example.com/" + std::string(178, 'a'),
                   "https://d.example.com/" + std::string(178, 'a')},
        DnsUrlCase{"https://d.example.com/" + std::string(179, 'a'), std::nullopt}));

TEST(DnsEntryHost, Table) {
  // The host comes back in lower case, without path or fragment, so it can be compared with known
  // names directly.
  EXPECT_EQ(dnsEntryHost("https://Cloudflare-DNS.com/dns-query#Proxy"), "cloudflare-dns.com");
  EXPECT_EQ(dnsEntryHost("8.8.8.8:53"), "8.8.8.8");
  EXPECT_EQ(dnsEntryHost("8.8.8.8"), "8.8.8.8");
  EXPECT_EQ(dnsEntryHost("[2001:db8::1]:53"), "2001:db8::1");
  EXPECT_EQ(dnsEntryHost("2001:db8::1"), "2001:db8::1");
  // Brackets with nothing inside leave no host, which gives no value rather than an empty string.
  EXPECT_EQ(dnsEntryHost("[]"), std::nullopt);
  EXPECT_EQ(dnsEntryHost("#x"), std::nullopt);
  EXPECT_EQ(dnsEntryHost("tls://[2606:4700:4700::1111]"), "2606:4700:4700::1111");
  // The decision rests on the host, so a URL and a bare address are both recognised.
  EXPECT_TRUE(isForeignPublicResolver("tls://dns.google"));
  EXPECT_TRUE(isForeignPublicResolver("1.1.1.1"));
  EXPECT_FALSE(isForeignPublicResolver("https://doh.pub/dns-query"));
}

TEST(OverseasDns, UrlsOfEachMode) {
  // No value means "leave the resolvers alone", which differs from a list that happens to be
  // empty.
  EXPECT_EQ(overseasDohUrls(DnsUpstreamMode::auto_, ""), std::nullopt);
  EXPECT_EQ(overseasDohUrls(DnsUpstreamMode::google, "")->size(), 2u);
  EXPECT_EQ(overseasDohUrls(DnsUpstreamMode::custom, "tls://dns.example.com/"),
            (std::vector<std::string>{"tls://dns.example.com"}));
  // Custom text that does not normalise gives the same answer as the automatic mode, so a typing
  // error never reaches the configuration.
  EXPECT_EQ(overseasDohUrls(DnsUpstreamMode::custom, "not a server"), std::nullopt);
  EXPECT_EQ(customDohHost(DnsUpstreamMode::custom, "https://DoH.Example.com/q"), "doh.example.com");
  // A plain IP entry yields no host here, and neither does a mode other than custom, even when the
  // custom text is filled in.
  EXPECT_EQ(customDohHost(DnsUpstreamMode::custom, "9.9.9.9"), std::nullopt);
  EXPECT_EQ(customDohHost(DnsUpstreamMode::google, "https://doh.example.com/q"), std::nullopt);
}

TEST(OverseasDns, ReplacesForeignResolversKeepsDomestic) {
  ConfigValue dns = Y(R"(
enable: true
nameserver: ["https://doh.pub/dns-query", "https://cloudflare-dns.com/dns-query"]
)");
  const auto google = *overseasDohUrls(DnsUpstreamMode::google, "");
  EXPECT_EQ(applyOverseasDns(dns, google), 2);
  // The one foreign entry becomes two at its old position, after the domestic server that is kept.
  EXPECT_EQ(dns["nameserver"], Y(R"(["https://doh.pub/dns-query", "https://8.8.8.8/dns-query",
                                     "https://8.8.4.4/dns-query"])"));
  // The block had no fallback, so one is created from the same two URLs.
  EXPECT_EQ(dns["fallback"], Y(R"(["https://8.8.8.8/dns-query", "https://8.8.4.4/dns-query"])"));
}

TEST(OverseasDns, OnlyForeignNameserverStaysFallbackIsRewritten) {
  ConfigValue dns = Y(R"(
enable: true
nameserver: [8.8.8.8, "tls://1.1.1.1"]
fallback: "tls://dns.quad9.net"
nameserver-policy:
  "geosite:cn": "https://doh.pub/dns-query"
  "+.google.com": "8.8.4.4"
  "+.x": 5
fallback-filter: {geoip: true}
)");
  const auto cf = *overseasDohUrls(DnsUpstreamMode::cloudflare, "");
  EXPECT_EQ(applyOverseasDns(dns, cf), 2);  // the fallback entry and the policy entry
  // With no domestic server in the list, the foreign entries stay; compare the test above, where
  // doh.pub was there to remain beside the replacements.
  EXPECT_EQ(dns["nameserver"], Y(R"([8.8.8.8, "tls://1.1.1.1"])"));
  EXPECT_EQ(dns["fallback"], Y(R"(["https://1.1.1.1/dns-query", "https://1.0.0.1/dns-query"])"));
  // A single string under a policy key becomes a one-entry list even when its server is kept, and
  // this change of shape is not counted.
  EXPECT_EQ(dns["nameserver-policy"]["geosite:cn"], Y(R"(["https://doh.pub/dns-query"])"));
  EXPECT_EQ(dns["nameserver-policy"]["+.google.com"],
            Y(R"(["https://1.1.1.1/dns-query", "https://1.0.0.1/dns-query"])"));
  // A policy value that is neither text nor a list passes through untouched.
  EXPECT_EQ(dns["nameserver-policy"]["+.x"], 5);
  EXPECT_EQ(dns["fallback-filter"], Y("{geoip: true}"));
}

TEST(OverseasDns, DisabledBlockIsLeftAlone) {
  ConfigValue dns = Y("{enable: false, nameserver: [8.8.8.8, 223.5.5.5]}");
  const ConfigValue before = dns;
  // The mixed list would qualify for replacement; enable: false alone stops it.
  EXPECT_EQ(applyOverseasDns(dns, {"https://8.8.8.8/dns-query"}), 0);
  EXPECT_EQ(dns, before);
}

TEST(RouteForeignDoh, AddsTheMatchGroupAsCarrier) {
  ConfigValue config = Y(R"(
dns:
  enable: true
  default-nameserver: [223.5.5.5, "https://x/dns#a"]
  nameserver:
    - "https://cloudflare-dns.com/dns-query#h3=true"
    - "https://dns.google/dns-query#Other"
    - "https://doh.pub/dns-query"
    - "h3://dns.google/dns-query"
  nameserver-policy:
    "+.corp": "tls://doh.example.com"
rules:
  - DOMAIN,a.example,DIRECT
  - MATCH,My Proxy
  - 7
)");
  // The three are the cloudflare entry, the h3 entry and the +.corp policy. The last one's host is
  // supplied by the second argument. Filling proxy-server-nameserver is not part of the count.
  EXPECT_EQ(routeForeignDohViaProxy(config, {"doh.example.com"}), 3);
  const auto& dns = config["dns"];
  // The group name joins an existing fragment with "&" and starts a new one with "#". Its space is
  // percent-encoded so that the entry stays a valid URL.
  EXPECT_EQ(dns["nameserver"][0], "https://cloudflare-dns.com/dns-query#h3=true&My%20Proxy");
  EXPECT_EQ(dns["nameserver"][1], "https://dns.google/dns-query#Other");  // carrier already named
  EXPECT_EQ(dns["nameserver"][2], "https://doh.pub/dns-query");
  EXPECT_EQ(dns["nameserver"][3], "h3://dns.google/dns-query#My%20Proxy");
  EXPECT_EQ(dns["nameserver-policy"]["+.corp"], "tls://doh.example.com#My%20Proxy");
  // Proxy server names must be resolvable without the proxy, or the lookup would wait for the very
  // connection it is meant to open. The default entry that carries a fragment is left out.
  EXPECT_EQ(dns["proxy-server-nameserver"], Y("[223.5.5.5]"));
}

TEST(RouteForeignDoh, DirectMatchRespectRulesOrOddGroupNamesTouchNothing) {
  // The first three targets are built-in ones, matched without regard to case, so there is no
  // group to carry the query. "a&b" would be split at the "&" inside a fragment, and the last list
  // has no MATCH rule.
  for (const char* rules : {"[\"MATCH,DIRECT\"]", "[\"MATCH,REJECT-DROP\"]", "[\"MATCH,pass\"]",
                            "[\"MATCH,a&b\"]", "[\"DOMAIN,x,G\"]"}) {
    ConfigValue config = Y(std::string("dns: {enable: true, nameserver: [\"tls://1.1.1.1\"]}\n"
                                       "rules: ") +
                           rules);
    const ConfigValue before = config;
    EXPECT_EQ(routeForeignDohViaProxy(config, {}), 0) << rules;
    EXPECT_EQ(config, before) << rules;
  }
  // MATCH,G names a usable group, so respect-rules is what keeps the entry unchanged here.
  ConfigValue respect =
      Y("dns: {enable: true, respect-rules: true, nameserver: [\"tls://1.1.1.1\"]}\n"
        "rules: [\"MATCH,G\"]");
  EXPECT_EQ(routeForeignDohViaProxy(respect, {}), 0);
}

TEST(FinalMatchTarget, LastMatchDecides) {
  // The keyword is matched without regard to case, and spaces around both parts are trimmed.
  EXPECT_EQ(finalMatchTarget(Y(R"(rules: ["MATCH,A", "  match, B "])")), "B");
  // A final DIRECT gives no target; the search does not go back to the earlier A.
  EXPECT_EQ(finalMatchTarget(Y(R"(rules: ["MATCH,A", "MATCH,DIRECT"])")), std::nullopt);
  EXPECT_EQ(finalMatchTarget(Y(R"(rules: ["MATCH,"])")), std::nullopt);
  EXPECT_EQ(finalMatchTarget(Y("rules: {}")), std::nullopt);
}

TEST(ProxyServerNameserver, FilledFromDefaultOrDomesticPair) {
  // Just the plain address survives, trimmed: the empty text, the entry with a carrier and the
  // number are dropped.
  ConfigValue a = Y(R"({default-nameserver: [" 1.2.4.8 ", "", "tls://x#G", 5]})");
  ensureProxyServerNameserver(a);
  EXPECT_EQ(a["proxy-server-nameserver"], Y("[1.2.4.8]"));
  // An empty list counts as not set. With no default-nameserver to copy from, the domestic pair is
  // used.
  ConfigValue b = Y("{proxy-server-nameserver: []}");
  ensureProxyServerNameserver(b);
  EXPECT_EQ(b["proxy-server-nameserver"], Y("[223.5.5.5, 119.29.29.29]"));
  ConfigValue c = Y("{proxy-server-nameserver: ' 8.8.8.8 '}");
  ensureProxyServerNameserver(c);
  // Text that is not blank counts as set and is kept exactly, outer spaces included.
  EXPECT_EQ(c["proxy-server-nameserver"], " 8.8.8.8 ");
}

TEST(DirectNameserver, AddedWhenSomeQueriesLeaveDirectly) {
  struct Case {
    std::string name;
    std::string dns;
    std::optional<std::string> expected;  // YAML of direct-nameserver, none: not added
  };
  const std::vector<Case> cases = {
      {"fallback present", "{enable: true, nameserver: [223.5.5.5, 8.8.8.8], fallback: [x]}",
       "[223.5.5.5]"},
      {"nothing routed", "{enable: true, nameserver: [223.5.5.5]}", std::nullopt},
      {"routed through a group", "{enable: true, nameserver: [\"tls://1.1.1.1#G\", 119.29.29.29]}",
       "[119.29.29.29]"},
      {"routed by policy",
       "{enable: true, nameserver: [8.8.8.8], nameserver-policy: {a: [\"x#G\"]}}",
       "[223.5.5.5, 119.29.29.29]"},
      {"respect rules takes default",
       "{enable: true, respect-rules: true, nameserver: [223.5.5.5], "
       "default-nameserver: [1.2.4.8, 1.1.1.1]}",
       "[1.2.4.8]"},
      {"already set", "{enable: true, fallback: [x], direct-nameserver: [9.9.9.9]}", std::nullopt},
      {"disabled", "{enable: false, fallback: [x]}", std::nullopt}};
  for (const auto& c : cases) {
    ConfigValue dns = Y(c.dns);
    const bool added = ensureDirectNameserver(dns);
    EXPECT_EQ(added, c.expected.has_value()) << c.name;
    // For rows without an expected list the false return is the whole check.
    if (c.expected) {
      EXPECT_EQ(dns["direct-nameserver"], Y(*c.expected)) << c.name;
    }
  }
}

TEST(LocalDns, SystemResolverOnly) {
  ConfigValue dns = Y(R"(
enable: false
listen: 127.0.0.1:1053
nameserver: [1.1.1.1]
fallback: [8.8.8.8]
fallback-filter: {geoip: true}
nameserver-policy: {a: b}
direct-nameserver: [x]
direct-nameserver-follow-policy: true
respect-rules: true
)");
  useLocalDns(dns);
  // Comparing the whole map catches leftovers: a surviving fallback, policy or direct-nameserver
  // could still send queries past the system resolver. The block is switched on even though it was
  // off, and listen is kept.
  EXPECT_EQ(dns, Y(R"(
enable: true
listen: 127.0.0.1:1053
nameserver: [system]
respect-rules: false
proxy-server-nameserver: [system]
)"));
}

}  // namespace
}  // namespace vusk
