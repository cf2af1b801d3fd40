// The unlock check's run and page: the time limit and the one retry on the virtual clock, late
// results of a left page or an older run, the need-connect state, the rows' chips and notes,
// and a whole run of the real probes against the loopback services with mixed verdicts.

#include <gtest/gtest.h>

#include "foundation/started_task.h"
#include "screens/tools/unlock/unlock_check_page.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/test_language.h"
#include "unlock_stand_ins.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;
using S = UnlockService;
using St = UnlockStatus;
using R = UnlockReason;

// A probe that waits `wait` on the clock, counts its calls and answers from `answers` (the last
// one repeats); an answer of none throws instead.
struct ScriptedProbe {
  // Borrowed: the clock must outlive each task that sleeps on it.
  VirtualClock* clock;
  Millis wait{0};
  std::vector<std::optional<UnlockResult>> answers;
  // Shared with each copy of the probe, so a test can read the count through its own ScriptedProbe
  // after the runner has used a copy.
  std::shared_ptr<int> calls = std::make_shared<int>(0);

  // The lambda copies the script, so later changes to this struct do not reach it. A coroutine
  // lambda's captures live in the lambda object and not in the coroutine frame, so the returned
  // probe has to outlive the tasks it starts.
  UnlockProbe probe() const {
    return [clock = clock, wait = wait, answers = answers,
            calls = calls](ProbeContext) -> QCoro::Task<UnlockResult> {
      // Counted before the wait, so an attempt that is cut off while sleeping still counts, and
      // overlapping calls each get their own index.
      const size_t n = static_cast<size_t>((*calls)++);
      // With two answers the calls read index 0, 1, 1 and so on. The list must hold at least one
      // entry, as size() - 1 would wrap round on an empty one.
      const std::optional<UnlockResult> a = answers[std::min(n, answers.size() - 1)];
      // A wait of zero skips the sleep, so the probe finishes without the clock being moved.
      if (wait.count() > 0) co_await clock->sleep(wait);
      if (!a) throw std::runtime_error("escaped");
      co_return *a;
    };
  }
};

class UnlockRunTest : public ::testing::Test {
 protected:
  ProbeContext context() {
    ProbeContext ctx;
    ctx.client = std::make_shared<UnlockProbeClient>(1, clock);
    return ctx;
  }
  // Returns each result handed to the callback, in order, so the vector's size tells how often the
  // runner reported. The cancel flag is fixed for the whole run.
  std::vector<UnlockResult> runOne(const ScriptedProbe& p, bool cancelled = false) {
    std::vector<UnlockResult> seen;
    // The 60 s bound leaves ample room for two attempts that are each cut at 10 s.
    test::awaitTask(
        runOneUnlockProbe(
            S::netflix, p.probe(), context(), [&](const UnlockResult& r) { seen.push_back(r); },
            [cancelled] { return cancelled; }),
        clock, 60s);
    return seen;
  }
  VirtualClock clock;
};

