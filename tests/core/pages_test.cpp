// The controller side of the connections, tools and rule test pages and the tray's final-rule
// read: against the stand-in core where a core answers, with gated fakes for the orderings.

#include <gtest/gtest.h>

#include "core/connection_pages.h"
#include "core/controller_client.h"
#include "core/core_streams.h"
#include "core/rule_pages.h"
#include "foundation/state/state_container.h"
#include "net/async_slot.h"
#include "stand_in_fixture.h"
#include "state/app_holders.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// Checks how page and tray reads merge their answers into state that the caller owns through a
// shared_ptr. The PagesStandIn tests ask a core through source(), client_ or CoreStreams, or run
// with no core at all, while the plain tests replace the hooks with small coroutines. Where order
// matters, a hook waits on an AsyncSlot, so the test can start a second call, bump a counter or
// drop the page before the answer arrives. oneConnection supplies the JSON text that such a fetch
// hook returns for a single connection.
QString oneConnection(const std::string& id, const std::string& start) {
  const Json c = test::connectionEntry(id, start, 1, 2, Json::array({"DIRECT"}));
  return QString::fromStdString(Json{{"connections", Json::array({c})}}.dump());
}

class PagesStandIn : public test::StandInFixture {};

TEST_F(PagesStandIn, NoCoreGivesAnEmptyListAndZeroMemory) {
  running_ = false;  // no core: no request at all
  EXPECT_EQ(test::awaitTask(fetchConnectionsText(source())), "{\"connections\":[]}");
  EXPECT_EQ(test::awaitTask(fetchRulesText(source())), "{\"rules\":[]}");
  // Without streams the report is still complete JSON with zeros, so a caller needs no separate
  // case for it.
  EXPECT_EQ(memoryReportJson(nullptr), "{\"inuse\":0,\"oslimit\":0}");

  auto page = std::make_shared<ConnectionsPageState>();
  ConnectionsPageHooks ch;
  ch.fetchConnections = [this] { return fetchConnectionsText(source()); };
  test::awaitTask(refreshConnectionsPage(page, ch));
  EXPECT_TRUE(page->shown.empty());
  EXPECT_FALSE(page->loading);

  auto tools = std::make_shared<ToolsPageState>();
  // Non-zero at the start, so the zeros checked below prove that the refresh wrote them and did
  // not merely leave the defaults.
  tools->memoryInUse = 99;
  tools->connections = 5;
  ToolsPageHooks th;
  th.memoryReport = []() -> QCoro::Task<QString> { co_return memoryReportJson(nullptr); };
  th.fetchConnections = [this] { return fetchConnectionsText(source()); };
  // Two different numbers, because the pair's order carries the meaning: first is upload, second
  // is download.
  th.todayTraffic = [] { return std::pair<std::int64_t, std::int64_t>{3, 4}; };
  test::awaitTask(refreshMemoryAndConnections(tools, th));
  EXPECT_EQ(tools->memoryInUse, 0);
  EXPECT_EQ(tools->connections, 0u);
  EXPECT_EQ(tools->todayUpload, 3);
  EXPECT_EQ(tools->todayDownload, 4);
}

TEST_F(PagesStandIn, MemoryStreamOpensOnDemandAndIsForgottenAfterTenQuietSeconds) {
  startCore(test::standInConfig());
  VirtualClock clock;
  CoreStreamHooks h;
  h.client = [this] { return client_.get(); };
  CoreStreams streams(clock, h);
  streams.restartStreams();
  // More than a read: asking for the report is the demand that opens the memory stream, so the
  // wait below depends on this call.
  EXPECT_EQ(memoryReportJson(&streams), "{\"inuse\":0,\"oslimit\":0}") << "0 until a report";
  // The report arrives from the core in real time, not on the virtual clock, so the test has to
  // spin for it.
  ASSERT_TRUE(test::spinUntil([&] { return streams.lastMemory().has_value(); }));
  const auto reported = QJsonDocument::fromJson(memoryReportJson(&streams).toUtf8()).object();
  EXPECT_GT(reported.value("inuse").toDouble(), 0);
  ASSERT_NE(streams.memoryStream(), nullptr);

  // The report read above was the last memory request, and 10001 ms is just past the ten-second
  // limit. The wait after it is needed because the stream is let go asynchronously.
  clock.advance(10001ms);  // no memory request for more than 10 s
  ASSERT_TRUE(test::spinUntil([&] { return streams.memoryStream() == nullptr; }));
  EXPECT_EQ(memoryReportJson(&streams), "{\"inuse\":0,\"oslimit\":0}");
  // Ends what is still open before the streams, their hooks and the clock go out of scope.
  streams.cancelAll();
}

