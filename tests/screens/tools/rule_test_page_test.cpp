// The rule test page: the typed target's reading, the result area for every kind of answer,
// and the page model against the stand-in core (an answer, a core without the endpoint, no core).

#include <gtest/gtest.h>

#include "screens/tools/rules/rule_test_page.h"
#include "stand_in_fixture.h"
#include "support/await.h"
#include "support/test_language.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;

TEST(RuleTestInput, TheTypedTextBecomesAHostAndAPort) {
  struct Case {
    const char* text;
    const char* host;  // nullptr: not a usable target
    int port;
  };
  const std::string longHost = std::string(250, 'a') + ".com";  // 254 characters
  const Case cases[] = {
      {"https://Example.COM:8443/path?q=1", "example.com", 8443},
      {"http://user:pass@Example.com/x", "example.com", 80},
      {"http://a@b@host.example", "host.example", 80},
      {"ws://example.com", "example.com", 80},
      {"ftp://example.com", "example.com", 443},
      {"example.com", "example.com", 443},
      {"example.com.", "example.com", 443},
      {"  example.com#frag  ", "example.com", 443},
      {"192.168.1.1:53", "192.168.1.1", 53},
      {"300.1.1.1", nullptr, 0},
      {"1.2.3.4:0", nullptr, 0},
      {"1.2.3.4:70000", nullptr, 0},
      {"[2001:db8::1]:8080", "2001:db8::1", 8080},
      {"2001:db8::1", "2001:db8::1", 443},
      {"[2001:db8::1]", "2001:db8::1", 443},
      {"[2001:DB8::1]", "2001:db8::1", 443},
      {"[2001:db8::1]x", nullptr, 0},
      {"[2001:db8::1", nullptr, 0},
      {"[example.com]:80", nullptr, 0},
      {"fe80::1%eth0", "fe80::1%eth0", 443},
      {"fe80::1%", nullptr, 0},
      {"[fe80::1%]:80", nullptr, 0},
      {"example.com:abc", nullptr, 0},
      {"example.com:", nullptr, 0},
      {"example..com", nullptr, 0},
      {".example.com", nullptr, 0},
      {"exa mple.com", nullptr, 0},
      {"under_score.example", "under_score.example", 443},
      {"https://", nullptr, 0},
      {"", nullptr, 0},
      {"   ", nullptr, 0},
  };
  for (const Case& c : cases) {
    const std::optional<RuleTestTarget> t = parseRuleTestInput(QString::fromUtf8(c.text));
    if (!c.host) {
      EXPECT_FALSE(t.has_value()) << c.text << " -> " << (t ? t->host.toStdString() : "");
      continue;
    }
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(t->host, QString::fromUtf8(c.host)) << c.text;
    EXPECT_EQ(t->port, c.port) << c.text;
  }
  EXPECT_FALSE(parseRuleTestInput(QString::fromStdString(longHost)));
  EXPECT_TRUE(parseRuleTestInput(QString::fromStdString(longHost.substr(1))));
}

class RuleTestView : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }
};

