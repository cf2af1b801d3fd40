// Batch and single delay tests against the stand-in core.
#include <gtest/gtest.h>

#include "core/delay_tests.h"
#include "foundation/state/state_container.h"
#include "stand_in_fixture.h"
#include "state/app_holders.h"
#include "state/group_views.h"
#include "support/log_capture.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

class DelayStandIn : public test::StandInFixture {
 protected:
  VirtualClock clock;
  state::Container container;
  int flushes = 0;
  bool flushOk = true;
  std::vector<QString> nodeFailures;
  int generations = 0;

  // The hooks capture the fixture, so the service must not outlive it. setDelays stays unset, so
  // results go to the container, where raw() finds them. flushOk is read when a flush runs, which
  // lets a test change the outcome between two batches.
  std::unique_ptr<AutoLatencyService> service() {
    LatencyHooks h;
    h.coreReadyForTests = [] { return true; };
    // A lambda coroutine keeps its captures in the closure, not in its own frame. This one has no
    // co_await and runs straight through, so it cannot resume after the closure is gone.
    h.flushDnsCache = [this]() -> QCoro::Task<bool> {
      ++flushes;
      co_return flushOk;
    };
    h.reportNodeFailure = [this](const QString& r) { nodeFailures.push_back(r); };
    h.advanceDelayGeneration = [this] { ++generations; };
    auto s = std::make_unique<AutoLatencyService>(clock, source(), std::move(h));
    s->activate(container);
    return s;
  }
  // Loads the core's groups into the state (rule mode).
  void loadGroups() {
    // Needs a running core. Without groups in the state a batch is refused and returns false.
    const auto groups = test::awaitTask(fetchProxyGroups(source()));
    setAppStateField(container, &AppState::groups, groups);
  }
  // Reads the result under the test URL currently set. A positive value is milliseconds, 0 marks a
  // running test, -1 a time-out, -2 a failed request, and an empty value means there is no result.
  std::optional<std::int64_t> raw(const std::string& node) {
    return rawDelayOf(container.read(holders::delayDataSourceProvider),
                      container.read(holders::appSettingProvider).testUrl, node);
  }
};

// The slow-handshake kinds wait longer, in any letter case; nothing else does.
TEST(DelayTimeouts, HysteriaAndTuicWaitLonger) {
  for (const char* t : {"HYSTERIA", "hysteria2", "Tuic"}) {
    EXPECT_EQ(singleTimeoutFor(t), 12000) << t;
    EXPECT_EQ(batchTimeoutFor(t), 24000) << t;
  }
  // "Hysteria3" shows that a shared prefix is not enough for the long limit; an unknown or empty
  // type gets the short one. In both classes the batch limit is twice the single one.
  for (const char* t : {"Shadowsocks", "Hysteria3", ""}) {
    EXPECT_EQ(singleTimeoutFor(t), 5000) << t;
    EXPECT_EQ(batchTimeoutFor(t), 10000) << t;
  }
}

// There is room for one registration, and a later page replaces the earlier. Release goes by the
// page's address, so the late teardown of a replaced page returns false and leaves the newer
// registration alone.
TEST_F(DelayStandIn, OnlyTheRegisteredPageOrContainerCanClearItsOwnRegistration) {
  auto svc = service();
  int olderTold = 0, newerTold = 0;
  // Only the addresses of these two serve as identities; their values play no part.
  const int olderPage = 0, newerPage = 0;
  svc->registerDelayTestPage(
      &olderPage, [&] { ++olderTold; }, "Proxy");
  svc->registerDelayTestPage(
      &newerPage, [&] { ++newerTold; }, "Auto");
  EXPECT_FALSE(svc->unregisterDelayTestPage(&olderPage)) << "the older page's teardown";
  EXPECT_EQ(svc->registeredPage(), &newerPage);
  EXPECT_EQ(svc->registeredGroupName(), "Auto");
  svc->notifyRegisteredPage();
  EXPECT_EQ(newerTold, 1);
  EXPECT_EQ(olderTold, 0);
  EXPECT_TRUE(svc->unregisterDelayTestPage(&newerPage));
  EXPECT_EQ(svc->registeredPage(), nullptr);
  EXPECT_EQ(svc->registeredGroupName(), std::nullopt);
  svc->notifyRegisteredPage();
  EXPECT_EQ(newerTold, 1) << "no callback after release";

  // The container reference: a container that took over stays when the older one lets go.
  state::Container other;
  svc->activate(other);
  svc->deactivate(container);
  EXPECT_TRUE(svc->active());
  EXPECT_EQ(svc->container(), &other);
  svc->deactivate(other);
  EXPECT_FALSE(svc->active());
}