// A core whose memory reports leave out "oslimit": the figure reads the limit as 0; the page
// refresh through the hooks moves the connection that ended into the request list.
TEST_F(PagesStandIn, MemoryWithoutLimitAndEndedConnectionsFromTheCore) {
  // The slash, the hash and the flag emoji in the node name check that it comes through the core's
  // JSON unchanged.
  const Json entry = test::connectionEntry("c-1", "2026-12-31T10:00:00.123456789+08:00", 5, 6,
                                           Json::array({"HK 01 / #1 🇭🇰", "Proxy"}));
  startCore(test::standInConfig(), {{"memoryWithoutOslimit", true}, {"connections", {entry}}});
  VirtualClock clock;
  CoreStreamHooks h;
  h.client = [this] { return client_.get(); };
  CoreStreams streams(clock, h);
  streams.restartStreams();
  // The result is dropped on purpose; the call is made to open the memory stream.
  memoryReportJson(&streams);
  ASSERT_TRUE(test::spinUntil([&] { return streams.lastMemory().has_value(); }));
  const auto reported = QJsonDocument::fromJson(memoryReportJson(&streams).toUtf8()).object();
  EXPECT_GT(reported.value("inuse").toDouble(), 0);
  EXPECT_EQ(reported.value("oslimit").toDouble(-1), 0);
  streams.cancelAll();

  state::Container container;
  auto page = std::make_shared<ConnectionsPageState>();
  ConnectionsPageHooks ch;
  ch.fetchConnections = [this] { return fetchConnectionsText(source()); };
  // The refresh itself only names the connections that ended; moving them into the request list is
  // left to this hook.
  ch.recordEnded = [&](const std::vector<Connection>& ended) {
    addEndedConnectionsToRequests(container, ended);
  };
  test::awaitTask(refreshConnectionsPage(page, ch));
  ASSERT_EQ(page->shown.size(), 1u);
  EXPECT_EQ(page->shown[0].chains.front(), "HK 01 / #1 🇭🇰");
  // Without the faults the core no longer lists c-1. The second refresh compares that with what
  // the page showed and reports c-1 as ended.
  setFaults(Json::object());
  test::awaitTask(refreshConnectionsPage(page, ch));
  EXPECT_TRUE(page->shown.empty());
  const auto& requests = container.read(holders::requestsProvider);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.items[0].id, "c-1");
}

TEST_F(PagesStandIn, RulesAndFinalTargetFromTheCore) {
  // The final target comes from the MATCH rule: DIRECT, and not the n0 of the rule before it.
  Json cfg = test::configWithNodes(1);
  cfg["rules"] = Json::array({"DOMAIN,example.com,n0", "MATCH,DIRECT"});
  startCore(cfg);
  const auto rules = test::awaitTask(readRunningCoreRules(source()));
  ASSERT_EQ(rules.size(), 2u);
  auto tray = std::make_shared<TrayFinalRule>();
  tray->loading = true;
  int tooltips = 0;
  FinalRuleHooks fh;
  fh.readRules = [this] { return readRunningCoreRules(source()); };
  fh.trayStateExists = [] { return true; };
  fh.updateTrayStatusLabel = [&] { ++tooltips; };
  // The second argument is the counter's value at the start of the read. The answer is applied
  // only if tray->requestCounter still has that value when it arrives.
  test::awaitTask(readFinalRuleTarget(tray, tray->requestCounter, "key-1", fh));
  EXPECT_EQ(tray->target, QString("DIRECT"));
  EXPECT_EQ(tray->mode, Mode::rule);
  EXPECT_EQ(tray->groupKey, "key-1");
  EXPECT_FALSE(tray->loading);
  EXPECT_EQ(tooltips, 1);

  // The connection ended during the read: only the loading flag is cleared.
  AsyncSlot<bool> gate;
  // Once the gate opens, this still reads valid rules from the core, so a dropped answer can only
  // come from the changed counter and not from a failed read.
  fh.readRules = [&, this]() -> QCoro::Task<std::vector<CoreRule>> {
    co_await gate;
    ControllerSource client = source();
    QCoro::Task<std::vector<CoreRule>> reading = readRunningCoreRules(client);
    std::vector<CoreRule> rules = co_await std::move(reading);
    co_return rules;
  };
  tray->loading = true;
  auto reading = readFinalRuleTarget(tray, tray->requestCounter, "key-2", fh);
  // Makes the pending read outdated, since it was started with the value before this increment.
  // Its answer is dropped, so the group key stays "key-1" and the tooltip count stays 1.
  tray->requestCounter++;
  // Clears the DIRECT left by the first read; otherwise a late write of the same target could not
  // be noticed.
  tray->target.reset();
  gate.set(true);
  test::awaitTask(std::move(reading));
  EXPECT_FALSE(tray->target.has_value());
  EXPECT_EQ(tray->groupKey, "key-1");
  EXPECT_FALSE(tray->loading);
  EXPECT_EQ(tooltips, 1);
}

