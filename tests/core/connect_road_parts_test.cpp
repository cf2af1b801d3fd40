// The small parts of the connect road: core error texts, correlation ids, the data-path
// counter, the serial chain, latest-wins runner and time limit, the traffic counters and the
// node checks.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/connect_errors.h"
#include "core/core_session.h"
#include "core/external_core_handler.h"
#include "core/traffic_store.h"
#include "foundation/gate.h"
#include "foundation/serial_chain.h"
#include "foundation/started_task.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// Text that is not a JSON object of type "error" comes back whole as the message, with no class,
// so nothing the core said is lost. The array [1,2] is valid JSON and still takes that way.
TEST(ParseCoreError, TypedJsonPlainTextAndOddFields) {
  struct Case {
    const char* text;
    std::optional<QString> errClass;
    QString message;
  };
  // An empty class counts as no class. A message that is not a string cannot be shown, so the
  // whole JSON text becomes the message.
  const QString odd = R"({"type":"error","errClass":"","message":5})";
  const Case cases[] = {
      {R"({"type":"error","message":"bind failed","errClass":"port_in_use"})", "port_in_use",
       "bind failed"},
      {"plain text failure", std::nullopt, "plain text failure"},
      {R"({"type":"error","errClass":"","message":5})", std::nullopt, odd},
      {R"({"type":"info","message":"x"})", std::nullopt, R"({"type":"info","message":"x"})"},
      {"[1,2]", std::nullopt, "[1,2]"},
  };
  for (const auto& c : cases) {
    const CoreStartError e = parseCoreError(QString::fromUtf8(c.text));
    EXPECT_EQ(e.errClass(), c.errClass) << c.text;
    EXPECT_EQ(e.message(), c.message) << c.text;
  }
}

// Lines of nothing but spaces or tabs are skipped, so the third line is chosen and loses its
// indent. When no line is left, the fixed not-ready text stands in, and the user never gets an
// empty message.
TEST(CoreStartFailureMessage, FirstNonBlankLineTrimmedElseCoreNotReady) {
  EXPECT_EQ(coreStartFailureMessage("\n   \n  third line  \nfourth"), "third line");
  EXPECT_EQ(coreStartFailureMessage(""), coreNotReadyMessage());
  EXPECT_EQ(coreStartFailureMessage(" \n\t\n"), coreNotReadyMessage());
}

TEST(AccountBlockReason, TableOfAccounts) {
  // A fixed "now" makes the expiry rows exact: one second in the past is expired, 60 seconds ahead
  // is not.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  auto sub = [](std::int64_t plan, std::int64_t limit, std::int64_t up, std::int64_t down,
                std::optional<QDateTime> expiry) {
    DomainSubscription s;
    s.planId = plan;
    s.transferLimit = limit;
    s.uploadedBytes = up;
    s.downloadedBytes = down;
    s.expiredAt = expiry;
    return std::optional<DomainSubscription>(s);
  };
  struct Case {
    std::optional<DomainSubscription> s;
    VeltraEmptyReason want;
  };
  // Upload and download are added before they meet the limit: 60 + 50 = 110 passes 100 although
  // neither does alone, while 10 + 10 stays below. A missing subscription and a usable one both
  // give device, so that value means the account itself shows no reason.
  const Case cases[] = {
      {std::nullopt, VeltraEmptyReason::device},
      {sub(0, 100, 0, 0, std::nullopt), VeltraEmptyReason::noPlan},
      {sub(3, 100, 0, 0, now.addSecs(-1)), VeltraEmptyReason::expired},
      {sub(3, 100, 60, 50, std::nullopt), VeltraEmptyReason::trafficExhausted},
      {sub(3, 0, 999, 999, std::nullopt), VeltraEmptyReason::device},  // zero limit: unlimited
      {sub(3, 100, 10, 10, now.addSecs(60)), VeltraEmptyReason::device},
  };
  for (const auto& c : cases) EXPECT_EQ(accountBlockReasonOf(c.s, now), c.want);
  EXPECT_EQ(noNodesReasonMessage(VeltraEmptyReason::expired), "Subscription expired");
  EXPECT_EQ(noNodesReasonMessage(VeltraEmptyReason::device),
            "Your account has no nodes available for this device right now.");
}