TEST_F(DelayStandIn, SeventyNodesRunWithAtMostSixtyFourInFlight) {
  startCore(test::configWithNodes(70));
  loadGroups();
  auto svc = service();
  EXPECT_TRUE(test::awaitTask(svc->runBatchDelayTest(std::string("G"))));
  EXPECT_EQ(svc->maxObservedInFlight(), 64);
  EXPECT_EQ(raw("n0"), 42);
  EXPECT_EQ(raw("n69"), 42);
  EXPECT_EQ(generations, 1);
  // The running marks and the results went out in a few publications, not one per answer.
  EXPECT_LE(svc->publications(), 3);
  EXPECT_TRUE(nodeFailures.empty());
}

TEST_F(DelayStandIn, SmallGroupRunsAllAtOnceAndCachesPositiveResults) {
  test::LogCapture logs;
  startCore(test::configWithNodes(3), {{"delays", {{"n2", "timeout"}}}});
  loadGroups();
  auto svc = service();
  EXPECT_TRUE(test::awaitTask(svc->runBatchDelayTest(std::string("G"))));
  EXPECT_EQ(svc->maxObservedInFlight(), 3);
  EXPECT_EQ(raw("n2"), -1);
  // Right after: the two positive nodes are fresh, the failed one is tested again.
  EXPECT_TRUE(test::awaitTask(svc->runBatchDelayTest(std::string("G"))));
  EXPECT_EQ(logs.count(QStringLiteral("开始批量测试当前组 G：1/3 节点（forceTest=false）")), 1);
  // All fresh: skipped with the cache line.
  setFaults(Json::object());
  // Tests only n2, which now answers and becomes fresh. The run after it finds all three cached
  // and still returns true, so true does not mean that a node was tested.
  test::awaitTask(svc->runBatchDelayTest(std::string("G")));
  EXPECT_TRUE(test::awaitTask(svc->runBatchDelayTest(std::string("G"))));
  EXPECT_EQ(logs.count(QStringLiteral("组 G 全部 3 个节点缓存有效（2min 内已测过），跳过")), 1);
  // Forced: everything.
  EXPECT_TRUE(test::awaitTask(svc->runBatchDelayTest(std::string("G"), true)));
  EXPECT_EQ(logs.count(QStringLiteral("3/3 节点（forceTest=true）")), 1);
  // After two minutes the cache no longer holds.
  clock.advance(2min);
  EXPECT_TRUE(test::awaitTask(svc->runBatchDelayTest(std::string("G"))));
  // The two lines come from the very first batch and this one; those in between covered 1 of 3
  // nodes, were skipped, or were forced.
  EXPECT_EQ(logs.count(QStringLiteral("3/3 节点（forceTest=false）")), 2);
}

// A node that answered stays fresh for two whole minutes; failed and untested nodes are due.
TEST_F(DelayStandIn, RetestIsDueTwoWholeMinutesAfterTheLastAnswer) {
  startCore(test::configWithNodes(3), {{"delays", {{"n1", "timeout"}, {"n2", "error"}}}});
  loadGroups();
  auto svc = service();
  EXPECT_TRUE(svc->needsRetest("n0"));
  EXPECT_TRUE(test::awaitTask(svc->runBatchDelayTest(std::string("G"), true)));
  EXPECT_EQ(raw("n2"), -2);
  EXPECT_FALSE(svc->needsRetest("n0"));
  EXPECT_TRUE(svc->needsRetest("n1"));
  EXPECT_TRUE(svc->needsRetest("n2"));
  // The clock has not moved since the batch, so n0 is 119 s old here and still fresh; one more
  // second makes 120 s, and the limit itself already counts as due.
  clock.advance(119s);
  EXPECT_FALSE(svc->needsRetest("n0"));
  clock.advance(1s);
  EXPECT_TRUE(svc->needsRetest("n0"));
}

