// The quit road and the exit order on the virtual clock: single flight, the shutdown short
// cut, the restart wait, the disconnect retries with the quit-anyway dialog, every hung exit
// step ended by its own limit, and the system proxy given back at exit.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <memory>
#include <vector>

#include "controller_fakes.h"
#include "core/exit_handler.h"
#include "core/quit_coordinator.h"
#include "foundation/clock.h"
#include "foundation/serial_chain.h"
#include "support/await.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// Steps that never end by themselves; released at the end of the test so that no frame
// stays suspended.
class Gates {
 public:
  // The short spin of the event loop after the release lets the resumed coroutines run to their
  // end. The rigs declare their gates after the clock, so the clock still exists here.
  ~Gates() {
    for (auto& g : gates_) g.complete();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  QCoro::Task<void> hang() {
    SharedResult<void> gate;
    gates_.push_back(gate);
    // The gate goes in as a parameter because a coroutine copies its parameters into its frame,
    // while captures stay in the lambda object, which is gone once this statement ends. The copy
    // kept in gates_ must share its state with the one in the frame, or the destructor could not
    // end the wait.
    return [](SharedResult<void> g) -> QCoro::Task<void> { co_await g; }(gate);
  }
  QCoro::Task<bool> hangBool() {
    SharedResult<void> gate;
    gates_.push_back(gate);
    return [](SharedResult<void> g) -> QCoro::Task<bool> {
      co_await g;
      co_return true;
    }(gate);
  }

 private:
  std::vector<SharedResult<void>> gates_;
};

QCoro::Task<void> done() { co_return; }

// The hooks hold the rig's address, so a rig must stay where it was built. The coordinator is the
// last member and is therefore destroyed first, while the state its hooks touch still exists.
struct QuitRig {
  VirtualClock clock;
  Gates gates;
  QStringList log;
  bool connected = true;
  bool disconnectHangs = false;
  // Matters only together with disconnectHangs: the first attempt then hangs and later ones
  // succeed, which is how a retry that works is played.
  bool hangOnlyFirst = false;
  int disconnects = 0;
  int dialogs = 0;
  int exits = 0;
  int intents = 0;
  // Taken from the front, one for each dialog. Once the list is empty the dialog answers
  // quitAnyway, so a missing answer shows up in the dialog count and not as an endless retry.
  std::vector<QuitChoice> answers;
  std::vector<Millis> disconnectStarts;
  // Empty means no restart, an open gate means one under way, and a completed gate reads like
  // none. Gates does not know this one, so a test that leaves it open completes it at its end.
  std::optional<SharedResult<void>> restart;
  std::unique_ptr<QuitCoordinator> coordinator;

