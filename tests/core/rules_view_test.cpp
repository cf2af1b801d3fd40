// The rules view and the rule-match test: answer parsing table, the final MATCH target, and
// the request against the stand-in core and against a controller that never answers.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "core/controller_client.h"
#include "core/rules_view.h"
#include "stand_in_fixture.h"
#include "support/await.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

TEST(RuleMatchParse, AnswerTable) {
  struct Case {
    const char* name;
    std::optional<int> status;
    QByteArray data;
    RuleMatchStatus want;
    std::optional<QString> error;
  };
  // A 404 or a 200 of the wrong shape means the core lacks the endpoint, so it is unsupported with
  // no error text. Failed is kept for no status at all, where the data itself is the error text,
  // and for other statuses, where the JSON message wins and "HTTP 400" style text is the fallback.
  // An empty proxy string still counts as ok; only a missing one does not.
  const std::vector<Case> cases = {
      {"404 is unsupported", 404, R"({"message":"no such endpoint"})", RuleMatchStatus::unsupported,
       std::nullopt},
      {"no status", std::nullopt, "Could not reach the core", RuleMatchStatus::failed,
       QString("Could not reach the core")},
      {"no status, no data", std::nullopt, "", RuleMatchStatus::failed, QString("")},
      {"200 not a map", 200, "[1,2]", RuleMatchStatus::unsupported, std::nullopt},
      {"200 text", 200, "hello", RuleMatchStatus::unsupported, std::nullopt},
      {"200 chains not a list", 200, R"({"chains":"x","proxy":"A"})", RuleMatchStatus::unsupported,
       std::nullopt},
      {"200 no proxy", 200, R"({"chains":[]})", RuleMatchStatus::unsupported, std::nullopt},
      {"500 with message", 500, R"({"message":"boom"})", RuleMatchStatus::failed, QString("boom")},
      {"400 without message", 400, "oops", RuleMatchStatus::failed, QString("HTTP 400")},
      {"200 ok", 200, R"({"chains":[],"proxy":""})", RuleMatchStatus::ok, std::nullopt},
  };
  for (const auto& c : cases) {
    const RuleMatchResult r = parseRuleMatchAnswer(c.status, c.data);
    EXPECT_EQ(r.status, c.want) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
  }
}

TEST(RuleMatchParse, FullOkAnswer) {
  // The empty strings for ip, dnsError and error must come back as absent values, not as empty
  // text.
  const QByteArray data = R"({"mode":"rule","rule":"DOMAIN-SUFFIX","payload":"example.com",
    "target":"Proxy","proxy":"Node A","chains":["Node A","Proxy"],"ip":"","dns":true,
    "dnsError":"","error":"","host":"x","port":443})";
  const RuleMatchResult r = parseRuleMatchAnswer(200, data);
  EXPECT_EQ(r.status, RuleMatchStatus::ok);
  EXPECT_EQ(r.mode, "rule");
  EXPECT_EQ(r.rule, "DOMAIN-SUFFIX");
  EXPECT_EQ(r.payload, "example.com");
  EXPECT_EQ(r.target, "Proxy");
  EXPECT_EQ(r.proxy, "Node A");
  EXPECT_EQ(r.chains, (QStringList{"Node A", "Proxy"}));
  EXPECT_FALSE(r.ip.has_value());
  EXPECT_TRUE(r.dns);
  EXPECT_FALSE(r.dnsError.has_value());
  EXPECT_FALSE(r.error.has_value());
  // Only a JSON boolean sets dns: the string "true" reads as false, and the answer is still
  // accepted without the other keys.
  EXPECT_FALSE(parseRuleMatchAnswer(200, R"({"chains":[],"proxy":"A","dns":"true"})").dns);
}