// Without a generation hook the batch moves the node-order epoch of its container, once per
// batch, after the results are in.
TEST_F(DelayStandIn, BatchMovesTheNodeOrderEpochOfItsContainer) {
  startCore(test::configWithNodes(4));
  loadGroups();
  // Pairs each new epoch with the delay n3 has at that moment. Had the epoch moved before the
  // results were written, the second half would not be 42.
  std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> seen;
  auto sub = container.holder(holders::nodeOrderEpochProvider)
                 .listen([&](const std::int64_t&, const std::int64_t& next) {
                   seen.emplace_back(next, raw("n3"));
                 });
  // The hooks are built by hand because service() sets advanceDelayGeneration, and this test needs
  // it unset.
  LatencyHooks h;
  h.coreReadyForTests = [] { return true; };
  AutoLatencyService svc(clock, source(), std::move(h));
  svc.activate(container);
  EXPECT_TRUE(test::awaitTask(svc.runBatchDelayTest(std::string("G"), true)));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<std::int64_t, std::optional<std::int64_t>>{1, 42}));
}

TEST_F(DelayStandIn, TwoRequestsForOneGroupMakeOneBatch) {
  startCore(test::configWithNodes(5));
  loadGroups();
  auto svc = service();
  // A QCoro task starts running at the call, before it is awaited, so the second request finds the
  // batch under way and joins it. Both get true, but only one batch is counted.
  auto first = svc->runBatchDelayTest(std::string("G"), true);
  auto second = svc->runBatchDelayTest(std::string("G"), true);
  EXPECT_TRUE(test::awaitTask(std::move(first)));
  EXPECT_TRUE(test::awaitTask(std::move(second)));
  EXPECT_EQ(svc->batchesStarted(), 1);
  // Released afterwards: the next request starts a new batch.
  EXPECT_TRUE(test::awaitTask(svc->runBatchDelayTest(std::string("G"), true)));
  EXPECT_EQ(svc->batchesStarted(), 2);
}

// A batch that ends by an error, whatever its type, still releases its group and wakes the
// request that joined it; the error is logged as the batch's failure.
TEST_F(DelayStandIn, AnyThrowEndsTheBatchAndWakesItsWaiters) {
  // One way to make a batch fail: `arm` replaces a hook with one that throws, and `logged` is the
  // text expected after the failure prefix. A standard exception is logged with its what() text,
  // any other type as "unknown error".
  struct Thrower {
    const char* where;
    std::function<void(LatencyHooks&)> arm;
    QString logged;
  };
  const std::vector<Thrower> throwers = {
      {"final publication throws an int",
       [](LatencyHooks& h) {
         // The count is shared so that copies of the hook keep one tally. Only the second call
         // throws, so the batch started afterwards is not hit again.
         auto calls = std::make_shared<int>(0);
         h.setDelays = [calls](const std::vector<Delay>&) {
           if (++*calls == 2) throw 7;
         };
       },
       QStringLiteral("unknown error")},
      {"generation hook throws a string",
       [](LatencyHooks& h) { h.advanceDelayGeneration = [] { throw std::string("gen"); }; },
       QStringLiteral("unknown error")},
      {"DNS flush throws an int",
       [](LatencyHooks& h) {
         h.flushDnsCache = []() -> QCoro::Task<bool> {
           throw 7;
           // Never reached, but it makes the lambda a coroutine. Without it the throw would leave
           // at the call itself instead of coming out of the awaited task.
           co_return true;
         };
       },
       QStringLiteral("unknown error")},
      {"DNS flush throws a standard error",
       [](LatencyHooks& h) {
         h.flushDnsCache = []() -> QCoro::Task<bool> {
           throw std::runtime_error("flush broke");
           co_return true;
         };
       },
       QStringLiteral("flush broke")},
  };
  startCore(test::configWithNodes(3), {{"defaultDelay", 0}});  // all fail: the flush runs
  loadGroups();
  for (const auto& t : throwers) {
    SCOPED_TRACE(t.where);
    test::LogCapture logs;
    LatencyHooks h;
    h.coreReadyForTests = [] { return true; };
    // Set before arm() so that a row can replace it. For the other rows a failed flush means no
    // repeat run.
    h.flushDnsCache = []() -> QCoro::Task<bool> { co_return false; };
    t.arm(h);
    AutoLatencyService svc(clock, source(), std::move(h));
    svc.activate(container);
    auto first = svc.runBatchDelayTest(std::string("G"), true);
    auto joined = svc.runBatchDelayTest(std::string("G"), true);
    // True although the batch failed: the result says that the batch ran, and the failure shows
    // only in the log.
    EXPECT_TRUE(test::awaitTask(std::move(first)));
    EXPECT_TRUE(test::awaitTask(std::move(joined), std::chrono::seconds(5)));
    EXPECT_EQ(svc.batchesStarted(), 1);
    EXPECT_EQ(logs.count(QStringLiteral("批量延迟测试失败 | ") + t.logged), 1);
    EXPECT_EQ(logs.count(QStringLiteral("批量延迟测试完成")), 0);
    // The group is free again: the next request starts a batch of its own.
    EXPECT_TRUE(test::awaitTask(svc.runBatchDelayTest(std::string("G"), true)));
    EXPECT_EQ(svc.batchesStarted(), 2);
  }
}

