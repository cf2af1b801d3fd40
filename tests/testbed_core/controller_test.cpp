// The REST controller: authorisation, the endpoints the client reads, bad requests.
#include "core_fixture.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebSocket>

#include <sys/stat.h>

namespace vusk::testbed::test {
namespace {

class ControllerTest : public CoreFixture {};

TEST_F(ControllerTest, BearerSecretIsRequiredOverTcpAndPipe) {
  Json cfg = baseConfig();
  cfg["external-controller-pipe"] = "\\\\.\\pipe\\vuskcore-4242-0a1b2c3d";
  writeConfig(cfg);
  startCore();
  ASSERT_FALSE(core_->pipeSocket().empty());
  for (const Endpoint& to : {tcp(), pipe()}) {
    SCOPED_TRACE(to.socket.empty() ? "tcp" : "pipe");
    auto none = httpRequest(to, "GET", "/version");
    EXPECT_EQ(none.status, 401);
    EXPECT_EQ(none.json()["message"], "Unauthorized");
    auto wrong = httpRequest(to, "GET", "/version", {{"Authorization", "Bearer nope"}});
    EXPECT_EQ(wrong.status, 401);
    auto ok = get("/version", &to);
    EXPECT_EQ(ok.status, 200);
    EXPECT_TRUE(ok.json()["version"].is_string());
  }
}

TEST_F(ControllerTest, PipeSocketIsPrivateToTheUser) {
  Json cfg = baseConfig();
  cfg["external-controller-pipe"] = "\\\\.\\pipe\\vuskcore-1-00ff00ff";
  writeConfig(cfg);
  startCore();
  struct stat st {};
  ASSERT_EQ(::stat(core_->pipeSocket().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
}

TEST_F(ControllerTest, BadPipeDescriptorLeavesTheTcpControllerWorking) {
  Json cfg = baseConfig();
  cfg["external-controller-pipe"] = "\\\\.\\pipe\\vuskcore-2-11111111";
  cfg["external-controller-pipe-sddl"] = "not a descriptor";
  writeConfig(cfg);
  startCore();
  EXPECT_TRUE(core_->pipeSocket().empty());
  EXPECT_TRUE(core_->waitForLog("External controller pipe listen error", 1000));
  EXPECT_EQ(get("/version").status, 200);
}

TEST_F(ControllerTest, UnixControllerSocketInHome) {
  Json cfg = baseConfig();
  cfg["external-controller"] = "";
  cfg["external-controller-unix"] = "mihomo-ctl.sock";
  writeConfig(cfg);
  startCore();
  EXPECT_EQ(core_->controllerPort(), 0);
  ASSERT_EQ(core_->unixSocket(), std::filesystem::weakly_canonical(home() / "mihomo-ctl.sock"));
  const Endpoint viaUnix{0, core_->unixSocket()};
  EXPECT_EQ(get("/version", &viaUnix).status, 200);
  EXPECT_EQ(httpRequest(viaUnix, "GET", "/version").status, 401);

  core_->stop();
  cfg["external-controller-unix"] = "../outside.sock";
  writeConfig(cfg);
  startCore();
  EXPECT_TRUE(core_->unixSocket().empty());
  EXPECT_TRUE(core_->waitForLog("not subpath of home", 1000));
}

TEST_F(ControllerTest, EmptySecretNeedsNoHeader) {
  Json cfg = baseConfig();
  cfg["secret"] = "";
  writeConfig(cfg);
  startCore();
  EXPECT_EQ(httpRequest(tcp(), "GET", "/version").status, 200);
}

TEST_F(ControllerTest, ProxiesListGlobalWithGroupsInOrderAndBuiltins) {
  startCore();
  auto r = get("/proxies");
  ASSERT_EQ(r.status, 200);
  const Json p = r.json()["proxies"];
  ASSERT_TRUE(p.contains("GLOBAL"));
  EXPECT_EQ(p["GLOBAL"]["type"], "Selector");
  const Json all = p["GLOBAL"]["all"];
  const std::vector<std::string> expectStart = {"DIRECT",     "REJECT",     "Proxy", "Auto",
                                                "Smart Pick", "My Group/1", "node-a"};
  for (size_t i = 0; i < expectStart.size(); ++i) EXPECT_EQ(all[i], expectStart[i]);
  EXPECT_EQ(p["DIRECT"]["type"], "Direct");
  EXPECT_EQ(p["REJECT"]["type"], "Reject");
  EXPECT_EQ(p["Proxy"]["type"], "Selector");
  EXPECT_EQ(p["Proxy"]["now"], "Auto");
  EXPECT_EQ(p["Auto"]["type"], "URLTest");
  EXPECT_EQ(p["Auto"]["testUrl"], "https://example.com/generate_204");
  EXPECT_EQ(p["Smart Pick"]["type"], "Smart");
  EXPECT_EQ(p["My Group/1"]["hidden"], true);
  EXPECT_EQ(p["My Group/1"]["icon"], "https://example.com/i.png");
  EXPECT_EQ(p["node-a"]["type"], "Shadowsocks");
  EXPECT_TRUE(p["node-a"]["history"].is_array());
  EXPECT_EQ(p["node-a"]["alive"], true);
}

// Every entry of the map, key for key and in order, as the core answers it; names that need
// escapes (a quote, a backslash, non-ASCII text) come back as they were given.
TEST_F(ControllerTest, ProxiesMapEntriesKeepTheirKeysInOrder) {
  Json config = baseConfig();
  const std::string odd = "节点 \"q\" \\ 01";
  config["proxies"].push_back({{"name", odd},
                               {"type", "trojan"},
                               {"server", "192.0.2.9"},
                               {"port", 443},
                               {"password", "p"},
                               {"udp", true}});
  config["proxy-groups"].push_back(
      {{"name", "Odd"}, {"type", "fallback"}, {"proxies", Json::array({odd, "node-a"})}});
  writeConfig(config);
  startCore();
  ASSERT_EQ(get("/proxies/node-a/delay?url=x&timeout=1000").status, 200);
  const Json p = get("/proxies").json()["proxies"];
  for (const char* name : {"node-a", "Odd", "DIRECT"}) ASSERT_TRUE(p.contains(name)) << name;
  ASSERT_TRUE(p.contains(odd));
  const Json history = p["node-a"]["history"];
  ASSERT_EQ(history.size(), 1u);
  auto common = [](const std::string& name, bool alive, Json history) {
    return Json{{"name", name},
                {"alive", alive},
                {"history", std::move(history)},
                {"extra", Json::object()},
                {"tfo", false},
                {"mptcp", false},
                {"smux", false},
                {"interface", ""},
                {"dialer-proxy", ""},
                {"routing-mark", 0},
                {"id", name}};
  };
  auto node = [&](const std::string& name, const std::string& type, bool udp, Json history) {
    Json e = common(name, true, std::move(history));
    e["type"] = type;
    e["udp"] = udp;
    e["xudp"] = false;
    return e;
  };
  Json group = common("Odd", true, Json::array());
  const Json groupKeys = {
      {"type", "Fallback"}, {"now", odd},    {"all", Json::array({odd, "node-a"})},
      {"hidden", false},    {"testUrl", ""}, {"icon", ""},
      {"udp", true},        {"xudp", false}, {"fixed", ""}};
  for (auto it = groupKeys.begin(); it != groupKeys.end(); ++it) group[it.key()] = it.value();
  Json direct = common("DIRECT", true, Json::array());
  direct["type"] = "Direct";
  direct["udp"] = true;
  direct["xudp"] = false;
  EXPECT_EQ(p[odd], node(odd, "Trojan", true, Json::array()));
  EXPECT_EQ(p["node-a"], node("node-a", "Shadowsocks", false, history));
  EXPECT_EQ(p["Odd"], group);
  EXPECT_EQ(p["DIRECT"], direct);
  EXPECT_EQ(get("/proxies/Odd").json(), group);
  const auto keys = [](const Json& e) {
    std::vector<std::string> out;
    for (auto it = e.begin(); it != e.end(); ++it) out.push_back(it.key());
    return out;
  };
  EXPECT_EQ(keys(p["Odd"]), keys(group));
  EXPECT_EQ(keys(p[odd]), keys(node(odd, "Trojan", true, Json::array())));
}

TEST_F(ControllerTest, NamesArePercentDecodedAsOneSegment) {
  startCore();
  auto g = get("/proxies/My%20Group%2F1");
  ASSERT_EQ(g.status, 200);
  EXPECT_EQ(g.json()["name"], "My Group/1");
  EXPECT_EQ(get("/proxies/My%20Group/1").status, 404);
  EXPECT_EQ(get("/proxies/nobody").status, 404);
  EXPECT_EQ(get("/proxies/bad%zzescape").status, 400);
}

TEST_F(ControllerTest, SelectionChangesNowAndRefusesStrangers) {
  startCore();
  EXPECT_EQ(call("PUT", "/proxies/Proxy", {{"name", "node-b"}}).status, 204);
  EXPECT_EQ(get("/proxies/Proxy").json()["now"], "node-b");
  EXPECT_EQ(get("/proxies/GLOBAL").json()["now"], "DIRECT");
  EXPECT_EQ(call("PUT", "/proxies/GLOBAL", {{"name", "Proxy"}}).status, 204);
  EXPECT_EQ(get("/proxies/GLOBAL").json()["now"], "Proxy");

  const struct {
    const char* target;
    Json body;
    int status;
  } bad[] = {
      {"/proxies/Proxy", {{"name", "node-c"}}, 400},  // not a member
      {"/proxies/Proxy", {{"nam", "node-a"}}, 400},
      {"/proxies/Proxy", Json::array({1}), 400},
      {"/proxies/Smart%20Pick", {{"name", "node-a"}}, 400},
      {"/proxies/Ghost", {{"name", "node-a"}}, 404},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.target);
    auto r = call("PUT", b.target, b.body);
    EXPECT_EQ(r.status, b.status);
    EXPECT_TRUE(r.json()["message"].is_string());
  }
  EXPECT_EQ(get("/proxies/Proxy").json()["now"], "node-b");
}

TEST_F(ControllerTest, DelayTestsAnswerAndFillHistory) {
  writeFaults({{"delays", {{"node-a", 120}, {"node-b", 30}, {"node-c", 9000}}}});
  startCore();
  auto a = get("/proxies/node-a/delay?url=https%3A%2F%2Fexample.com&timeout=5000");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.json()["delay"], 120);
  // Slower than the timeout: the core reports a time-out.
  auto c = get("/proxies/node-c/delay?url=https%3A%2F%2Fexample.com&timeout=5000");
  EXPECT_EQ(c.status, 504);
  // The automatic group answers with its fastest member.
  EXPECT_EQ(get("/proxies/Auto").json()["now"], "node-b");
  EXPECT_EQ(get("/proxies/Auto/delay?url=x&timeout=1000").json()["delay"], 30);
  const Json hist = get("/proxies/node-a").json()["history"];
  ASSERT_EQ(hist.size(), 1u);
  EXPECT_EQ(hist[0]["delay"], 120);
  EXPECT_TRUE(hist[0]["time"].is_string());
  EXPECT_EQ(get("/proxies/node-c").json()["alive"], false);
  EXPECT_EQ(get("/proxies/node-a/delay?url=x").status, 400);
  EXPECT_EQ(get("/proxies/node-a/delay?url=x&timeout=abc").status, 400);
}

TEST_F(ControllerTest, SmartGroupWeightsAndOthersRefused) {
  startCore();
  auto w = get("/group/Smart%20Pick/weights");
  ASSERT_EQ(w.status, 200);
  ASSERT_EQ(w.json()["weights"].size(), 2u);
  EXPECT_EQ(w.json()["weights"][0]["Name"], "node-a");
  EXPECT_TRUE(w.json()["weights"][0]["Weight"].is_number());
  EXPECT_EQ(get("/group/Proxy/weights").status, 400);
  EXPECT_EQ(get("/group/None/weights").status, 404);
}

TEST_F(ControllerTest, PatchConfigsChangesModeAndRebindsMixedPort) {
  startCore();
  EXPECT_EQ(get("/configs").json()["mode"], "rule");
  EXPECT_EQ(call("PATCH", "/configs", {{"mode", "Global"}}).status, 204);
  EXPECT_EQ(call("PATCH", "/configs", {{"ipv6", true}}).status, 204);
  EXPECT_EQ(call("PATCH", "/configs", {{"tun", {{"enable", true}, {"stack", "gvisor"}}}}).status,
            204);
  const int newPort = freePort();
  EXPECT_EQ(call("PATCH", "/configs", {{"mixed-port", newPort}}).status, 204);
  auto cfg = get("/configs").json();
  EXPECT_EQ(cfg["mode"], "global");
  EXPECT_EQ(cfg["ipv6"], true);
  EXPECT_EQ(cfg["tun"]["enable"], true);
  EXPECT_EQ(cfg["tun"]["stack"], "gvisor");
  EXPECT_EQ(cfg["mixed-port"], newPort);
  EXPECT_EQ(core_->mixedPort(), newPort);
  EXPECT_EQ(call("PATCH", "/configs", {{"allow-lan", true}, {"log-level", "debug"}}).status, 204);
  EXPECT_EQ(get("/configs").json()["allow-lan"], true);
  EXPECT_EQ(get("/configs").json()["log-level"], "debug");
  EXPECT_EQ(core_->mixedPort(), newPort);
  EXPECT_EQ(call("PATCH", "/configs", {{"mixed-port", 0}}).status, 204);
  EXPECT_EQ(get("/configs").json()["mixed-port"], 0);

  // A bad patch is refused whole: nothing of it is applied.
  const Json bad[] = {{{"mode", "sideways"}, {"ipv6", false}},
                      {{"mixed-port", "7890"}},
                      {{"ipv6", "yes"}},
                      {{"tun", {{"enable", "on"}}}},
                      Json::array()};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.dump());
    auto r = call("PATCH", "/configs", b);
    EXPECT_EQ(r.status, 400);
    EXPECT_TRUE(r.json()["message"].is_string());
  }
  auto after = get("/configs").json();
  EXPECT_EQ(after["mode"], "global");
  EXPECT_EQ(after["ipv6"], true);
}

