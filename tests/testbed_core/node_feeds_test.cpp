// What the nodes and connections pages read from the stand-in: groups of every type, nested
// and with awkward names, delay failures, slow Smart weights, memory reports without a limit and
// fixed connection entries with nanosecond start times.
#include <QElapsedTimer>

#include "core_fixture.h"

namespace vusk::testbed::test {
namespace {

// Fixture of the node page tests; it adds one config builder to CoreFixture. The tests put their
// config and faults in place before calling startCore(), and new tests should keep that order.
class NodeFeedsTest : public CoreFixture {
 protected:
  // Appends one proxy to baseConfig() but assigns the groups and rules outright, so whatever
  // groups the base config had are gone here. Tests that need those groups must not write this
  // config.
  static Json everyTypeConfig() {
    Json cfg = baseConfig();
    // The name holds the characters that hurt in a URL: spaces, a slash that would split the path,
    // a hash that would start a fragment, and a flag made of two code points.
    cfg["proxies"].push_back({{"name", "HK 01 / #1 🇭🇰"},
                              {"type", "ss"},
                              {"server", "192.0.2.9"},
                              {"port", 443},
                              {"cipher", "aes-128-gcm"},
                              {"password", "p"}});
    // Groups refer to members declared further down, for example the selector names "Fall Back"
    // before it is defined, and "Fall Back" names "Balance". The core therefore has to resolve
    // members by name and not by their order in the list.
    cfg["proxy-groups"] = Json::parse(R"([
      {"name": "🚀 Select / Main", "type": "select", "proxies": ["♻️ Auto #1", "Fall Back", "HK 01 / #1 🇭🇰", "DIRECT"]},
      {"name": "♻️ Auto #1", "type": "url-test", "proxies": ["node-a", "HK 01 / #1 🇭🇰"]},
      {"name": "Fall Back", "type": "fallback", "proxies": ["node-b", "Balance"]},
      {"name": "Balance", "type": "load-balance", "proxies": ["node-a", "node-c"]},
      {"name": "Relay Hop", "type": "relay", "proxies": ["node-a", "node-b"]},
      {"name": "Smart 🧠", "type": "smart", "proxies": ["node-a", "HK 01 / #1 🇭🇰"]}
    ])");
    // The catch-all stands last, so it is rules[1] in the test below. Its target contains spaces
    // and a slash, which must survive the splitting of the rule at its commas.
    cfg["rules"] = Json::array({"DOMAIN-SUFFIX,example.com,Relay Hop", "MATCH,🚀 Select / Main"});
    return cfg;
  }
};

TEST_F(NodeFeedsTest, GroupsOfEveryTypeWithAwkwardNames) {
  writeConfig(everyTypeConfig());
  // These two faults drive several later checks: node-a fails with an error (503) and node-b times
  // out (504), while the emoji node has no fault. That also decides which member the url-test
  // group picks.
  writeFaults({{"delays", {{"node-a", "error"}, {"node-b", "timeout"}}}});
  startCore();
  const Json p = get("/proxies").json()["proxies"];
  const std::vector<std::pair<std::string, std::string>> types = {
      {"🚀 Select / Main", "Selector"}, {"♻️ Auto #1", "URLTest"}, {"Fall Back", "Fallback"},
      {"Balance", "LoadBalance"},      {"Relay Hop", "Relay"},        {"Smart 🧠", "Smart"}};
  for (const auto& [name, type] : types) {
    SCOPED_TRACE(name);
    // An assertion and not an expectation, because p is const and indexing a const JSON object
    // with a missing key is undefined.
    ASSERT_TRUE(p.contains(name));
    EXPECT_EQ(p[name]["type"], type);
  }
  // Nested: the selector's first member is a group, itself holding the emoji node.
  EXPECT_EQ(p["🚀 Select / Main"]["now"], "♻️ Auto #1");
  EXPECT_EQ(p["♻️ Auto #1"]["now"], "HK 01 / #1 🇭🇰") << "the only member that answers";
  // Names travel as one percent-encoded path segment.
  const std::string node = "/proxies/HK%2001%20%2F%20%231%20%F0%9F%87%AD%F0%9F%87%B0";
  // %2F and %23 stand for the slash and the hash. The path has to be split into segments before it
  // is decoded; decoding first would cut this name in two and look up a proxy that doesn't exist.
  EXPECT_EQ(get(node).json()["name"], "HK 01 / #1 🇭🇰");
  EXPECT_EQ(get(node + "/delay?url=x&timeout=1000").json()["delay"], 42);
  EXPECT_EQ(get("/proxies/node-a/delay?url=x&timeout=1000").status, 503);
  EXPECT_EQ(get("/proxies/node-b/delay?url=x&timeout=1000").status, 504);
  // A switch answers 204 without a body, so the read that follows is what proves it: "now" moves
  // from "♻️ Auto #1" to "Fall Back".
  EXPECT_EQ(
      call("PUT", "/proxies/%F0%9F%9A%80%20Select%20%2F%20Main", {{"name", "Fall Back"}}).status,
      204);
  EXPECT_EQ(get("/proxies/%F0%9F%9A%80%20Select%20%2F%20Main").json()["now"], "Fall Back");
  const Json rules = get("/rules").json()["rules"];
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[1]["type"], "Match");
  EXPECT_EQ(rules[1]["proxy"], "🚀 Select / Main");
  const auto weights = get("/group/Smart%20%F0%9F%A7%A0/weights");
  ASSERT_EQ(weights.status, 200);
  // The weights follow the member order of the config: index 0 is node-a, index 1 the emoji node.
  EXPECT_EQ(weights.json()["weights"][1]["Name"], "HK 01 / #1 🇭🇰");
}