// A flush that takes a second of the clock; its state lives in its own frame, not in the hook
// that the going service takes with it.
QCoro::Task<bool> slowFlush(Clock& clock, bool& started) {
  // Raised before the sleep, so a test that sees it knows the batch has reached the flush. Both
  // parameters are references, and what they refer to has to outlive the sleep.
  started = true;
  co_await clock.sleep(1s);
  co_return true;
}

// The service going away in the middle of a batch still wakes the request that joined it.
TEST_F(DelayStandIn, ServiceGoneMidBatchWakesItsWaiters) {
  startCore(test::configWithNodes(3), {{"defaultDelay", 0}});
  loadGroups();
  bool flushing = false;
  LatencyHooks h;
  h.coreReadyForTests = [] { return true; };
  h.flushDnsCache = [this, &flushing] { return slowFlush(clock, flushing); };
  auto svc = std::make_unique<AutoLatencyService>(clock, source(), std::move(h));
  svc->activate(container);
  auto first = svc->runBatchDelayTest(std::string("G"), true);
  auto joined = svc->runBatchDelayTest(std::string("G"), true);
  // The nodes have to fail first, which takes turns of the event loop and not virtual time.
  ASSERT_TRUE(test::spinUntil([&] { return flushing; }));
  // The batch is suspended inside the flush at this point. The service goes first, and only then
  // does the clock end the sleep, so the batch resumes without its service.
  svc.reset();
  clock.advance(1s);
  EXPECT_TRUE(test::awaitTask(std::move(first)));
  EXPECT_TRUE(test::awaitTask(std::move(joined), std::chrono::seconds(5)));
}

TEST_F(DelayStandIn, AllFailedFlushesDnsOnceAndRetestsThenWaitsNinetySeconds) {
  test::LogCapture logs;
  startCore(test::configWithNodes(3), {{"defaultDelay", 0}});
  loadGroups();
  auto svc = service();
  EXPECT_TRUE(test::awaitTask(svc->runBatchDelayTest(std::string("G"), true)));
  EXPECT_EQ(flushes, 1);
  // The repeat belongs to the same batch: one batch started, yet the generation advanced twice.
  EXPECT_EQ(svc->batchesStarted(), 1);
  EXPECT_EQ(generations, 2);  // the batch and its one repeat
  EXPECT_EQ(logs.count(QStringLiteral("整组 3 个节点全部超时:已清内核 DNS 缓存,重新测一次")), 1);
  EXPECT_EQ(nodeFailures.size(), 2u);  // 100 % time-outs each run
  EXPECT_EQ(nodeFailures[0], QStringLiteral("批量测速大面积超时"));
  // 89 s after the flush all nodes fail again, but no second flush is made; one more second
  // completes the 90 s.
  clock.advance(89s);
  EXPECT_TRUE(test::awaitTask(svc->runBatchDelayTest(std::string("G"), true)));
  EXPECT_EQ(flushes, 1);
  clock.advance(1s);
  // The flush is now tried and counted but reports failure, so the nodes are not tested again.
  flushOk = false;
  EXPECT_TRUE(test::awaitTask(svc->runBatchDelayTest(std::string("G"), true)));
  EXPECT_EQ(flushes, 2);
  EXPECT_EQ(logs.count(QStringLiteral("清内核 DNS 缓存失败,不重测")), 1);
}