  QuitRig() {
    QuitCoordinator::Hooks h;
    h.recordQuitIntent = [this] { ++intents; };
    h.isConnected = [this] { return connected; };
    h.disconnect = [this]() -> QCoro::Task<void> {
      ++disconnects;
      disconnectStarts.push_back(clock.monotonic());
      if (disconnectHangs && (!hangOnlyFirst || disconnects == 1)) return gates.hang();
      connected = false;
      return done();
    };
    h.askQuitChoice = [this](QuitSource) -> QCoro::Task<QuitChoice> {
      ++dialogs;
      QuitChoice choice = answers.empty() ? QuitChoice::quitAnyway : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return [](QuitChoice c) -> QCoro::Task<QuitChoice> { co_return c; }(choice);
    };
    h.exitHandler = [this]() -> QCoro::Task<void> {
      ++exits;
      return done();
    };
    h.pendingRestart = [this]() -> std::optional<QCoro::Task<void>> {
      if (!restart || restart->isDone()) return std::nullopt;
      return [](SharedResult<void> r) -> QCoro::Task<void> { co_await r; }(*restart);
    };
    h.log = [this](const QString& l) { log << l; };
    coordinator = std::make_unique<QuitCoordinator>(clock, std::move(h));
  }
  int count(const QString& needle) const {
    int n = 0;
    for (const auto& l : log)
      if (l.contains(needle)) ++n;
    return n;
  }
};

// The second source is shutdown, which by itself would skip the disconnect. One hung disconnect,
// ended after its 10 s, followed by one exit shows that the first source keeps deciding.
TEST(QuitCoordinator, SecondRequestJoinsTheFirstAndIsNotActedOn) {
  QuitRig rig;
  rig.disconnectHangs = true;
  rig.answers = {QuitChoice::quitAnyway};
  auto first = requestQuit(*rig.coordinator, QuitSource::tray);
  auto second = requestQuit(*rig.coordinator, QuitSource::shutdown);
  test::awaitTask(std::move(first), rig.clock, 30s);
  test::awaitTask(std::move(second), rig.clock, 1s);
  EXPECT_EQ(rig.intents, 1);
  EXPECT_EQ(rig.exits, 1);
  EXPECT_EQ(rig.count("[quit] 退出(来源 "), 1);
  EXPECT_EQ(rig.log.front(), QStringLiteral("[quit] 退出(来源 tray)"));
  // The second source (shutdown) did not skip the disconnect of the first.
  EXPECT_EQ(rig.disconnects, 1);
  // A third request after the end still joins the finished quit.
  test::awaitTask(requestQuit(*rig.coordinator, QuitSource::windowClose), rig.clock, 1s);
  EXPECT_EQ(rig.exits, 1);
}

// The session is connected and a restart is left open, so a source that took the ordinary road
// would wait up to 50 s; the 1 s given to the await leaves no room for that.
TEST(QuitCoordinator, ShutdownAndUpdaterGoStraightToTheExit) {
  for (QuitSource source : {QuitSource::shutdown, QuitSource::updater}) {
    QuitRig rig;
    rig.restart = SharedResult<void>();
    test::awaitTask(rig.coordinator->quitOnce(source), rig.clock, 1s);
    EXPECT_EQ(rig.disconnects, 0) << quitSourceName(source).toStdString();
    EXPECT_EQ(rig.dialogs, 0);
    EXPECT_EQ(rig.exits, 1);
    EXPECT_EQ(rig.intents, 1);
    rig.restart->complete();
  }
}

TEST(QuitCoordinator, DisconnectedSessionSkipsRestartWaitAndDialog) {
  QuitRig rig;
  rig.connected = false;
  rig.restart = SharedResult<void>();
  test::awaitTask(rig.coordinator->quitOnce(QuitSource::windowClose), rig.clock, 1s);
  EXPECT_EQ(rig.disconnects, 0);
  EXPECT_EQ(rig.dialogs, 0);
  EXPECT_EQ(rig.exits, 1);
  EXPECT_EQ(rig.count("有进行中的内核重启"), 0);
  rig.restart->complete();
}

// Timeline: disconnect at 0 s, limit at 10 s, dialog says retry, second disconnect at about 10 s,
// limit at about 20 s, dialog says quitAnyway, exit.
TEST(QuitCoordinator, TwoTimedOutDisconnectsRetryThenQuitAnyway) {
  QuitRig rig;
  rig.disconnectHangs = true;
  rig.answers = {QuitChoice::retry, QuitChoice::quitAnyway};
  test::awaitTask(rig.coordinator->quitOnce(QuitSource::tray), rig.clock, 60s);
  // Must be fatal, since the lines below index the second start.
  ASSERT_EQ(rig.disconnects, 2);
  EXPECT_EQ(rig.dialogs, 2);
  EXPECT_EQ(rig.exits, 1);
  // The second attempt starts when the first one's 10 s ran out.
  EXPECT_GE(rig.disconnectStarts[1] - rig.disconnectStarts[0], 10000ms);
  EXPECT_LT(rig.disconnectStarts[1] - rig.disconnectStarts[0], 10500ms);
  EXPECT_EQ(rig.count("[quit] 断开失败/超时: "), 2);
  EXPECT_EQ(rig.count("[quit] 用户选择重试断开"), 1);
  EXPECT_EQ(rig.count("[quit] 用户选择仍然退出"), 1);
}

TEST(QuitCoordinator, RetrySucceedsWithoutAFurtherDialog) {
  QuitRig rig;
  rig.disconnectHangs = true;
  rig.answers = {QuitChoice::retry};
  rig.hangOnlyFirst = true;
  test::awaitTask(rig.coordinator->quitOnce(QuitSource::tray), rig.clock, 30s);
  EXPECT_EQ(rig.disconnects, 2);
  // The count is the real check: a second dialog would find no answers left, get quitAnyway and
  // still end in one exit.
  EXPECT_EQ(rig.dialogs, 1);
  EXPECT_EQ(rig.exits, 1);
}

// Builds its own coordinator with failing hooks and borrows only the rig's clock, gates and log.
// It is declared after the rig, so it is gone before the gates are released.
TEST(QuitCoordinator, FailingDialogAndFailingIntentStillQuit) {
  QuitRig rig;
  rig.disconnectHangs = true;
  QuitCoordinator::Hooks h;
  h.recordQuitIntent = [] { throw std::runtime_error("prefs gone"); };
  h.isConnected = [] { return true; };
  h.disconnect = [&rig] { return rig.gates.hang(); };
  // With no co_await or co_return in its body this lambda is no coroutine, so the error leaves the
  // call itself rather than the returned task. The coordinator has to catch it there and go on as
  // for quitAnyway.
  h.askQuitChoice = [](QuitSource) -> QCoro::Task<QuitChoice> {
    throw std::runtime_error("no window");
  };
  int exits = 0;
  h.exitHandler = [&exits]() -> QCoro::Task<void> {
    ++exits;
    return done();
  };
  h.log = [&rig](const QString& l) { rig.log << l; };
  QuitCoordinator coordinator(rig.clock, std::move(h));
  test::awaitTask(coordinator.quitOnce(QuitSource::cacheCorrupt), rig.clock, 30s);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(rig.count("[quit] 记录退出意图失败(继续): prefs gone"), 1);
  EXPECT_EQ(rig.count("[quit] 询问失败,按仍然退出处理: no window"), 1);
}

TEST(QuitCoordinator, WaitsAtMostFiftySecondsForAWakeRestart) {
  QuitRig rig;
  rig.restart = SharedResult<void>();
  auto quit = rig.coordinator->quitOnce(QuitSource::tray);
  rig.clock.advance(49000ms);
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.disconnects, 0);
  EXPECT_TRUE(rig.coordinator->asking());
  // A system terminate while waiting is logged and joins the running quit.
  auto terminate = rig.coordinator->quitOnce(QuitSource::appTerminate);
  // Checked before any further event runs: the line has to be written during the call to quitOnce,
  // not later when the joined quit ends.
  EXPECT_EQ(rig.count("[quit] 退出流程进行中又来了系统终止"), 1);
  test::awaitTask(std::move(quit), rig.clock, 5s);
  test::awaitTask(std::move(terminate), rig.clock, 1s);
  EXPECT_EQ(rig.disconnects, 1);
  EXPECT_GE(rig.disconnectStarts[0], 50000ms);
  EXPECT_EQ(rig.count("[quit] 有进行中的内核重启,等它结束再断开(最多 50s)"), 1);
  EXPECT_EQ(rig.count("[quit] 等进行中的操作: "), 1);
  rig.restart->complete();
}