// The id is the counter and then the seconds, both in base 36 and without padding. 11 is "b" and
// 1000 = 27 * 36 + 28 is "rs", which gives "brs". The seconds wrap: 46656 is 36 cubed and shows as
// "0", and 35 more shows as "z".
TEST(CorrelationIds, CounterAndSecondsInBase36) {
  EXPECT_EQ(correlationIdFor("connect", 11, 1000), "connect-brs");
  EXPECT_EQ(correlationIdFor("disconnect", 1, 46656), "disconnect-10");
  EXPECT_EQ(correlationIdFor("connect", 36, 46656 + 35), "connect-10z");
  const QString a = newCorrelationId("connect", 1000);
  const QString b = newCorrelationId("connect", 1000);
  EXPECT_NE(a, b);  // same second, different counter
}

// The value false passes at 60000 and true passes 1 ms later, so one value does not hold back the
// other. The end of the minute is inclusive: 120001 is exactly 60000 after the admit at 60001. The
// refused call at 60002 did not move the window, or 120001 would still be too early.
TEST(Ipv6RebuildGateTest, OnceWithinSixtySecondsPerValue) {
  Ipv6RebuildGate gate;
  EXPECT_TRUE(gate.admit(true, Millis(0)));
  EXPECT_FALSE(gate.admit(true, Millis(59999)));
  EXPECT_TRUE(gate.admit(false, Millis(60000)));
  EXPECT_TRUE(gate.admit(true, Millis(60001)));
  EXPECT_FALSE(gate.admit(true, Millis(60002)));
  EXPECT_TRUE(gate.admit(true, Millis(120001)));
}

TEST(DataPathTransitionTest, CountsJobsAndSettlesAfterEightHundredMilliseconds) {
  VirtualClock clock;
  DataPathTransition path(clock);
  path.leave();  // without enter: nothing
  EXPECT_EQ(path.inFlight(), 0);
  EXPECT_EQ(path.transitionEpoch(), 0u);
  path.enter();
  path.enter();
  // Two overlapping jobs are one transition: the epoch rises when the count leaves zero, not for
  // each job.
  EXPECT_EQ(path.transitionEpoch(), 1u);
  bool stable = false;
  // The closure is kept: the coroutine reads its captures after the first suspension.
  auto waitStable = [&]() -> QCoro::Task<void> {
    co_await path.waitUntilStable();
    stable = true;
  };
  auto waiter = waitStable();
  path.leave();
  path.leave();
  clock.advance(500ms);
  QCoreApplication::processEvents();
  EXPECT_FALSE(stable);
  path.enter();  // a new job before the path settled
  path.leave();
  // This is 700 ms after the last leave but 1200 ms after the first quiet spell began. A waiter
  // still held here shows that the second job started the 800 ms afresh; the next 200 ms bring it
  // to 900 ms.
  clock.advance(700ms);
  QCoreApplication::processEvents();
  EXPECT_FALSE(stable);
  EXPECT_TRUE(path.changedWithin(10s));
  clock.advance(200ms);
  QCoreApplication::processEvents();
  EXPECT_TRUE(stable);
  EXPECT_EQ(path.transitionEpoch(), 2u);
  // Now 10.9 s have passed since the last leave, which is outside the 10 s asked about.
  clock.advance(10s);
  EXPECT_FALSE(path.changedWithin(10s));
}

TEST(SerialChainTest, JobsRunInOrderAndAFailureReachesOnlyItsCaller) {
  VirtualClock clock;
  SerialChain chain;
  std::vector<int> order;
  // n, d and fail are copied into the returned closure because they are parameters of this call
  // and are gone when the chain gets to the job. The order list and the clock outlive the chain's
  // work and stay references.
  auto job = [&](int n, Millis d, bool fail) -> std::function<QCoro::Task<void>()> {
    return [&, n, d, fail]() -> QCoro::Task<void> {
      order.push_back(n);
      co_await clock.sleep(d);
      order.push_back(-n);
      if (fail) throw std::runtime_error("job failed");
    };
  };
  auto a = chain.run<void>(job(1, 300ms, true));
  auto b = chain.run<void>(job(2, 100ms, false));
  auto c = chain.run<int>([&]() -> QCoro::Task<int> {
    order.push_back(3);
    co_return 7;
  });
  EXPECT_THROW(test::awaitTask(std::move(a), clock, 5s, 10ms), std::runtime_error);
  test::awaitTask(std::move(b), clock, 5s, 10ms);
  EXPECT_EQ(test::awaitTask(std::move(c), clock, 5s, 10ms), 7);
  // Each start is followed by its own end (n, then -n) before the next number, so no two jobs
  // overlap. Job 2 runs although job 1 threw.
  EXPECT_EQ(order, (std::vector<int>{1, -1, 2, -2, 3}));
  EXPECT_EQ(chain.size(), 0);
}