TEST_F(DelayStandIn, MassTimeoutNeedsMoreThanTwoAnswers) {
  startCore(test::configWithNodes(4),
            {{"delays", {{"n0", "timeout"}, {"n1", "timeout"}, {"n2", "timeout"}}}});
  loadGroups();
  auto svc = service();
  EXPECT_TRUE(test::awaitTask(svc->runBatchDelayTest(std::string("G"), true)));
  ASSERT_EQ(nodeFailures.size(), 1u);  // 3 of 4 = 75 %
  EXPECT_EQ(flushes, 0);               // one node answered
  nodeFailures.clear();
  // Both nodes time out, which is 100 %, but two answers are too few for a verdict. The nodes are
  // passed directly, without going through a group.
  std::vector<Proxy> two{{"n0", "ss", {}}, {"n1", "ss", {}}};
  test::awaitTask(svc->runDelayBatch(two, ""));
  EXPECT_TRUE(nodeFailures.empty());
}

TEST_F(DelayStandIn, ServiceAnswers503AsMinusTwo) {
  startCore(test::configWithNodes(3), {{"delays", {{"n1", "error"}}}});
  const Delay d = test::awaitTask(fetchNodeDelay(source(), "http://x/generate_204", "n1", 5000));
  EXPECT_EQ(d.value, -2);
  EXPECT_EQ(trayConnectivityText(d.value), QStringLiteral("Connectivity Test: failed"));
  EXPECT_EQ(test::awaitTask(fetchNodeDelay(source(), "http://x", "n0", 5000)).value, 42);
  // With the flag cleared the fetch gives no value at all instead of a failure code, which is how
  // the tray text can tell a stopped core from a failed test.
  running_ = false;
  const Delay none = test::awaitTask(fetchNodeDelay(source(), "http://x", "n0", 5000));
  EXPECT_EQ(none.value, std::nullopt);
  EXPECT_EQ(trayConnectivityText(none.value),
            QStringLiteral("Connectivity Test: core not running"));
  EXPECT_EQ(trayConnectivityText(120), QStringLiteral("Connectivity Test: 120 ms"));
  EXPECT_EQ(trayConnectivityText(-1), QStringLiteral("Connectivity Test: timed out"));
}

// Each step removes the reason for the refusal before it: service not active, no groups loaded, no
// testable node, then a mode without delay tests. No core is started, since all four calls are
// refused.
TEST_F(DelayStandIn, PreChecksAndUntestableGroups) {
  test::LogCapture logs;
  auto svc = std::make_unique<AutoLatencyService>(clock, source());
  EXPECT_FALSE(test::awaitTask(svc->runBatchDelayTest()));
  EXPECT_EQ(logs.count(QStringLiteral("服务未激活或ref为空")), 1);
  svc->activate(container);
  EXPECT_FALSE(test::awaitTask(svc->runBatchDelayTest()));
  EXPECT_EQ(logs.count(QStringLiteral("代理组数据尚未加载，跳过测试")), 1);
  Group builtins;
  builtins.name = "B";
  builtins.all = {Proxy{"DIRECT", "Direct", {}}, Proxy{"REJECT", "Reject", {}}};
  setAppStateField(container, &AppState::groups, std::vector<Group>{builtins});
  EXPECT_FALSE(test::awaitTask(svc->runBatchDelayTest(std::string("B"), true)));
  EXPECT_EQ(logs.count(QStringLiteral("组 B 无可测节点(全是内置伪出口),跳过")), 1);
  updateAppConfig(container, [](const Config& c) {
    Config n = c;
    n.patchClashConfig.mode = Mode::direct;
    return n;
  });
  EXPECT_FALSE(test::awaitTask(svc->runBatchDelayTest()));
  EXPECT_EQ(logs.count(QStringLiteral("当前模式(direct)不支持延迟测试")), 1);
}