TEST_F(UnlockRunTest, NetworkAndTimeoutAreTriedOnceMoreOtherFailuresNot) {
  const UnlockResult ok{S::netflix, St::available, QStringLiteral("US")};
  struct Case {
    const char* what;
    Millis wait;
    std::vector<std::optional<UnlockResult>> answers;
    int calls;
    UnlockResult result;
  };
  // A single answer repeats, so "network twice" needs only one entry. An escaping exception is
  // treated as a network failure and therefore gets the second attempt. With a wait of 11 s both
  // attempts pass the 10 s limit, giving two calls and a timeout, while 9.9 s succeeds on the
  // first call.
  const std::vector<Case> cases = {
      {"network then fine", 0ms, {unlockFailure(S::netflix, R::network), ok}, 2, ok},
      {"network twice",
       0ms,
       {unlockFailure(S::netflix, R::network)},
       2,
       unlockFailure(S::netflix, R::network)},
      {"escaping error", 0ms, {std::nullopt}, 2, unlockFailure(S::netflix, R::network)},
      {"http status",
       0ms,
       {unlockFailure(S::netflix, R::httpStatus, QStringLiteral("500"))},
       1,
       unlockFailure(S::netflix, R::httpStatus, QStringLiteral("500"))},
      {"bad response",
       0ms,
       {unlockFailure(S::netflix, R::badResponse)},
       1,
       unlockFailure(S::netflix, R::badResponse)},
      {"past 10 s", 11s, {ok}, 2, unlockFailure(S::netflix, R::timeout)},
      {"just inside 10 s", 9900ms, {ok}, 1, ok},
  };
  for (const Case& c : cases) {
    // The initializer leaves out calls, so each case gets a new counter starting at zero.
    ScriptedProbe p{&clock, c.wait, c.answers};
    test::LogCapture logs;
    const std::vector<UnlockResult> seen = runOne(p);
    // One result even where two attempts were made: the first failure is kept back while a retry
    // is still due.
    ASSERT_EQ(seen.size(), 1u) << c.what;
    EXPECT_EQ(seen[0], c.result) << c.what;
    EXPECT_EQ(*p.calls, c.calls) << c.what;
    // The log line follows the same rule, written once with the final status and not once per
    // attempt.
    EXPECT_EQ(logs.count(QStringLiteral("[unlock_check_service] unlock netflix: ") +
                         unlockStatusName(c.result.status)),
              1)
        << c.what;
    // An attempt given up at 10 s still sleeps until 11 s, so the clock moves on here and no
    // sleeper is left over for the next case.
    clock.advance(15s);  // timed-out attempts end
  }
}

TEST_F(UnlockRunTest, ACancelledServiceReportsAndLogsNothing) {
  // A network failure would normally earn a second call, which makes the single call below proof
  // that cancelling stops the retry. The probe is still called once, so the flag does not prevent
  // the first attempt.
  ScriptedProbe p{&clock, 0ms, {unlockFailure(S::netflix, R::network)}};
  test::LogCapture logs;
  EXPECT_TRUE(runOne(p, true).empty());
  EXPECT_EQ(*p.calls, 1);  // no retry once cancelled
  EXPECT_FALSE(logs.contains(QStringLiteral("unlock netflix")));
}

// Gives each service the same script. The copies share one call counter, so a full run of the page
// adds eleven to it and the answers are handed out across services, not per service.
UnlockProbeTable tableOf(const ScriptedProbe& p) {
  UnlockProbeTable t;
  for (S s : kUnlockServices)
    t.emplace_back(s, [s, inner = p.probe()](ProbeContext ctx) -> QCoro::Task<UnlockResult> {
      QCoro::Task<UnlockResult> running = inner(std::move(ctx));
      UnlockResult r = co_await std::move(running);
      // The scripted answers all name Netflix, so the result is relabelled with the service whose
      // row it belongs to.
      r.service = s;
      co_return r;
    });
  return t;
}

class UnlockPageTest : public UnlockRunTest {
 protected:
  // The tests compare English texts, so the language is fixed here and put back in TearDown.
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }
  UnlockCheckSources sources(const ScriptedProbe& p) {
    UnlockCheckSources s;
    s.clock = &clock;
    // Reads the member at each call, so a test can connect or disconnect an existing page by
    // changing port.
    s.mixedPort = [this] { return port; };
    s.probes = tableOf(p);
    return s;
  }
  // A value means connected and an empty optional means not connected; the number itself is not
  // dialled by the scripted probes.
  std::optional<int> port = 7890;
};