TEST_F(PagesStandIn, RuleTestAgainstTheCore) {
  startCore(test::standInConfig());
  auto page = std::make_shared<RuleTestPageState>();
  int focusCleared = 0;
  RuleTestHooks h;
  // Accepts exactly two parts around a colon: "example.com:443" gives host example.com and port
  // 443, while "no port here" is a single part and gives nothing.
  h.parseInput = [](const QString& t) -> std::optional<RuleTestTarget> {
    const QStringList parts = t.trimmed().split(':');
    if (parts.size() != 2) return std::nullopt;
    return RuleTestTarget{parts[0], parts[1].toInt(), QStringLiteral("tcp")};
  };
  h.clearFocus = [&] { ++focusCleared; };
  h.runRuleMatch = [this](RuleTestTarget t) { return runRuleMatch(client_.get(), t); };
  test::awaitTask(runRuleMatchTest(page, "example.com:443", h));
  ASSERT_TRUE(page->result.has_value());
  EXPECT_EQ(page->result->status, RuleMatchStatus::ok);
  EXPECT_FALSE(page->loading);
  EXPECT_FALSE(page->invalidInput);

  struct Case {
    const char* text;
    bool invalid;
  };
  // This parser would refuse blank text as well, yet blank text must not be flagged as invalid, so
  // the page has to treat it apart from a parse failure. All three inputs must leave no result,
  // and the first one also has to remove that of the run above.
  for (const Case c : {Case{"   ", false}, Case{"", false}, Case{"no port here", true}}) {
    test::awaitTask(runRuleMatchTest(page, c.text, h));
    EXPECT_EQ(page->invalidInput, c.invalid) << c.text;
    EXPECT_FALSE(page->result.has_value()) << c.text;
  }
  // One successful run plus the three cases: the focus is cleared for blank and invalid input too.
  EXPECT_EQ(focusCleared, 4);
}

TEST(RuleTestPage, OnlyTheLatestOfTwoQuickTestsIsShown) {
  auto page = std::make_shared<RuleTestPageState>();
  AsyncSlot<bool> firstGate, secondGate;
  RuleTestHooks h;
  h.parseInput = [](const QString& t) -> std::optional<RuleTestTarget> {
    return RuleTestTarget{t, 80, QStringLiteral("tcp")};
  };
  h.runRuleMatch = [&](RuleTestTarget t) -> QCoro::Task<RuleMatchResult> {
    RuleMatchResult r;
    r.status = RuleMatchStatus::ok;
    // Carries the host back in the result, so the final check can tell which of the two runs was
    // shown.
    r.proxy = t.host;
    if (t.host == "first")
      co_await firstGate;
    else
      co_await secondGate;
    co_return r;
  };
  auto first = runRuleMatchTest(page, "first", h);
  auto second = runRuleMatchTest(page, "second", h);
  // The answers are released in reverse order: the second run finishes first, then the first one
  // arrives late and must not replace it.
  secondGate.set(true);
  test::awaitTask(std::move(second));
  firstGate.set(true);
  test::awaitTask(std::move(first));
  ASSERT_TRUE(page->result.has_value());
  EXPECT_EQ(page->result->proxy, "second");
  EXPECT_FALSE(page->loading);

  // A failing run shows a failure instead of loading for ever; a closed page takes nothing.
  h.runRuleMatch = [](RuleTestTarget) -> QCoro::Task<RuleMatchResult> {
    throw std::runtime_error("broken");
    // Never reached, but it makes the lambda a coroutine. Without it the exception would leave the
    // call itself instead of being delivered when the task is awaited.
    co_return RuleMatchResult{};
  };
  test::awaitTask(runRuleMatchTest(page, "third", h));
  EXPECT_EQ(page->result->status, RuleMatchStatus::failed);
  EXPECT_FALSE(page->loading);
  std::weak_ptr<RuleTestPageState> gone;
  {
    auto temp = std::make_shared<RuleTestPageState>();
    // The only strong pointer ends with this block, so the run below gets an expired page.
    gone = temp;
  }
  test::awaitTask(runRuleMatchTest(gone, "x", h));
}