TEST_F(RuleTestView, EachKindOfAnswerHasItsNoteOrRows) {
  EXPECT_TRUE(ruleMatchResultView(std::nullopt).centredText.startsWith("Enter a domain"));

  RuleMatchResult r;
  r.status = RuleMatchStatus::unsupported;
  EXPECT_TRUE(ruleMatchResultView(r).centredText.startsWith("The current core does not support"));
  r.status = RuleMatchStatus::notRunning;
  EXPECT_EQ(ruleMatchResultView(r).centredText,
            QStringLiteral("The core is not running; connect and try again"));
  r.status = RuleMatchStatus::failed;
  r.error = QStringLiteral("The core did not answer in time; try again later");
  RuleResultView failed = ruleMatchResultView(r);
  EXPECT_TRUE(failed.centredError);
  EXPECT_EQ(failed.centredText,
            QStringLiteral("Test failed: The core did not answer in time; try again later"));
  // An answer with an error and no path is a failure too.
  r.status = RuleMatchStatus::ok;
  EXPECT_TRUE(ruleMatchResultView(r).centredError);

  RuleMatchResult ok;
  ok.status = RuleMatchStatus::ok;
  ok.mode = QStringLiteral("rule");
  ok.rule = QStringLiteral("DomainSuffix");
  ok.payload = QStringLiteral("example.com");
  ok.target = QStringLiteral("Proxy");
  ok.proxy = QStringLiteral("HK 01");
  ok.chains = {QStringLiteral("Proxy"), QStringLiteral("HK 01")};
  ok.ip = QStringLiteral("93.184.216.34");
  ok.dns = true;
  ok.dnsError = QStringLiteral("no such host");
  ok.error = QStringLiteral("partial");
  const RuleResultView view = ruleMatchResultView(ok);
  EXPECT_TRUE(view.centredText.isEmpty());
  const std::vector<RuleResultRow> rows = {
      {"Matched rule", "DomainSuffix (example.com)", "plain"},
      {"Rule target", "Proxy", "plain"},
      {"Final outbound", "HK 01", "accent"},
      {"Path", "Proxy  →  HK 01", "plain"},
      {"Destination IP", "93.184.216.34 · Resolved with the core's DNS for IP rules", "small"},
      {"Destination IP", "IP rules needed an address, but resolution failed: no such host",
       "smallError"},
      {"", "Test failed: partial", "error"},
  };
  EXPECT_EQ(view.rows, rows);

  // The modes override the rule; an equal target, a one-step path and no address add nothing.
  RuleMatchResult plain;
  plain.status = RuleMatchStatus::ok;
  plain.target = plain.proxy = QStringLiteral("DIRECT");
  plain.chains = {QStringLiteral("DIRECT")};
  struct ModeCase {
    const char* mode;
    const char* rule;
    const char* payload;
    const char* shown;
  };
  for (const ModeCase c : {ModeCase{"global", "Match", "", "Global mode: rules are not used"},
                           ModeCase{"direct", "", "", "Direct mode: rules are not used"},
                           ModeCase{"rule", "Match", "", "Match"},
                           ModeCase{"rule", "", "", "No rule matched, direct"}}) {
    plain.mode = c.mode;
    plain.rule = c.rule;
    plain.payload = c.payload;
    const RuleResultView v = ruleMatchResultView(plain);
    ASSERT_EQ(v.rows.size(), 2u) << c.mode;
    EXPECT_EQ(v.rows[0].value, QString::fromUtf8(c.shown)) << c.mode << c.rule;
    EXPECT_EQ(v.rows[1].style, QStringLiteral("accent"));
  }
}

class RuleTestPageOnCore : public test::StandInFixture {
 protected:
  void SetUp() override {
    StandInFixture::SetUp();
    test::useTestLanguage("en");
  }
  void TearDown() override {
    test::resetTestLanguage();
    StandInFixture::TearDown();
  }
  void run(RuleTestPageModel& page, const QString& text) {
    test::awaitTask(page.runTestTask(text), 20s);
  }
};

TEST_F(RuleTestPageOnCore, TheCoresAnswerItsAbsenceAndABadTargetReachThePage) {
  Json cfg = test::standInConfig();
  cfg["rules"] = Json::array({"DOMAIN-SUFFIX,example.com,DIRECT", "MATCH,Proxy"});
  startCore(cfg);
  ControllerClient* client = client_.get();
  bool coreRuns = true;
  RuleTestPageModel page([&] { return coreRuns ? client : nullptr; });
  int changes = 0;
  int focusCleared = 0;
  QObject::connect(&page, &RuleTestPageModel::changed, [&] { ++changes; });
  QObject::connect(&page, &RuleTestPageModel::focusCleared, [&] { ++focusCleared; });

  run(page, QStringLiteral("https://www.Example.com/path"));
  EXPECT_FALSE(page.loading());
  EXPECT_FALSE(page.invalidInput());
  ASSERT_FALSE(page.view().rows.empty()) << page.centredText().toStdString();
  EXPECT_EQ(page.view().rows[0].value, QStringLiteral("DomainSuffix (example.com)"));
  EXPECT_GE(changes, 2) << "the running flag and the answer are both shown";
  EXPECT_EQ(focusCleared, 1);

  // A text that names no target never reaches the core and clears the answer.
  run(page, QStringLiteral("example..com"));
  EXPECT_TRUE(page.invalidInput());
  EXPECT_TRUE(page.view().rows.empty());
  EXPECT_TRUE(page.centredText().startsWith("Enter a domain"));
  // A blank text shows no error.
  run(page, QStringLiteral("  "));
  EXPECT_FALSE(page.invalidInput());

  setFaults({{"ruleMatchMissing", true}});
  run(page, QStringLiteral("example.com"));
  EXPECT_TRUE(page.centredText().startsWith("The current core does not support"));

  coreRuns = false;
  run(page, QStringLiteral("example.com"));
  EXPECT_EQ(page.centredText(), QStringLiteral("The core is not running; connect and try again"));
}

}  // namespace
}  // namespace vusk::screens::tools