TEST_F(UnlockPageTest, RowsFillInAsResultsArriveAndTheButtonFollowsTheRun) {
  // The 2 s wait keeps the probes pending after the start, so the checking state can be looked at
  // before any result arrives.
  ScriptedProbe p{&clock, 2s, {UnlockResult{S::netflix, St::available, QStringLiteral("JP")}}};
  UnlockCheckPage page(sources(p));
  EXPECT_EQ(page.buttonText(), QStringLiteral("Start check"));
  EXPECT_EQ(page.rows().size(), 11);
  EXPECT_EQ(page.rows()[0].toMap()[QStringLiteral("statusText")], QStringLiteral("Not checked"));
  EXPECT_EQ(page.rows()[9].toMap()[QStringLiteral("label")], QStringLiteral("Bilibili HK/MO/TW"));
  page.runUnlockChecks();
  EXPECT_TRUE(page.running());
  // The text already changes when the first run starts, not when it ends.
  EXPECT_EQ(page.buttonText(), QStringLiteral("Check again"));
  EXPECT_EQ(page.rows()[3].toMap()[QStringLiteral("status")], QStringLiteral("checking"));
  EXPECT_EQ(page.state().runCounter, 1);
  // The client exists only while a run is going: it is set here and gone again once the last
  // result is in.
  EXPECT_TRUE(page.state().probeClient);
  // One advance of 2 s finishes all eleven probes, which shows that they wait side by side; one
  // after another they would need 22 s.
  clock.advance(2s);
  EXPECT_FALSE(page.running());
  EXPECT_FALSE(page.state().probeClient);
  EXPECT_EQ(page.state().results.size(), 11u);
  const QVariantMap row = page.rows()[5].toMap();
  EXPECT_EQ(row[QStringLiteral("status")], QStringLiteral("available"));
  EXPECT_EQ(row[QStringLiteral("region")], QStringLiteral("JP"));
  EXPECT_EQ(page.buttonText(), QStringLiteral("Check again"));
}

TEST_F(UnlockPageTest, StartingDisconnectedAsksToConnectAndKeepsTheOldResults) {
  // The first run's eleven calls answer available, later ones partial.
  std::vector<std::optional<UnlockResult>> answers(11, UnlockResult{S::netflix, St::available});
  // Calls 0 to 10 of the first run use the eleven available answers. The second run's calls start
  // at index 11, which is this last entry, and it repeats for the rest.
  answers.push_back(UnlockResult{S::netflix, St::partial});
  ScriptedProbe p{&clock, 1s, answers};
  UnlockCheckPage page(sources(p));
  page.runUnlockChecks();
  clock.advance(1s);
  ASSERT_EQ(page.state().results.size(), 11u);
  // Takes the connection away between two runs of the same page.
  port.reset();
  page.runUnlockChecks();
  EXPECT_TRUE(page.needConnect());
  EXPECT_FALSE(page.running());
  EXPECT_EQ(page.state().results.size(), 11u);  // hidden, but kept
  EXPECT_EQ(page.buttonText(), QStringLiteral("Check again"));
  // Still the first run's eleven calls: the refused start did not launch a single probe.
  EXPECT_EQ(*p.calls, 11);
  port = 7890;
  page.runUnlockChecks();
  EXPECT_FALSE(page.needConnect());
  // A start that is accepted clears the old results at once, before any new one is in, unlike the
  // refused start above.
  EXPECT_TRUE(page.state().results.empty());
  clock.advance(1s);
  // Two and not three, since the refused start does not count as a run.
  EXPECT_EQ(page.state().runCounter, 2);
  ASSERT_EQ(page.state().results.size(), 11u);
  for (const auto& [s, r] : page.state().results) EXPECT_EQ(r.status, St::partial);
}

TEST_F(UnlockPageTest, ResultsAfterLeavingThePageAreDropped) {
  ScriptedProbe p{&clock, 3s, {UnlockResult{S::netflix, St::available}}};
  auto page = std::make_unique<UnlockCheckPage>(sources(p));
  int rebuilds = 0;
  QObject::connect(page.get(), &UnlockCheckPage::changed, [&] { ++rebuilds; });
  page->runUnlockChecks();
  // A second owner of the client, needed because dispose() drops the page's own pointer and the
  // closed state could not be read afterwards.
  std::shared_ptr<UnlockProbeClient> client = page->state().probeClient;
  page->dispose();
  EXPECT_TRUE(client->closed());
  EXPECT_FALSE(page->state().probeClient);
  // Taken after dispose(), so a change signalled by the disposal itself is not mistaken for a late
  // result.
  const int before = rebuilds;
  test::LogCapture logs;
  // Goes past the 3 s at which the probes would answer. The page object is still alive, so it is
  // dispose() and not destruction that has to keep their results out.
  clock.advance(5s);
  EXPECT_EQ(rebuilds, before);
  EXPECT_TRUE(page->state().results.empty());
  EXPECT_FALSE(logs.contains(QStringLiteral("unlock ")));
  page.reset();
}