TEST(RulesView, FinalTargetAndSmallHelpers) {
  // The type is compared without regard to case, and an entry with an empty proxy is skipped. So
  // the first "Match" is passed over, "match" gives Final, and the later MATCH is not reached.
  const auto rules =
      readCoreRules(R"({"rules":[{"type":"DOMAIN","proxy":"A"},{"type":"Match","proxy":""},)"
                    R"({"type":"match","proxy":"Final"},{"type":"MATCH","proxy":"Later"}]})");
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(finalRuleTarget(rules), QString("Final"));
  EXPECT_TRUE(readCoreRules("").empty());
  EXPECT_TRUE(readCoreRules("{broken").empty());
  EXPECT_TRUE(readCoreRules(R"({"other":1})").empty());
  EXPECT_EQ(finalRuleTarget({}), std::nullopt);

  // A zone needs at least one character after the percent sign, so "fe80::1%" is refused. A colon
  // alone is not enough either: host:port texts and the non-hex "zz::zz" must not pass as IPv6.
  for (auto [text, want] : std::vector<std::pair<const char*, bool>>{{"fe80::1%eth0", true},
                                                                     {"fe80::1%", false},
                                                                     {"2001:db8::1", true},
                                                                     {"::1", true},
                                                                     {"example.com", false},
                                                                     {"example.com:443", false},
                                                                     {"1.2.3.4:80", false},
                                                                     {"zz::zz", false}})
    EXPECT_EQ(isIpv6LiteralWithZone(text), want) << text;
  EXPECT_EQ(
      proxyEnvironmentText(7890),
      "$env:http_proxy=\"http://127.0.0.1:7890\"; $env:https_proxy=\"http://127.0.0.1:7890\"; "
      "$env:all_proxy=\"http://127.0.0.1:7890\"");
  EXPECT_EQ(proxyEnvironmentText(7890, ShellSyntax::Posix),
            "export http_proxy=\"http://127.0.0.1:7890\" https_proxy=\"http://127.0.0.1:7890\" "
            "all_proxy=\"http://127.0.0.1:7890\"");
}

class RuleMatchStandIn : public test::StandInFixture {};

TEST_F(RuleMatchStandIn, AnswersOkUnsupportedAndNotRunning) {
  startCore(test::standInConfig());
  const RuleMatchResult ok =
      test::awaitTask(runRuleMatch(client_.get(), {QStringLiteral("example.com"), 443, {}}));
  EXPECT_EQ(ok.status, RuleMatchStatus::ok) << (ok.error ? ok.error->toStdString() : "");
  EXPECT_FALSE(ok.proxy.isEmpty() && ok.chains.isEmpty());

  // The same request is repeated on the running core, so only the fault can turn ok into
  // unsupported.
  setFaults({{"ruleMatchMissing", true}});
  const RuleMatchResult missing =
      test::awaitTask(runRuleMatch(client_.get(), {QStringLiteral("example.com"), 443, {}}));
  EXPECT_EQ(missing.status, RuleMatchStatus::unsupported);

  // A null client stands for a core that is not running; the answer is told apart from failed and
  // carries no chains.
  const RuleMatchResult none = test::awaitTask(runRuleMatch(nullptr, {"example.com", 443, {}}));
  EXPECT_EQ(none.status, RuleMatchStatus::notRunning);
  EXPECT_TRUE(none.chains.isEmpty());
  EXPECT_FALSE(none.dns);
}

TEST(RuleMatchTimeout, AnAnswerAfterThirteenSecondsGivesTheTimeoutText) {
  // Accepts connections and never writes a byte, so the request can end only by its own timeout.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  std::vector<QTcpSocket*> held;
  // Pending connections are taken off the queue and kept open. The server stays the parent of
  // these sockets, so the list does not own them.
  QObject::connect(&silent, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = silent.nextPendingConnection()) held.push_back(s);
  });
  VirtualClock clock;
  ControllerClientOptions o;
  o.port = silent.serverPort();
  o.secret = QStringLiteral("s");
  ControllerClient client(clock, o);
  const RuleMatchResult r =
      test::awaitTask(runRuleMatch(&client, {"example.com", 443, {}}), clock, 20s, 100ms);
  EXPECT_EQ(r.status, RuleMatchStatus::failed);
  EXPECT_EQ(r.error, QString("The core did not answer in time; try again later"));
  // The limit is measured on the virtual clock: the request must give up after more than 11.9 s
  // and before 13 s, without the test waiting that long in real time.
  EXPECT_GT(clock.monotonic(), 11900ms);
  EXPECT_LT(clock.monotonic(), 13000ms);

  // A refused connection is "no response".
  silent.close();
  // With the listener closed, the port it had is no longer served, so the same request now fails
  // at connecting and gets the "could not reach" text instead of the timeout text.
  ControllerClientOptions refused;
  refused.port = o.port;
  ControllerClient gone(clock, refused);
  const RuleMatchResult g =
      test::awaitTask(runRuleMatch(&gone, {"example.com", 443, {}}), clock, 20s, 100ms);
  EXPECT_EQ(g.status, RuleMatchStatus::failed);
  EXPECT_EQ(g.error, QString("Could not reach the core; try again later"));
}

}  // namespace
}  // namespace vusk