TEST_F(NodeFeedsTest, SmartWeightsCanAnswerLate) {
  writeFaults({{"weightsDelayMs", 3100}});
  startCore();
  QElapsedTimer t;
  t.start();
  const auto late = get("/group/Smart%20Pick/weights");
  // The timer starts after startCore(), so start-up time doesn't count towards the delay. Only a
  // lower bound is checked, which keeps a slow machine from failing the test.
  EXPECT_GE(t.elapsed(), 3100);
  ASSERT_EQ(late.status, 200);
  EXPECT_EQ(late.json()["weights"].size(), 2u);
  EXPECT_EQ(get("/group/Proxy/weights").status, 400) << "refusals are not held";
}

TEST_F(NodeFeedsTest, MemoryReportWithoutLimitAndFixedConnections) {
  // The start time has nine fractional digits and a zone offset. Since the whole entry is compared
  // below, the core must hand it through untouched; a round trip through a millisecond time type
  // would drop digits and break the equality.
  const Json entry = {{"id", "c-1"},
                      {"upload", 10},
                      {"download", 20},
                      {"start", "2026-12-31T10:00:00.123456789+08:00"},
                      {"metadata",
                       {{"network", "tcp"},
                        {"type", "HTTP"},
                        {"sourceIP", "127.0.0.1"},
                        {"sourcePort", "50000"},
                        {"destinationIP", ""},
                        {"destinationPort", "443"},
                        {"host", "example.com"},
                        {"process", "curl"},
                        {"uid", 0},
                        {"remoteDestination", ""}}},
                      {"chains", {"HK 01 / #1 🇭🇰", "Proxy"}},
                      {"rule", "MATCH"},
                      {"rulePayload", ""}};
  writeFaults({{"memoryWithoutOslimit", true}, {"connections", {entry}}});
  startCore();
  const Json list = get("/connections").json()["connections"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], entry);
  // The answer is searched as raw text, with its status line and headers still in front, so it
  // can't be parsed as one JSON document.
  const std::string body =
      rawExchange(tcp(),
                  QByteArray("GET /memory HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer ") +
                      kSecret + "\r\n\r\n",
                  1000)
          .toStdString();
  // This has to hold for the next check to mean something: an empty or refused answer would lack
  // "oslimit" too.
  EXPECT_NE(body.find("\"inuse\""), std::string::npos) << body;
  EXPECT_EQ(body.find("oslimit"), std::string::npos) << body;
}

}  // namespace
}  // namespace vusk::testbed::test