TEST_F(UnlockPageTest, AnOlderRunsLateResultsAreIgnored) {
  // Both runs work on this one state, as two starts on the same page would, and the run counter
  // tells them apart.
  auto state = std::make_shared<UnlockRunState>();
  ScriptedProbe slow{&clock, 5s, {UnlockResult{S::netflix, St::available, QStringLiteral("OLD")}}};
  ScriptedProbe quick{&clock, 1s, {UnlockResult{S::netflix, St::partial, QStringLiteral("NEW")}}};
  // The slow run is number 1 and would answer at 5 s. The quick run becomes number 2 and answers
  // at 1 s, so when the slow results arrive their number is out of date and NEW has to stay.
  startDetached(UnlockCheckPage::run(state, sources(slow)));
  startDetached(UnlockCheckPage::run(state, sources(quick)));
  EXPECT_EQ(state->runCounter, 2);
  // 6 s covers both runs, so the older one has had its chance to overwrite the results.
  clock.advance(6s);
  ASSERT_EQ(state->results.size(), 11u);
  for (const auto& [s, r] : state->results) EXPECT_EQ(r.region, QStringLiteral("NEW"));
  EXPECT_FALSE(state->running);
}

TEST_F(UnlockPageTest, NotesAndChipsPerResult) {
  struct Case {
    UnlockResult result;
    const char* note;
    const char* chip;
  };
  // The same reason can read differently per service: a network failure or timeout is shown as
  // unreachable for ChatGPT and Gemini, but as "Network error" for Netflix and "Timed out" for
  // TikTok. A status failure without detail leaves "HTTP " with its trailing space, and an
  // available result has no note.
  const Case cases[] = {
      {unlockFailure(S::chatgpt, R::network),
       "Unreachable — this node may be blocked by the service", "Check failed"},
      {unlockFailure(S::gemini, R::timeout),
       "Unreachable — this node may be blocked by the service", "Check failed"},
      {unlockFailure(S::netflix, R::network), "Network error", "Check failed"},
      {unlockFailure(S::claude, R::badResponse), "Unrecognized response", "Check failed"},
      {unlockFailure(S::netflix, R::httpStatus, QStringLiteral("500_502")), "HTTP 500_502",
       "Check failed"},
      {unlockFailure(S::spotify, R::httpStatus), "HTTP ", "Check failed"},
      {{S::disneyPlus, St::partial, QStringLiteral("GB"), R::comingSoon, std::nullopt},
       "Coming soon",
       "Partial"},
      {{S::netflix, St::unavailable, std::nullopt, R::ipBanned, std::nullopt},
       "IP banned",
       "Unavailable"},
      {{S::netflix, St::partial, std::nullopt, R::originalsOnly, std::nullopt},
       "Originals only",
       "Partial"},
      {{S::tiktok, St::unavailable, std::nullopt, R::regionUnsupported, std::nullopt},
       "Region not supported",
       "Unavailable"},
      {unlockFailure(S::tiktok, R::timeout), "Timed out", "Check failed"},
      {{S::primeVideo, St::available, QStringLiteral("DE")}, "", "Available"},
  };
  for (const Case& c : cases) {
    // The expected notes hold a long dash outside ASCII, so they are decoded as UTF-8.
    EXPECT_EQ(unlockRowNote(c.result), QString::fromUtf8(c.note))
        << c.result.toString().toStdString();
    EXPECT_EQ(unlockStatusText(c.result), QString::fromUtf8(c.chip));
  }
}

// ---- the real probes against the loopback services -----------------------------------------