TEST(LatestWinsRunnerTest, WaitingCallersShareTheNextRunAndItsError) {
  VirtualClock clock;
  LatestWinsRunner<int, int> runner;
  std::vector<int> ran;
  LatestWinsRunner<int, int>::Job job = [&](int v) -> QCoro::Task<int> {
    ran.push_back(v);
    co_await clock.sleep(100ms);
    if (v < 0) throw std::runtime_error("negative");
    co_return v * 10;
  };
  auto first = runner.run(1, job);
  auto second = runner.run(2, job);
  // Run 1 is still asleep here, so -3 takes the place of the waiting 2. The job never sees 2, and
  // both callers get the outcome of the run with -3.
  auto third = runner.run(-3, job);
  EXPECT_EQ(test::awaitTask(std::move(first), clock, 5s, 10ms), 10);
  EXPECT_THROW(test::awaitTask(std::move(second), clock, 5s, 10ms), std::runtime_error);
  EXPECT_THROW(test::awaitTask(std::move(third), clock, 5s, 10ms), std::runtime_error);
  EXPECT_EQ(ran, (std::vector<int>{1, -3}));
  EXPECT_FALSE(runner.running());
  // An error does not stay in the runner: the next call starts a run of its own.
  EXPECT_EQ(test::awaitTask(runner.run(4, job), clock, 5s, 10ms), 40);
}

TEST(WithTimeLimitTest, ResultOrTimeLimitErrorWhileTheTaskGoesOn) {
  VirtualClock clock;
  bool finished = false;
  auto slow = [&]() -> QCoro::Task<int> {
    co_await clock.sleep(5s);
    finished = true;
    co_return 1;
  };
  // The limit of 1 s falls before the 5 s sleep ends. The closure is a local of the test and so
  // outlives the task that goes on using its captures.
  EXPECT_THROW(test::awaitTask(withTimeLimit<int>(clock, 1s, slow()), clock, 3s, 50ms),
               TimeLimitError);
  EXPECT_FALSE(finished);
  clock.advance(5s);
  QCoreApplication::processEvents();
  EXPECT_TRUE(finished);  // the abandoned task ran to its end by itself
  EXPECT_EQ(test::awaitTask(withTimeLimit<int>(clock, 10s, slow()), clock, 20s, 50ms), 1);
}

// The limit goes the moment the task ends: the caller resumes on a later turn, and a clock gone
// by then is not touched (the caller of a probe torn down with its client).
TEST(WithTimeLimitTest, TheLimitEndsWithTheTaskNotWithTheCallersResumption) {
  auto clock = std::make_unique<VirtualClock>();
  auto gate = std::make_shared<Gate>();
  bool ended = false;
  // The gate and the flag are passed as parameters, which a coroutine copies into its own frame.
  // Captures would live in the closure instead and would have to outlive the suspension.
  auto inner = [](std::shared_ptr<Gate> g, bool* done) -> QCoro::Task<int> {
    co_await Gate::wait(g);
    *done = true;
    co_return 7;
  };
  auto limited = startTask<int>(withTimeLimit<int>(*clock, 1s, inner(gate, &ended)));
  QCoreApplication::processEvents();
  gate->open();  // the task ends here, its caller resumes on a later turn
  ASSERT_TRUE(ended);
  ASSERT_FALSE(limited->done);
  clock.reset();
  // The resumption may take several turns of the event loop. The bound of ten keeps a lost one
  // from hanging the test.
  for (int i = 0; i < 10 && !limited->done; ++i) QCoreApplication::processEvents();
  ASSERT_TRUE(limited->done);
  ASSERT_TRUE(limited->value);
  EXPECT_EQ(*limited->value, 7);
}

// --- traffic ---

TEST(TrafficCounters, CounterPairTexts) {
  struct Case {
    std::optional<QString> text;
    std::pair<std::int64_t, std::int64_t> want;
  };
  // A part that is no number counts as 0 and leaves the other part as it is, but a text without
  // exactly two parts gives 0 for both.
  const Case cases[] = {{"12,34", {12, 34}}, {"12,x", {12, 0}}, {"1,2,3", {0, 0}},
                        {"", {0, 0}},        {"17", {0, 0}},    {std::nullopt, {0, 0}}};
  for (const auto& c : cases)
    EXPECT_EQ(parseCounterPair(c.text), c.want) << c.text.value_or("<none>").toStdString();
}

