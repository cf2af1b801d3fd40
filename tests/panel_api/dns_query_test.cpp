// The tools against the stand-in core: the DNS page's query (no core gives the not-ready
// message, the core's records become answers, an error answer's message is shown), the reading
// of answer texts, and the home screen's network check, a forced delay test of the current group.

#include <gtest/gtest.h>

#include "core/controller_client.h"
#include "core/delay_tests.h"
#include "core_test_support.h"
#include "panel_api/screen_actions/dns_query.h"
#include "panel_api/screen_actions/home_actions.h"
#include "real_core_rig.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/temp_root.h"
#include "testbed/core/testbed_core.h"

namespace vusk::panel_api {
namespace {

class DnsQueryTest : public test::TempDirFixture {
 protected:
  void startCore() {
    const auto home = tempPath("core");
    Json config = test::standInConfig();
    config["external-controller"] = "127.0.0.1:0";
    config["secret"] = "dns-secret";
    test::writeJsonFile(home / "config.yaml", config);
    testbed::CoreOptions o;
    o.home = home;
    o.configFile = home / "config.yaml";
    o.ephemeralMixedPort = true;
    core = std::make_unique<testbed::TestbedCore>(o);
    ASSERT_TRUE(core->start()) << core->error();
    ControllerClientOptions co;
    co.port = core->controllerPort();
    co.secret = QStringLiteral("dns-secret");
    client = std::make_unique<ControllerClient>(systemClock(), std::move(co));
  }
  void TearDown() override {
    client.reset();
    if (core) core->stop();
    TempDirFixture::TearDown();
  }
  // The running core's client, none while no core runs.
  ControllerSource source() {
    return [this]() -> ControllerClient* { return client.get(); };
  }

  std::unique_ptr<testbed::TestbedCore> core;
  std::unique_ptr<ControllerClient> client;
};

TEST_F(DnsQueryTest, WithTheCoreStoppedThePageShowsTheNotReadyMessage) {
  DnsQueryPageModel page(source());
  test::awaitTask(page.runDnsQueryAction(QStringLiteral("   ")));
  EXPECT_FALSE(page.hasResult()) << "an empty name does nothing";

  test::awaitTask(page.runDnsQueryAction(QStringLiteral(" example.com ")));
  EXPECT_FALSE(page.loading());
  ASSERT_TRUE(page.hasResult());
  EXPECT_TRUE(page.answers().isEmpty());
  EXPECT_EQ(page.message(), QStringLiteral("内核未就绪或请求失败"));
}

TEST_F(DnsQueryTest, TheCoresRecordsBecomeTheAnswers) {
  startCore();
  DnsQueryPageModel page(source());
  test::awaitTask(page.runDnsQueryAction(QStringLiteral("localhost")));
  ASSERT_TRUE(page.result());
  const DnsResult& r = *page.result();
  EXPECT_FALSE(r.message) << r.message->toStdString();
  ASSERT_FALSE(r.answers.empty());
  for (const auto& a : r.answers) {
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.ttl, 60);
  }
  EXPECT_EQ(r.answers[0].data, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(page.answers().at(0).toMap().value(QStringLiteral("data")).toString(),
            QStringLiteral("127.0.0.1"));

  // The core refuses a type it does not serve with an error body: its message is shown.
  page.setQueryType(QStringLiteral("TXT"));
  test::awaitTask(page.runDnsQueryAction(QStringLiteral("localhost")));
  ASSERT_TRUE(page.result());
  EXPECT_TRUE(page.result()->answers.empty());
  EXPECT_EQ(page.message(), QStringLiteral("invalid query type"));

  // Stopped again: the not-ready message, without a request.
  client.reset();
  const DnsResult stopped =
      test::awaitTask(parseDnsAnswer(source(), QStringLiteral("localhost"), QStringLiteral("A")));
  EXPECT_EQ(stopped.message, QStringLiteral("内核未就绪或请求失败"));
}

TEST_F(DnsQueryTest, TheNetworkCheckForcesADelayTestOfTheCurrentGroup) {
  startCore();
  globalAppState().appState = AppState{};
  state::Container container;
  setAppStateField(container, &AppState::groups, test::awaitTask(fetchProxyGroups(source())));
  ASSERT_FALSE(container.read(holders::groupsProvider).empty());
  AutoLatencyService latency(systemClock(), source());
  latency.activate(container);
  const auto tested = [&] {
    std::size_t n = 0;
    for (const auto& [url, delays] : container.read(holders::delayDataSourceProvider))
      for (const auto& [node, delay] : delays)
        if (delay) ++n;
    return n;
  };

  // The network-check button's forced test of the current group, not awaited.
  const auto networkCheck = [&] { startTask(latency.runBatchDelayTest(std::nullopt, true)); };
  networkCheck();
  ASSERT_TRUE(test::waitFor([&] { return tested() >= 2; }, 10000));
  // An unforced test joins the batch in flight (or skips the nodes just tested): afterwards
  // the first batch has ended.
  test::awaitTask(latency.runBatchDelayTest(std::nullopt, false));

  // The nodes were just tested; forced, the check tests them again.
  setAppStateField(container, &AppState::delayMap, {});
  ASSERT_EQ(tested(), 0u);
  networkCheck();
  EXPECT_TRUE(test::waitFor([&] { return tested() >= 2; }, 10000));
  test::awaitTask(latency.runBatchDelayTest(std::nullopt, false));
  latency.deactivate(container);
}

TEST(DnsAnswerText, ReadsTheCoresAnswerShapes) {
  struct Case {
    const char* text;
    std::vector<DnsAnswer> answers;
    std::optional<QString> message;
  };
  const Case cases[] = {
      {R"({"message": "x"})", {}, QStringLiteral("x")},
      {R"({"message": "x", "Answer": [{"type": 1, "data": "1.2.3.4", "TTL": 5}]})",
       {},
       QStringLiteral("x")},
      {R"({"Status": 0, "Answer": [{"type": 1, "data": "1.2.3.4", "TTL": 5},
                                    {"type": 28, "TTL": 7}]})",
       {{1, QStringLiteral("1.2.3.4"), 5}, {28, QString(), 7}},
       std::nullopt},
      {R"({"Status": 3})", {}, std::nullopt},
      {R"({"message": 404})", {}, QStringLiteral("404")},
  };
  for (const auto& c : cases) {
    const DnsResult r = dnsResultFromText(QString::fromUtf8(c.text));
    EXPECT_EQ(r.answers, c.answers) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
  }
  // Unreadable texts give no answers and a message saying why.
  for (const char* bad : {"[1, 2]", "not json", R"({"Answer": [{"type": "A", "TTL": 1}]})",
                          R"({"Answer": {"type": 1}})"}) {
    const DnsResult r = dnsResultFromText(QString::fromUtf8(bad));
    EXPECT_TRUE(r.answers.empty()) << bad;
    ASSERT_TRUE(r.message) << bad;
    EXPECT_FALSE(r.message->isEmpty()) << bad;
  }
  EXPECT_EQ(dnsResultFromText(QString()).message, QStringLiteral("内核未就绪或请求失败"));
  EXPECT_EQ(dnsQueryTypes().front(), QStringLiteral("A"));
}

}  // namespace
}  // namespace vusk::panel_api