TEST_F(ControllerTest, PutConfigsReloadsAndKeepsOldConfigurationOnError) {
  startCore();
  Json next = baseConfig();
  next["proxy-groups"].push_back(
      {{"name", "Fresh"}, {"type", "fallback"}, {"proxies", {"node-c"}}});
  auto ok = call("PUT", "/configs?force=true", {{"payload", next.dump()}});
  EXPECT_EQ(ok.status, 204);
  EXPECT_EQ(get("/proxies/Fresh").json()["type"], "Fallback");

  auto bad = call("PUT", "/configs?force=true", {{"payload", "{\"proxies\": 3}"}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(bad.json()["message"].get<std::string>().find("proxies"), std::string::npos);
  EXPECT_EQ(get("/proxies/Fresh").status, 200);
  EXPECT_EQ(call("PUT", "/configs", {{"path", "/etc/hostname"}}).status, 400);
  EXPECT_EQ(call("PUT", "/configs", Json::object()).status, 400);
}

TEST_F(ControllerTest, ProvidersHealthCheckRecordsDelays) {
  Json cfg = baseConfig();
  cfg["proxy-providers"] = {
      {"inline one", {{"type", "inline"}, {"payload", {{{"name", "i-1"}, {"type", "ss"}}}}}}};
  writeConfig(cfg);
  startCore();
  auto list = get("/providers/proxies").json();
  ASSERT_TRUE(list["providers"].contains("inline one"));
  EXPECT_EQ(get("/providers/proxies/inline%20one/healthcheck").status, 204);
  EXPECT_EQ(get("/proxies/i-1").json()["history"].size(), 1u);
  EXPECT_EQ(get("/providers/proxies/none/healthcheck").status, 404);
}

TEST_F(ControllerTest, RulesAndRuleMatch) {
  startCore();
  auto rules = get("/rules").json()["rules"];
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(rules[0]["type"], "DomainSuffix");
  EXPECT_EQ(rules[0]["payload"], "google.com");
  EXPECT_EQ(rules[0]["proxy"], "Proxy");
  EXPECT_EQ(rules[3]["type"], "Match");

  ASSERT_EQ(call("PUT", "/proxies/Proxy", {{"name", "node-a"}}).status, 204);
  const struct {
    const char* query;
    const char* rule;
    const char* target;
    const char* proxy;
  } cases[] = {
      {"host=www.google.com&port=443", "DomainSuffix", "Proxy", "node-a"},
      {"host=myadsite.net&port=80", "DomainKeyword", "REJECT", "REJECT"},
      {"host=10.1.2.3&port=22", "IPCIDR", "DIRECT", "DIRECT"},
      {"host=example.org&port=443", "Match", "Proxy", "node-a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto r = get(std::string("/vusk/rule-match?") + c.query);
    ASSERT_EQ(r.status, 200);
    const Json j = r.json();
    EXPECT_EQ(j["rule"], c.rule);
    EXPECT_EQ(j["target"], c.target);
    EXPECT_EQ(j["proxy"], c.proxy);
    EXPECT_TRUE(j["chains"].is_array());
    EXPECT_EQ(j["chains"].back(), c.target);
    EXPECT_EQ(j["mode"], "rule");
  }
  EXPECT_EQ(get("/vusk/rule-match?host=a.google.com&port=1").json()["chains"],
            Json::array({"node-a", "Proxy"}));
  EXPECT_EQ(get("/vusk/rule-match?port=443").status, 400);
  EXPECT_EQ(get("/vusk/rule-match?host=x&port=99999").status, 400);
}

TEST_F(ControllerTest, SmallEndpointsAnswer) {
  startCore();
  auto diag = get("/vusk/diag");
  EXPECT_EQ(diag.status, 200);
  EXPECT_NE(diag.headers["content-type"].find("text/plain"), std::string::npos);
  EXPECT_NE(diag.body.indexOf("mode: rule"), -1);
  EXPECT_EQ(call("POST", "/cache/dns/flush", nullptr).status, 204);
  EXPECT_EQ(call("POST", "/cache/fakeip/flush", nullptr).status, 204);
  EXPECT_EQ(call("POST", "/configs/geo", nullptr).status, 204);
  EXPECT_EQ(call("DELETE", "/connections", nullptr).status, 204);
  EXPECT_EQ(call("DELETE", "/connections/unknown-id", nullptr).status, 204);
  auto dns = get("/dns/query?name=localhost&type=A");
  EXPECT_EQ(dns.status, 200);
  EXPECT_TRUE(dns.json()["Question"].is_array());
  EXPECT_EQ(get("/dns/query?type=A").status, 400);
  EXPECT_EQ(get("/memory-not").status, 404);
  EXPECT_EQ(call("DELETE", "/version", nullptr).status, 405);
}

TEST_F(ControllerTest, MalformedRequestsGet400WithMessageAndTheCoreKeepsAnswering) {
  startCore();
  const QByteArray cases[] = {
      "GARBAGE\r\n\r\n",
      "GET /version HTTP/9.9\r\n\r\n",
      "GET version HTTP/1.1\r\n\r\n",
      "GET /version HTTP/1.1\r\nNoColonHere\r\n\r\n",
      "GET /version HTTP/1.1\r\nContent-Length: -4\r\n\r\n",
      "GET /version HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
      "POST /configs HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
      QByteArray("GET /ver\0sion HTTP/1.1\r\n\r\n", 26),
      "GET /version HTTP/1.1\r\n" + QByteArray(70000, 'a') + "\r\n\r\n",
      "PATCH /configs HTTP/1.1\r\nAuthorization: Bearer Abcdefghijklmnopqrstuvwx\r\n"
      "Content-Length: 5\r\n\r\n{{{{{",
      "PATCH /configs HTTP/1.1\r\nAuthorization: Bearer Abcdefghijklmnopqrstuvwx\r\n"
      "Content-Length: 4\r\n\r\n\"\xff\xfe\"",
  };
  for (const auto& bytes : cases) {
    SCOPED_TRACE(bytes.left(60).toStdString());
    const QByteArray answer = rawExchange(tcp(), bytes);
    const qsizetype sp = answer.indexOf(' ');
    const int status = answer.mid(sp + 1, 3).toInt();
    EXPECT_GE(status, 400) << answer.toStdString();
    EXPECT_LT(status, 600);
    EXPECT_NE(answer.indexOf("\"message\""), -1) << answer.toStdString();
  }
  // Absurdly nested bodies are refused, not recursed into.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  Json nested = 1;
  for (int i = 0; i < 40; ++i) nested = Json{{"tun", nested}};
  auto nestedPatch = call("PATCH", "/configs", nested);
  EXPECT_EQ(nestedPatch.status, 400) << nestedPatch.body.toStdString();
  auto nestedPut = call("PUT", "/configs", {{"payload", "a: " + deep}});
  EXPECT_EQ(nestedPut.status, 400);
  EXPECT_NE(nestedPut.body.indexOf("too deeply"), -1) << nestedPut.body.left(200).toStdString();
  // A request cut off half-way and a dropped connection change nothing.
  rawExchange(tcp(), "GET /version HTTP/1.1\r\nHost: x", 200);
  EXPECT_EQ(get("/version").status, 200);
}

TEST_F(ControllerTest, BusyControllerPortIsReportedInTheCoreStyle) {
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
  Json cfg = baseConfig();
  cfg["external-controller"] = "127.0.0.1:" + std::to_string(squatter.serverPort());
  writeConfig(cfg);
  startCore();
  EXPECT_EQ(core_->controllerPort(), 0);
  EXPECT_TRUE(core_->waitForLog("External controller listen error: listen tcp 127.0.0.1:" +
                                    std::to_string(squatter.serverPort()) +
                                    ": bind: address already in use",
                                1000));
}

TEST_F(ControllerTest, KeepAliveAndChunkedRequestBodies) {
  startCore();
  const QByteArray two =
      "GET /version HTTP/1.1\r\nAuthorization: Bearer Abcdefghijklmnopqrstuvwx\r\n\r\n"
      "PATCH /configs HTTP/1.1\r\nAuthorization: Bearer Abcdefghijklmnopqrstuvwx\r\n"
      "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
      "5\r\n{\"mod\r\n11;ext=1\r\ne\": \"direct\"}    \r\n0\r\n\r\n";
  const QByteArray answer = rawExchange(tcp(), two);
  EXPECT_NE(answer.indexOf("HTTP/1.1 200"), -1) << answer.toStdString();
  EXPECT_NE(answer.indexOf("HTTP/1.1 204"), -1) << answer.toStdString();
  EXPECT_EQ(get("/configs").json()["mode"], "direct");
}

}  // namespace
}  // namespace vusk::testbed::test