class TrafficStoreTest : public test::TempDirFixture {
 protected:
  std::shared_ptr<SharedPreferences> prefs =
      SharedPreferences::load(tempPath("prefs/shared_preferences.json"));
  // Ten seconds before midnight on the last day of March: a short advance crosses into a new day
  // and month.
  VirtualClock clock{QDateTime(QDate(2024, 3, 31), QTime(23, 59, 50))};
};

TEST_F(TrafficStoreTest, PrunesDaysOlderThanThirtyDaysAtTheFirstLoad) {
  // Counted back from 31 March, 1 March is exactly 30 days old and stays, while 29 February is 31
  // days old and goes.
  prefs->setString(kTrafficDayPrefix + "20240301", "1,1");
  prefs->setString(kTrafficDayPrefix + "20240229", "2,2");
  prefs->setString(kTrafficLifetimeKey, "100,200");
  TrafficStore store(clock, [this] { return prefs; });
  store.loadTrafficStore();
  EXPECT_TRUE(prefs->contains(kTrafficDayPrefix + "20240301"));
  EXPECT_FALSE(prefs->contains(kTrafficDayPrefix + "20240229"));
  EXPECT_EQ(store.lifetimeUp(), 100);
  EXPECT_EQ(store.lifetimeDown(), 200);
  EXPECT_EQ(store.dayKey(), "20240331");
}

TEST_F(TrafficStoreTest, MidnightSavesTheOldDayAndTheNewDayStartsAtItsFirstGrowth) {
  TrafficStore store(clock, [this] { return prefs; });
  // The arguments are running totals, not increments: the store works out the growth itself, so
  // 100 followed by 150 adds 50.
  store.addTrafficDelta(100, 1000);  // first save (the last save was long ago)
  EXPECT_EQ(prefs->getString(kTrafficDayPrefix + "20240331"), "100,1000");
  store.addTrafficDelta(150, 1500);  // within 10 s: not saved yet
  EXPECT_EQ(prefs->getString(kTrafficDayPrefix + "20240331"), "100,1000");
  clock.advance(15s);  // past midnight
  // The growth from 150 to 170 is seen after midnight and belongs to the new day, so the old day
  // is saved with 150 and the new one starts at 20. The lifetime total runs on across the change.
  store.addTrafficDelta(170, 1700);
  EXPECT_EQ(prefs->getString(kTrafficDayPrefix + "20240331"), "150,1500");
  EXPECT_EQ(store.dayKey(), "20240401");
  EXPECT_EQ(store.dayUp(), 20);
  EXPECT_EQ(store.dayDown(), 200);
  EXPECT_EQ(store.lifetimeUp(), 170);
  // Growth since the last save is written at exit.
  store.addTrafficDelta(180, 1800);
  store.saveAtExit();
  EXPECT_EQ(prefs->getString(kTrafficDayPrefix + "20240401"), "30,300");
  EXPECT_EQ(prefs->getString(kTrafficLifetimeKey), "180,1800");
}

TEST_F(TrafficStoreTest, TotalsThatBeginAgainCountFromTheirNewValue) {
  TrafficStore store(clock, [this] { return prefs; });
  store.addTrafficDelta(500, 500);
  // 40 is less than the last total of 500, so it counts in full: 500 + 40 = 540 up and 500 + 60 =
  // 560 down.
  store.addTrafficDelta(40, 60);  // the totals began again
  EXPECT_EQ(store.dayUp(), 540);
  EXPECT_EQ(store.dayDown(), 560);
}

TEST(SessionTotalsTest, BaselineRetakenAfterDisconnectAndResetWhenTheCoreRestarted) {
  SessionTotals totals;
  EXPECT_EQ(totals.fromRaw(100, 200), (std::pair<std::int64_t, std::int64_t>{100, 200}));
  totals.resetBaseline();  // a disconnect
  // The first reading after the reset becomes the baseline and shows as zero; the next one counts
  // from it, 170 - 150 = 20 and 300 - 260 = 40. The very first reading of all has no baseline and
  // counts in full.
  EXPECT_EQ(totals.fromRaw(150, 260), (std::pair<std::int64_t, std::int64_t>{0, 0}));
  EXPECT_EQ(totals.fromRaw(170, 300), (std::pair<std::int64_t, std::int64_t>{20, 40}));
  // A raw value below the baseline of 150 can only come from counters that started again, so the
  // baseline drops to zero and later readings pass through unchanged.
  EXPECT_EQ(totals.fromRaw(5, 7), (std::pair<std::int64_t, std::int64_t>{5, 7}));  // restart
  EXPECT_EQ(totals.fromRaw(6, 9), (std::pair<std::int64_t, std::int64_t>{6, 9}));
}

}  // namespace
}  // namespace vusk