TEST_F(DelayStandIn, CoreNotReadyWithinSixSecondsSkipsTheAutomaticBatch) {
  test::LogCapture logs;
  startCore(test::configWithNodes(3));
  loadGroups();
  LatencyHooks h;
  int asks = 0;
  h.coreReadyForTests = [&] {
    ++asks;
    return false;
  };
  AutoLatencyService svc(clock, source(), std::move(h));
  svc.activate(container);
  // The wait for readiness runs on the virtual clock, so the clock is handed to awaitTask, with 10
  // s to leave room beyond the six.
  EXPECT_FALSE(test::awaitTask(svc.runBatchDelayTest(std::string("G")), clock, 10s));
  EXPECT_EQ(asks, 16);
  EXPECT_EQ(logs.count(QStringLiteral("核 ~6s 内未就绪")), 1);
  EXPECT_EQ(svc.batchesStarted(), 0);
}

TEST_F(DelayStandIn, CurrentGroupByMode) {
  auto svc = service();
  Group global, a, b;
  global.name = "GLOBAL";
  a.name = "A";
  a.hidden = true;
  b.name = "B";
  // GLOBAL stands first on purpose for the check: in rule mode it is passed over despite its
  // place, and in global mode it is the one chosen.
  setAppStateField(container, &AppState::groups, std::vector<Group>{global, a, b});
  EXPECT_EQ(svc->currentGroupForDelayTest()->name, "B");  // rule: first visible non-GLOBAL
  updateAppConfig(container, [](const Config& c) {
    Config n = c;
    n.patchClashConfig.mode = Mode::global;
    return n;
  });
  EXPECT_EQ(svc->currentGroupForDelayTest()->name, "GLOBAL");
}

TEST_F(DelayStandIn, SingleTapKeepsTheRunningMarkForOneSecond) {
  startCore(test::configWithNodes(2));
  loadGroups();
  auto svc = service();
  std::vector<std::pair<Millis, std::optional<std::int64_t>>> writes;
  LatencyHooks h;
  // Records each write with its virtual time, so the gap between the running mark and the result
  // can be measured exactly.
  h.setDelays = [&](const std::vector<Delay>& d) {
    for (const auto& x : d) writes.emplace_back(clock.monotonic(), x.value);
  };
  AutoLatencyService tap(clock, source(), std::move(h));
  tap.activate(container);
  const Millis start = clock.monotonic();
  bool done = false;
  // The coroutine reaches its captures through this closure, so it has to be a named local that
  // outlives the task; a temporary lambda would be gone after the first suspension.
  auto run = [&]() -> QCoro::Task<void> {
    Proxy node{"n0", "ss", {}};  // named: GCC 12 mishandles temporaries in co_await
    co_await tap.traceDelayTap(node, std::nullopt);
    done = true;
  };
  auto task = run();
  // The answer comes at once (no virtual time passes); the mark then stays for a second.
  test::spinUntil([] { return false; }, 500);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].second, 0);
  // At 999 ms the result is still held back, and the last millisecond releases it: the mark stays
  // for exactly 1000 ms from the tap.
  clock.advance(999ms);
  EXPECT_EQ(writes.size(), 1u);
  clock.advance(1ms);
  // Advancing the clock makes the sleep due; turning the event loop gives the tap the chance to
  // finish.
  ASSERT_TRUE(test::spinUntil([&] { return done; }));
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].second, 42);
  EXPECT_EQ(writes[1].first - start, 1000ms);
}

}  // namespace
}  // namespace vusk