TEST(ConnectionsPage, AClosedConnectionGoesAtOnceAndStaysHiddenWhileTheCoreReportsIt) {
  auto page = std::make_shared<ConnectionsPageState>();
  QString listed;
  ConnectionsPageHooks h;
  // Reads listed by reference, so assigning new text below changes what the next refresh receives.
  h.fetchConnections = [&]() -> QCoro::Task<QString> { co_return QString(listed); };
  const Json a = Json::parse(oneConnection("a", "2026-12-31T10:00:00Z").toStdString());
  const Json b = Json::parse(oneConnection("b", "2026-12-31T11:00:00Z").toStdString());
  listed = QString::fromStdString(
      Json{{"connections", Json::array({a["connections"][0], b["connections"][0]})}}.dump());
  test::awaitTask(refreshConnectionsPage(page, h));
  ASSERT_EQ(page->shown.size(), 2u);

  // Keeps the close request open, so the checks that follow see the page before the core has
  // answered.
  AsyncSlot<bool> neverAnswers;
  QStringList sent;
  closeConnectionFromPage(*page, "b", [&](QString id) -> QCoro::Task<bool> {
    sent << id;
    co_await neverAnswers;
    co_return true;
  });
  EXPECT_EQ(sent, QStringList{"b"});
  ASSERT_EQ(page->shown.size(), 1u) << "gone at once, without waiting for the core";
  EXPECT_EQ(page->shown[0].id, "a");
  test::awaitTask(refreshConnectionsPage(page, h));  // the core still reports b
  ASSERT_EQ(page->shown.size(), 1u);
  // The id is remembered here for as long as the core lists it. That is what keeps b hidden after
  // a refresh whose text still contains it.
  EXPECT_EQ(page->userClosed, std::set<std::string>{"b"});
  listed = QString::fromStdString(Json{{"connections", a["connections"]}}.dump());
  test::awaitTask(refreshConnectionsPage(page, h));  // dropped by the core: forgotten
  EXPECT_TRUE(page->userClosed.empty());
  EXPECT_EQ(page->shown.size(), 1u);
  neverAnswers.set(true);  // lets the request end inside the test
  // Lets the resumed request run to its end while the locals it refers to still exist.
  QCoreApplication::processEvents();
}

TEST(ConnectionsPage, ResetClosesAllOnlyWhenConfirmedAndAGonePageTakesNothing) {
  struct Case {
    std::optional<bool> answer;
    int wantCloses;
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}, Case{std::nullopt, 0}}) {
    auto page = std::make_shared<ConnectionsPageState>();
    int closes = 0;
    QStringList asked;
    ConnectionsPageHooks h;
    h.fetchConnections = []() -> QCoro::Task<QString> {
      co_return oneConnection("a", "2026-12-31T10:00:00Z");
    };
    h.confirm = [&](QString title, QString text) -> QCoro::Task<std::optional<bool>> {
      asked << title << text;
      co_return c.answer;
    };
    h.closeAllConnections = [&]() -> QCoro::Task<bool> {
      ++closes;
      co_return true;
    };
    test::awaitTask(confirmResetConnections(page, h));
    EXPECT_EQ(asked, (QStringList{"Tip", "Make sure to reset"}));
    EXPECT_EQ(closes, c.wantCloses);
    // Only a confirmed reset reloads the list, which then shows the one connection. Otherwise
    // nothing is fetched and the page stays empty, as it began.
    EXPECT_EQ(page->shown.size(), c.wantCloses == 1 ? 1u : 0u);
  }
  // The page closed while the read was out.
  AsyncSlot<bool> gate;
  auto page = std::make_shared<ConnectionsPageState>();
  ConnectionsPageHooks h;
  h.fetchConnections = [&]() -> QCoro::Task<QString> {
    co_await gate;
    co_return oneConnection("a", "2026-12-31T10:00:00Z");
  };
  // Handing over a weak pointer keeps the pending refresh from holding the page alive; the expired
  // check at the end relies on that.
  std::weak_ptr<ConnectionsPageState> weak = page;
  auto refreshing = refreshConnectionsPage(weak, h);
  // Drops the last owner while the fetch waits at the gate, so the answer arrives with no page to
  // write to.
  page.reset();
  gate.set(true);
  test::awaitTask(std::move(refreshing));
  EXPECT_TRUE(weak.expired());

  // The page closed while the reset's close was out: no reload asks its hooks for anything.
  AsyncSlot<bool> closed;
  auto resetPage = std::make_shared<ConnectionsPageState>();
  int reads = 0;
  ConnectionsPageHooks r;
  r.fetchConnections = [&]() -> QCoro::Task<QString> {
    ++reads;
    co_return oneConnection("a", "2026-12-31T10:00:00Z");
  };
  r.confirm = [](QString, QString) -> QCoro::Task<std::optional<bool>> { co_return true; };
  r.closeAllConnections = [&]() -> QCoro::Task<bool> {
    co_await closed;
    co_return true;
  };
  auto resetting = confirmResetConnections(resetPage, r);
  // The reset is confirmed and waiting for the close at this point. When it resumes, the missing
  // page must stop it before the reload, which reads would count.
  resetPage.reset();
  closed.set(true);
  test::awaitTask(std::move(resetting));
  EXPECT_EQ(reads, 0);
}

}  // namespace
}  // namespace vusk