TEST(QuitCoordinator, ARestartThatEndsLetsTheDisconnectRunAtOnce) {
  QuitRig rig;
  rig.restart = SharedResult<void>();
  auto quit = rig.coordinator->quitOnce(QuitSource::tray);
  rig.clock.advance(3000ms);
  rig.restart->complete();
  test::awaitTask(std::move(quit), rig.clock, 2s);
  ASSERT_EQ(rig.disconnects, 1);
  EXPECT_LT(rig.disconnectStarts[0], 4000ms);
  // This line belongs to a wait that ran out. Here the restart ended at 3 s, well inside the 50 s,
  // so it must be missing.
  EXPECT_EQ(rig.count("[quit] 等进行中的操作: "), 0);
}

// ------------------------------------------------------------------------------- exit

struct ExitRig {
  VirtualClock clock;
  Gates gates;
  QStringList log;
  QStringList order;
  std::vector<std::pair<QString, Millis>> ended;
  int supersedes = 0;
  int releasedPort = -1;
  bool windowDestroyed = false;
  test::FakeExitProxySteps proxy;
  test::FakeHelperCoreStopper helper;
  ExitHandler::Hooks hooks;

  ExitRig() {
    hooks.supersedeConnects = [this] { ++supersedes; };
    hooks.log = [this](const QString& l) { log << l; };
    hooks.destroyWindow = [this] { windowDestroyed = true; };
    hooks.mixedPortInEffect = [] { return 7890; };
  }
  int count(const QString& needle) const {
    int n = 0;
    for (const auto& l : log)
      if (l.contains(needle)) ++n;
    return n;
  }
};