class UnlockProbesOnStandIns : public test::UnlockStandIns {
 protected:
  void SetUp() override {
    // The base class sets up the services first, and TearDown undoes the two steps in reverse
    // order.
    UnlockStandIns::SetUp();
    test::useTestLanguage("en");
  }
  void TearDown() override {
    test::resetTestLanguage();
    UnlockStandIns::TearDown();
  }
  // Answers that give every kind of verdict once.
  void scriptMixedAnswers() {
    // An empty target list carries no country, so the Netflix probe goes on to the title pages.
    // One title answers 404 and the other 200, which is enough for available, and the region HK
    // comes from "hk-en" in the redirect below.
    route("speed.test", "/netflix/speedtest/v2", 200, R"({"targets":[]})");
    route("nflx.test", "/title/81280792", 404, "");
    route("nflx.test", "/title/70143836", 200, "");
    services_->setRedirect("nflx.test", "/title/80018499",
                           "https://www.netflix.com/hk-en/title/80018499", 301);
    // The space in the assertion is there to show later that the value is percent-encoded when it
    // is sent on.
    route("edge.disney.test", "/devices", 201, R"({"assertion":"as 1"})");
    route("edge.disney.test", "/token", 200, R"({"refresh_token":"rt-9"})");
    // The home page leads to the preview page, yet the country JP from the graph answer still
    // makes the verdict available.
    services_->setRedirect("disney.test", "/", httpsUrlText("disney.test", "/preview"), 302);
    route("disney.test", "/preview", 200, "preview");
    route("edge.disney.test", "/graph/v1/device/graphql", 200,
          R"({"extensions":{"sdk":{"session":{"location":{"countryCode":"JP"}}}}})");
    route("yt.test", "/premium?hl=en", 200,
          R"(<html>"GL":"cn" YouTube Premium is not available in your country</html>)");
    // The trace gives the region SG, and the reset connection on the next request makes the check
    // fail. The verdict keeps both, the region along with the network reason.
    route("chat.test", "/cdn-cgi/trace", 200, "fl=1\nloc=SG\n");
    services_->setFault("/compliance/cookie_requirements", testbed::Fault::connectionReset());
    route("claude.test", "/cdn-cgi/trace", 200, "loc=HK\n");
    // Gemini's region is a three-letter code and is reported as it stands, HKG.
    route("gemini.test", "/", 200, R"(abc,2,1,200,"HKG",def)");
    // With the trace refused, the region has to come from the home page, where "jp-x" is reduced
    // to JP.
    route("tiktok.test", "/cdn-cgi/trace", 403, "blocked");
    route("tiktok.test", "/", 200, R"({"region":"jp-x"})");
    route("prime.test", "/", 200, R"({"currentTerritory":"DE"})");
    route("spotify.test", "/api/content/v1/country-selector", 500, "oops");
    // The code is the string "0" and not a number, which the probe reports as a bad response.
    route("bili.test", "/pgc/player/web/playurl", 200, R"({"code":"0"})");
    // The device id with a space and the cookie are both expected back in the token request that
    // follows.
    route("ani.test", "/ajax/getdeviceid.php", 200, R"({"deviceid":"d 1"})",
          {{"Set-Cookie", "ga=7; Path=/"}});
    route("ani.test", "/ajax/token.php", 200, R"({"animeSn":37783})");
    route("ani.test", "/", 200, R"(<div data-geo="tw"></div>)");
  }
  // No clock and no probe table are set, unlike in the scripted tests, so the run cannot be moved
  // on by hand and has to be waited for.
  UnlockCheckSources sources() {
    UnlockCheckSources s;
    s.mixedPort = [this] { return std::optional<int>(core_->mixedPort()); };
    s.hosts = serviceHosts();
    s.trustedRoots = roots();
    return s;
  }
};

TEST_F(UnlockProbesOnStandIns, AWholeRunGivesMixedVerdicts) {
  scriptMixedAnswers();
  UnlockCheckPage page(sources());
  page.runUnlockChecks();
  // Asserted, because the verdicts and request logs below are complete only once the run has
  // ended; 30 s is the upper bound.
  ASSERT_TRUE(test::spinUntil([&] { return !page.running(); }, 30000));
  const std::map<S, UnlockResult>& r = page.state().results;
  ASSERT_EQ(r.size(), 11u);
  auto res = [](S s, St st, std::optional<QString> region = std::nullopt,
                std::optional<R> reason = std::nullopt,
                std::optional<QString> detail = std::nullopt) {
    return UnlockResult{s, st, std::move(region), reason, std::move(detail)};
  };
  EXPECT_EQ(r.at(S::netflix), res(S::netflix, St::available, QStringLiteral("HK")));
  EXPECT_EQ(r.at(S::disneyPlus), res(S::disneyPlus, St::available, QStringLiteral("JP")));
  EXPECT_EQ(r.at(S::youtubePremium),
            res(S::youtubePremium, St::unavailable, QStringLiteral("CN"), R::regionUnsupported));
  // A failed check can still carry a region, here from the trace request that succeeded before the
  // failure.
  EXPECT_EQ(r.at(S::chatgpt), res(S::chatgpt, St::failed, QStringLiteral("SG"), R::network));
  EXPECT_EQ(r.at(S::claude),
            res(S::claude, St::unavailable, QStringLiteral("HK"), R::regionUnsupported));
  EXPECT_EQ(r.at(S::gemini),
            res(S::gemini, St::unavailable, QStringLiteral("HKG"), R::regionUnsupported));
  // Unavailable with a region but without a reason, unlike Claude and Gemini above.
  EXPECT_EQ(r.at(S::tiktok), res(S::tiktok, St::unavailable, QStringLiteral("JP")));
  EXPECT_EQ(r.at(S::primeVideo), res(S::primeVideo, St::available, QStringLiteral("DE")));
  EXPECT_EQ(r.at(S::spotify),
            res(S::spotify, St::failed, std::nullopt, R::httpStatus, QStringLiteral("500")));
  EXPECT_EQ(r.at(S::bilibiliHkMcTw), unlockFailure(S::bilibiliHkMcTw, R::badResponse));
  EXPECT_EQ(r.at(S::bahamutAnime), res(S::bahamutAnime, St::available, QStringLiteral("TW")));

  // The page's rows for them.
  const QVariantList rows = page.rows();
  // Rows keep the fixed order of the services whatever order the results came in: index 3 is
  // ChatGPT and index 8 is Spotify.
  EXPECT_EQ(rows[3].toMap()[QStringLiteral("note")],
            QStringLiteral("Unreachable — this node may be blocked by the service"));
  EXPECT_EQ(rows[8].toMap()[QStringLiteral("note")], QStringLiteral("HTTP 500"));

  // What went out: the tokens, the carried Disney+ values, the Bahamut agent, device and cookie,
  // one retry for ChatGPT's network failure and none for Spotify's status.
  const auto speed = services_->requestsTo("speed.test", "/netflix/speedtest/v2").at(0);
  EXPECT_EQ(speed.queryValue("token"), netflixSpeedTestToken().toStdString());
  EXPECT_EQ(speed.queryValue("urlCount"), "5");
  const auto token = services_->requestsTo("edge.disney.test", "/token").at(0);
  EXPECT_EQ(token.header("authorization"), "Bearer " + disneyBrowserToken().toStdString());
  // The assertion "as 1" travels in a form body, with its space written as %20 and not as a plus
  // sign.
  EXPECT_NE(token.body.find("subject_token=as%201"), std::string::npos);
  EXPECT_EQ(token.header("content-type"), "application/x-www-form-urlencoded");
  const auto graph = services_->requestsTo("edge.disney.test", "/graph/v1/device/graphql").at(0);
  EXPECT_NE(graph.body.find("\"refreshToken\":\"rt-9\""), std::string::npos);
  const auto aniToken = services_->requestsTo("ani.test", "/ajax/token.php").at(0);
  // queryValue gives the decoded text, so the next line looks at the raw target to pin the
  // encoding itself.
  EXPECT_EQ(aniToken.queryValue("device"), "d 1");
  EXPECT_NE(aniToken.target.find("device=d%201"), std::string::npos);
  // Only the name and value go back; the Path attribute of Set-Cookie is not part of the request
  // header.
  EXPECT_EQ(aniToken.header("cookie"), "ga=7");
  EXPECT_EQ(aniToken.header("user-agent"), kBahamutUserAgent);
  // (The reset compliance request may be resent by the HTTP stack itself; the trace request goes
  // out once per attempt.)
  EXPECT_EQ(services_->requestsTo("chat.test", "/cdn-cgi/trace").size(), 2u);
  EXPECT_EQ(services_->requestsTo("spotify.test", "/api/content/v1/country-selector").size(), 1u);
  // The refused trace request is followed by one page request and no second attempt.
  EXPECT_EQ(services_->requestsTo("tiktok.test", "/").size(), 1u);
}