TEST(ExitHandler, EveryHungStepEndsAtItsLimitAndTheWindowIsDestroyed) {
  ExitRig rig;
  // Stays at -1 if the hook is never called, which makes the 12 s check below fail.
  Millis coreStopStart{-1};
  Millis helperStopStart{-1};
  rig.hooks.savePreferences = [&] { return rig.gates.hang(); };
  rig.hooks.applyAutoSystemDns = [&](bool) { return rig.gates.hang(); };
  rig.proxy.freeze = [&] { return rig.gates.hang(); };
  // Ignores the limit it is handed, so the handler must bound the release on its own.
  rig.proxy.release = [&](int, Millis) { return rig.gates.hangBool(); };
  rig.hooks.markCoreExiting = [&] { rig.order << "markExiting"; };
  rig.hooks.setupInFlight = [&]() -> std::optional<QCoro::Task<void>> { return rig.gates.hang(); };
  rig.hooks.saveTrafficTotals = [&] { return rig.gates.hang(); };
  rig.hooks.stopCore = [&]() -> QCoro::Task<void> {
    coreStopStart = rig.clock.monotonic();
    return rig.gates.hang();
  };
  rig.helper.stop = [&]() -> QCoro::Task<bool> {
    helperStopStart = rig.clock.monotonic();
    return rig.gates.hangBool();
  };
  ExitHandler exit(rig.clock, rig.proxy, &rig.helper, rig.hooks);
  const Millis start = rig.clock.monotonic();
  test::awaitTask(exit.handleExit(), rig.clock, 40s);
  const Millis took = rig.clock.monotonic() - start;
  EXPECT_TRUE(rig.windowDestroyed);
  EXPECT_TRUE(exit.windowClosed());
  // Phase one is bounded by its longest branch: DNS 4 s + proxy idle 3 s + release 5 s, and
  // the 10 s setup wait, side by side.
  EXPECT_GE(coreStopStart - start, 12000ms);
  EXPECT_LT(coreStopStart - start, 12500ms);
  // Equal virtual times show that the two stops start side by side. Both hang, so one waiting for
  // the other would start only after a limit had run out.
  EXPECT_EQ(coreStopStart, helperStopStart);
  // 12 s for the first phase plus 3 s for the two stops, which share their time because they run
  // together: 15 s, not 18 s.
  EXPECT_GE(took, 15000ms);
  EXPECT_LT(took, 15500ms);
  EXPECT_EQ(rig.count("[handleExit] savePreferences 超时/失败: "), 1);
  EXPECT_EQ(rig.count("[handleExit] 还原系统 DNS 超时/失败: "), 1);
  EXPECT_EQ(rig.count("[handleExit] stopProxy 失败: "), 1);
  EXPECT_EQ(rig.count("[handleExit] mihomoCore.shutdown 超时/失败: "), 1);
  EXPECT_EQ(rig.supersedes, 1);
}

TEST(ExitHandler, SecondCallJoinsTheRunningExit) {
  ExitRig rig;
  int saves = 0;
  // The hung save keeps the first exit open while the second call arrives; a second pass would
  // raise saves to 2.
  rig.hooks.savePreferences = [&]() -> QCoro::Task<void> {
    ++saves;
    return rig.gates.hang();
  };
  ExitHandler exit(rig.clock, rig.proxy, &rig.helper, rig.hooks);
  auto first = exit.handleExit();
  auto second = exit.handleExit();
  EXPECT_TRUE(exit.inProgress());
  test::awaitTask(std::move(first), rig.clock, 5s);
  test::awaitTask(std::move(second), rig.clock, 1s);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(rig.supersedes, 1);
}

TEST(ExitHandler, CoreStopsOnlyAfterTheProxyWasReleased) {
  ExitRig rig;
  rig.hooks.applyAutoSystemDns = [&](bool on) -> QCoro::Task<void> {
    // The bool is formatted as a number, so switching off is logged as dns:0.
    rig.order << QStringLiteral("dns:%1").arg(on);
    return done();
  };
  rig.proxy.freeze = [&]() -> QCoro::Task<void> {
    rig.order << "freeze";
    return done();
  };
  rig.hooks.mixedPortInEffect = [] { return 7899; };  // the fallback port of the last start
  rig.proxy.release = [&](int port, Millis limit) -> QCoro::Task<bool> {
    rig.order << "release";
    rig.releasedPort = port;
    EXPECT_EQ(limit, 5000ms);
    return [](Clock& c) -> QCoro::Task<bool> {
      co_await c.sleep(1000ms);
      co_return true;
    }(rig.clock);
  };
  rig.hooks.stopCore = [&]() -> QCoro::Task<void> {
    rig.order << "stopCore";
    return done();
  };
  rig.helper.stop = [&]() -> QCoro::Task<bool> {
    rig.order << "stopHelper";
    return [](Clock& c) -> QCoro::Task<bool> {
      co_await c.sleep(10ms);
      // A false answer from the helper is not reported as a failure: the log has to be empty at
      // the end of this test.
      co_return false;
    }(rig.clock);
  };
  ExitHandler exit(rig.clock, rig.proxy, &rig.helper, rig.hooks);
  test::awaitTask(exit.handleExit(), rig.clock, 10s, 10ms);
  EXPECT_EQ(rig.order, (QStringList{"dns:0", "freeze", "release", "stopCore", "stopHelper"}));
  EXPECT_EQ(rig.releasedPort, 7899);
  EXPECT_TRUE(rig.windowDestroyed);
  EXPECT_TRUE(rig.log.isEmpty()) << rig.log.join('\n').toStdString();
}

TEST(AutoSystemDnsSwitch, StepsRunInOrderAndAFailureDoesNotBreakTheChain) {
  VirtualClock clock;
  QStringList steps;
  // The switch hands its callback the opposite of what was requested: applyAutoSystemDns(true)
  // arrives as restore=0, and false as restore=1.
  AutoSystemDnsSwitch dns([&](bool restore) -> QCoro::Task<void> {
    steps << QStringLiteral("restore=%1").arg(restore);
    // The size is 1 only in the first run, so that one fails and the second must still get its
    // turn after it.
    if (steps.size() == 1) throw std::runtime_error("platform failed");
    co_await clock.sleep(10ms);
  });
  auto a = dns.applyAutoSystemDns(true);
  auto b = dns.applyAutoSystemDns(false);
  test::awaitTask(std::move(a), clock, 1s, 5ms);
  test::awaitTask(std::move(b), clock, 1s, 5ms);
  EXPECT_EQ(steps, (QStringList{"restore=0", "restore=1"}));
  EXPECT_FALSE(dns.lastRequested());
}

}  // namespace
}  // namespace vusk