TEST_F(UnlockProbesOnStandIns, NetflixAndDisneyFallbacks) {
  // Netflix: the speed-test answer's country decides; a 403 there bans without the title pages.
  route("speed.test", "/netflix/speedtest/v2", 200,
        R"({"targets":[{"location":{"country":"sg"}}]})");
  ProbeContext ctx;
  // One client and context serve all the probes of this test, and the request log keeps growing,
  // so checks for absent requests depend on their position.
  ctx.client = newClient();
  ctx.hosts = serviceHosts();
  // The lower-case "sg" of the answer is reported as SG.
  EXPECT_EQ(test::awaitTask(probeNetflix(ctx)),
            (UnlockResult{S::netflix, St::available, QStringLiteral("SG")}));
  route("speed.test", "/netflix/speedtest/v2", 403, "");
  EXPECT_EQ(test::awaitTask(probeNetflix(ctx)),
            (UnlockResult{S::netflix, St::unavailable, std::nullopt, R::ipBanned}));
  // Has to stand before the next probe, which does ask for the title pages. Neither of the two
  // probes so far went beyond the speed test.
  EXPECT_TRUE(services_->requestsTo("nflx.test", "/title/81280792").empty());
  // Titles 500 and 502.
  route("speed.test", "/netflix/speedtest/v2", 200, "{}");
  route("nflx.test", "/title/81280792", 500, "");
  route("nflx.test", "/title/70143836", 502, "");
  // With both titles failing, the detail joins their status codes in request order.
  EXPECT_EQ(test::awaitTask(probeNetflix(ctx)),
            unlockFailure(S::netflix, R::httpStatus, QStringLiteral("500_502")));

  // Disney+: a failing home page counts as the preview, so a non-JP country is unavailable;
  // without a country the www page's region decides.
  route("edge.disney.test", "/devices", 200, R"({"assertion":"a"})");
  route("edge.disney.test", "/token", 200, R"({"refresh_token":"r"})");
  // The fault is given by path alone, without a host, so it has to be cleared before other home
  // pages are asked for.
  services_->setFault("/", testbed::Fault::connectionReset());
  route("edge.disney.test", "/graph/v1/device/graphql", 200,
        R"({"a":{"countryCode":"GB","inSupportedLocation":true}})");
  // The answer says the location is supported, but GB together with the preview still gives
  // unavailable, without a region or a reason.
  EXPECT_EQ(test::awaitTask(probeDisneyPlus(ctx)), (UnlockResult{S::disneyPlus, St::unavailable}));
  services_->clearFaults();
  route("disney.test", "/", 200, "home");
  route("edge.disney.test", "/graph/v1/device/graphql", 200, R"({"data":{}})");
  route("www.disney.test", "/", 200, R"(<script>{"region": "fr"}</script>)");
  // No countryCode in the graph answer, so "fr" is taken from the www page and put in upper case;
  // the space after the colon does not stop the match.
  EXPECT_EQ(test::awaitTask(probeDisneyPlus(ctx)),
            (UnlockResult{S::disneyPlus, St::available, QStringLiteral("FR")}));
  route("www.disney.test", "/", 200, "nothing");
  EXPECT_EQ(test::awaitTask(probeDisneyPlus(ctx)), (UnlockResult{S::disneyPlus, St::unavailable}));
  // A 403 on the first step settles the verdict as a ban, whatever the later routes would answer.
  route("edge.disney.test", "/devices", 403, "");
  EXPECT_EQ(test::awaitTask(probeDisneyPlus(ctx)),
            (UnlockResult{S::disneyPlus, St::unavailable, std::nullopt, R::ipBanned}));
}

}  // namespace
}  // namespace vusk::screens::tools
