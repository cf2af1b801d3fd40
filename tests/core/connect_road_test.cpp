// The connect and disconnect road on the virtual clock, with a scripted launcher standing in
// for the core process: the 60 s watchdog, a disconnect during a stalled start, latest-wins
// setup, the dead-core watchdog, the session ticker and the settings watcher's choice.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/app_controller.h"
#include "core/connect_errors.h"
#include "core/core_settings_watcher.h"
#include "core/external_core_handler.h"
#include "core/runtime_state.h"
#include "core_test_support.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "net/async_slot.h"
#include "support/log_capture.h"
#include "scripted_core_rig.h"
#include "state/app_holders.h"
#include "state/views.h"
#include "support/await.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// State shared between a test and the launcher it scripts. It lives in the fixture, so start
// numbers and results go on counting if another launcher is built.
struct RoadScript {
  std::vector<bool> results;  // per start; true when exhausted
  int starts = 0;
  std::optional<AsyncSlot<bool>> gate;  // while set and open, a start waits for it
  // Points to the launcher built last, which lets a test crash the core from outside. The "class"
  // keyword also declares the type, which is defined below.
  class RoadLauncher* current = nullptr;
};

class RoadLauncher final : public test::StateKeepingLauncher {
 public:
  explicit RoadLauncher(RoadScript& script) : script_(script) { script_.current = this; }
  QCoro::Task<bool> start(QString) override {
    // The number is taken before the wait, so a stalled start keeps its own place in the results
    // even if another start comes in meanwhile.
    const int n = script_.starts++;
    set(MihomoState::starting);
    // What the gate is set to does not matter, only that it is set: the outcome comes from the
    // results. A gate that was set stays so, and later starts pass through it.
    if (script_.gate) co_await *script_.gate;
    // Read after the wait, so a test may still fill in the results while a start is stalled.
    const bool ok = n < static_cast<int>(script_.results.size()) ? script_.results[n] : true;
    set(ok ? MihomoState::running : MihomoState::crashed);
    co_return ok;
  }
  QCoro::Task<void> stop() override {
    set(MihomoState::stopping);
    set(MihomoState::stopped);
    co_return;
  }
  std::optional<QString> failureReason() const override {
    // The leading blank lines make the reader of this text skip to the first line that has
    // content.
    return QStringLiteral("\n  \nFATAL listen failed: scripted");
  }
  QMap<QString, QString> exitInformation() const override { return {{"core_exit_code", "2"}}; }
  QString kind() const override { return QStringLiteral("scripted"); }

 private:
  RoadScript& script_;
};

class RoadTest : public test::ScriptedCoreRig {
 protected:
  void SetUp() override {
    // Log lines are collected because several outcomes, such as a watchdog firing, are checked by
    // their text.
    setLogEntryConsumer([this](const AppLogEntry& e) { logs << e.payload; });
    fakes.builder.build = [this](ClashConfig) -> QCoro::Task<SetupParams> {
      ++builds;
      SetupParams p;
      p.config = test::standInConfig(mixedPort);
      co_return p;
    };
    startRig([this] { return std::make_unique<RoadLauncher>(script); });
    // Set after the rig has started, since the handler is used here. Through this hook the handler
    // can end a session without calling the controller directly.
    handler->hooks().disconnectQuietly = [this] {
      return controller->updateStatus(false, true, false);
    };
    // Start with the profile and settings in place.
    useProfile("1700000000000");
  }
  void TearDown() override {
    // A start still waiting at the gate is let go first and given a second to finish, while the
    // script it refers to and the rig are still there. The log consumer goes last because it
    // writes into this fixture.
    if (script.gate && !script.gate->isSet()) script.gate->set(false);
    pump(1s);
    stopRig();
    setLogEntryConsumer(nullptr);
  }

  // Moves virtual time in small steps, letting real events run in between.
  void pump(Millis span, Millis step = 10ms) {
    // Events run before each step and once after the last, so a timer that falls due is handled
    // before the clock moves on. One big advance would let work that was started by a timer miss
    // its own deadlines. The span is rounded up to whole steps: 25 ms in steps of 10 moves 30.
    for (Millis t{0}; t < span; t += step) {
      QCoreApplication::processEvents();
      clock.advance(step);
    }
    QCoreApplication::processEvents();
  }
  bool logged(const QString& part) const {
    for (const auto& l : logs)
      if (l.contains(part)) return true;
    return false;
  }
  int errorToasts() const {
    int n = 0;
    // The comparison adds 1 for an error and 0 for other kinds.
    for (const auto& t : toasts.shown) n += t.kind == ToastKind::error;
    return n;
  }
  std::optional<std::int64_t> runTime() { return container.read(holders::runTimeProvider); }
  void restartsRunOutWhileConnected(bool restartsStart);

  RoadScript script;
  QStringList logs;
  // One port for the whole test: repeated builds give the same configuration, and a change seen by
  // the handler comes from the test itself.
  int mixedPort = test::freePort();
  int builds = 0;
};

TEST_F(RoadTest, ConnectTicksEverySecondAndDisconnectLeavesTheCoreRunning) {
  test::awaitTask(controller->updateStatus(true), clock, 30s);
  ASSERT_TRUE(session->connected());
  EXPECT_TRUE(handler->runState().coreRunning);
  EXPECT_TRUE(intent.wantConnected);
  ASSERT_TRUE(runTime());
  EXPECT_GE(*runTime(), 0);
  const auto ticks = session->ticks();
  pump(3s);
  // Three seconds must bring at least two ticks, not exactly three, because the pump need not
  // start on a tick.
  EXPECT_GE(session->ticks(), ticks + 2);
  EXPECT_GE(*runTime(), 2000);  // milliseconds

  test::awaitTask(controller->updateStatus(false), clock, 30s);
  EXPECT_FALSE(session->connected());
  EXPECT_FALSE(runTime());
  EXPECT_TRUE(container.read(holders::trafficsProvider).items.empty());
  EXPECT_TRUE(handler->runState().coreRunning);  // only the listener went down
  EXPECT_FALSE(intent.wantConnected);
  // The tick count is taken after the disconnect has completed, so an unchanged count shows that
  // the ticker was stopped and not just hidden.
  const auto after = session->ticks();
  pump(3s);
  EXPECT_EQ(session->ticks(), after);
  EXPECT_EQ(errorToasts(), 0);
}

// A node failure asks the running core to flush its DNS cache, at most once every 90 s; with
// no core running nothing is asked and the next failure may flush at once.
TEST_F(RoadTest, NodeFailuresFlushTheCoresDnsAtMostOnceEveryNinetySeconds) {
  // The log line written for a flush is the evidence counted here.
  const auto flushLines = [this] {
    int n = 0;
    for (const auto& l : logs) n += l.contains(QStringLiteral("[dns] 节点连不上(burst) → "));
    return n;
  };
  auto fail = [this] {
    test::awaitTask(controller->nodeFailureRepull().repullOnNodeFailure(QStringLiteral("burst")),
                    clock, 30s);
    // The flush goes on after the awaited call returns, so it gets time to reach its log line.
    pump(3s);
  };
  fail();
  EXPECT_EQ(flushLines(), 0);  // no core yet
  test::awaitTask(controller->updateStatus(true), clock, 30s);
  ASSERT_TRUE(handler->runningClient());
  fail();
  EXPECT_EQ(flushLines(), 1);
  // With the 3 s pumped by the last failure, this one comes about 63 s after the flush and is held
  // back. The next comes 3 + 31 s later, at about 97 s, and passes: the held-back failure did not
  // start the 90 s again.
  clock.advance(60s);
  fail();
  EXPECT_EQ(flushLines(), 1);
  clock.advance(31s);
  fail();
  EXPECT_EQ(flushLines(), 2);
}

TEST_F(RoadTest, ConnectWhileQuittingIsDroppedWithoutIntent) {
  intent.quitting = true;
  test::awaitTask(controller->updateStatus(true), clock, 1s);
  EXPECT_FALSE(intent.wantConnected);
  // Neither counter moves, so the request is turned away before it records an intent or starts a
  // run.
  EXPECT_EQ(intent.intentCounter, 0u);
  EXPECT_EQ(controller->connectGeneration(), 0u);
  EXPECT_TRUE(logged(QString::fromUtf8("正在退出,忽略连接请求")));
}

TEST_F(RoadTest, GuardBlockChangesNothing) {
  // The guard is asked before the generation is raised, so a refusal leaves no trace of a run and
  // the core is not touched.
  fakes.guard.allows = [](bool) { return false; };
  test::awaitTask(controller->updateStatus(true), clock, 1s);
  EXPECT_EQ(controller->connectGeneration(), 0u);
  EXPECT_EQ(script.starts, 0);
  EXPECT_FALSE(session->connected());
}

TEST_F(RoadTest, BodyLongerThanSixtySecondsIsReapedAndTheNextRequestRuns) {
  script.gate.emplace();
  // The first result belongs to the stalled start and the second to the queued request.
  script.results = {false, true};
  auto first = controller->updateStatus(true);
  auto second = controller->updateStatus(true);
  // The watchdog is checked from both sides: silent at 59 s, fired by 61 s. Steps of 100 ms keep
  // the long wait cheap.
  pump(59s, 100ms);
  EXPECT_FALSE(logged(QString::fromUtf8("连接看门狗 60s 超时")));
  pump(2s, 100ms);
  EXPECT_TRUE(logged(QString::fromUtf8("连接看门狗 60s 超时")));
  // The first request completes here although its start is still held at the gate: the watchdog
  // gives up the body instead of waiting for it.
  test::awaitTask(std::move(first), clock, 10s);
  ASSERT_EQ(toasts.shown.size(), 1u);
  EXPECT_EQ(toasts.shown[0].text, connectTimeoutResetMessage());
  EXPECT_FALSE(session->connected());
  // The stalled start ends; the queued request's setup runs next and connects.
  script.gate->set(false);
  test::awaitTask(std::move(second), clock, 30s);
  EXPECT_TRUE(session->connected());
  EXPECT_EQ(script.starts, 2);
  // The abandoned body's late start failure is stale: no second toast.
  EXPECT_EQ(errorToasts(), 1);
}

struct StalledCase {
  const char* name;
  bool startSucceeds;
};

// Whether the stalled start succeeds or fails in the end, a disconnect made in between must win. A
// late success must not bring the session up, and a late failure must not show an error.
class StalledStart : public RoadTest, public ::testing::WithParamInterface<StalledCase> {};

TEST_P(StalledStart, DisconnectDuringAStalledStartEndsItQuietly) {
  script.gate.emplace();
  script.results = {GetParam().startSucceeds};
  auto connect = controller->updateStatus(true);
  pump(2s);
  auto disconnect = controller->updateStatus(false);
  pump(1s);
  // By now the disconnect has been waiting for a second. Opening the gate gives the start its
  // scripted result after the user has already changed their mind.
  script.gate->set(true);
  test::awaitTask(std::move(connect), clock, 30s);
  test::awaitTask(std::move(disconnect), clock, 30s);
  pump(70s, 100ms);  // past the watchdog: nothing more may happen
  EXPECT_FALSE(session->connected());
  EXPECT_FALSE(runTime());
  EXPECT_EQ(errorToasts(), 0);
  EXPECT_FALSE(intent.wantConnected);
}

INSTANTIATE_TEST_SUITE_P(Road, StalledStart,
                         ::testing::Values(StalledCase{"startFails", false},
                                           StalledCase{"startSucceeds", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoadTest, CoreStartFailureShowsItsFirstLineAndResets) {
  script.results = {false};
  test::awaitTask(controller->updateStatus(true), clock, 30s);
  EXPECT_FALSE(session->connected());
  ASSERT_EQ(toasts.shown.size(), 1u);
  EXPECT_EQ(toasts.shown[0].kind, ToastKind::error);
  EXPECT_FALSE(toasts.shown[0].text.isEmpty());
  EXPECT_TRUE(logged(QString::fromUtf8("[updateStatus] 内核启动失败(")));
  EXPECT_FALSE(handler->runState().coreRunning);
}

TEST_F(RoadTest, ConfigurationWithoutRealNodesIsRefusedBeforeTheCore) {
  // The one proxy here is the built-in fallback entry, which does not count as a node. The check
  // comes before the launcher, hence no start at all.
  fakes.builder.build = [](ClashConfig) -> QCoro::Task<SetupParams> {
    SetupParams p;
    p.config = Json::parse(R"({"mixed-port": 7890, "proxies": [
      {"name": "__vusk_api_fallback__", "type": "socks5", "server": "192.0.2.9", "port": 1}]})");
    co_return p;
  };
  test::awaitTask(controller->updateStatus(true), clock, 30s);
  EXPECT_EQ(script.starts, 0);
  EXPECT_TRUE(logged(QString::fromUtf8("配置里没有真节点,放弃起核")));
  ASSERT_EQ(toasts.shown.size(), 1u);
  EXPECT_EQ(toasts.shown[0].text, noAvailableNodesMessage());
}

TEST_F(RoadTest, ThreeQuickSetupsDropTheMiddleOneAndSameParametersDoNotRestart) {
  script.gate.emplace();
  auto params = [this](int port) {
    SetupParams p;
    p.config = test::standInConfig(port);
    return p;
  };
  const int p1 = test::freePort();
  // The first setup is held at the gate, so the second waits and the third takes its place. Three
  // calls make two runs, and the callers of the second and third get the same answer.
  auto a = handler->setupConfig(params(p1));
  auto b = handler->setupConfig(params(p1 + 1));
  auto c = handler->setupConfig(params(p1 + 2));
  script.results = {true, false};  // the second run fails: both later callers get its error
  pump(100ms);
  script.gate->set(true);
  // An empty text means success; a failure comes back as JSON text and not as an exception.
  EXPECT_EQ(test::awaitTask(std::move(a), clock, 30s), "");
  const QString second = test::awaitTask(std::move(b), clock, 30s);
  const QString third = test::awaitTask(std::move(c), clock, 30s);
  EXPECT_TRUE(second.contains(QStringLiteral("\"type\":\"error\""))) << second.toStdString();
  EXPECT_EQ(second, third);
  EXPECT_EQ(handler->runState().setupRuns, 2);
  EXPECT_EQ(script.starts, 2);
  // The failed run also clears what the first run had applied. Otherwise a retry could be taken
  // for unchanged and be skipped with no core running.
  EXPECT_FALSE(handler->runState().appliedParams);

  // The last parameters once more: this time the core comes up with them.
  EXPECT_EQ(test::awaitTask(handler->setupConfig(params(p1 + 2)), clock, 30s), "");
  ASSERT_TRUE(handler->runState().appliedParams);
  EXPECT_EQ(handler->runState().appliedParams->config["mixed-port"].get<int>(), p1 + 2);
  EXPECT_EQ(script.starts, 3);

  // The same parameters on a running core: the answer is success again, but the count of starts
  // stays at 3.
  test::LogCapture capture;
  EXPECT_EQ(test::awaitTask(handler->setupConfig(params(p1 + 2)), clock, 30s), "");
  EXPECT_EQ(script.starts, 3);
  EXPECT_EQ(capture.count(QString::fromUtf8("配置未变化,跳过内核重载")), 1);
}

// Connected, the core dies and no restart brings it back: the moment the last one has failed
// the session ends (no run time, so the desktop's proxy goes back with it) and one message says
// why; the recorded intent stays.
void RoadTest::restartsRunOutWhileConnected(bool restartsStart) {
  test::awaitTask(controller->updateStatus(true), clock, 30s);
  ASSERT_TRUE(session->connected());
  const auto counter = intent.intentCounter;
  const int startsBefore = script.starts;
  // Results are looked up by start number, so the starts already made need entries too. After one
  // start, the failing variant holds {true, false, false, false}.
  script.results.assign(startsBefore, true);
  for (int i = 0; i < 3; ++i) script.results.push_back(restartsStart);
  script.current->set(MihomoState::crashed);
  // The three restarts, 0.5 s, 1.0 s and 1.5 s apart.
  for (int restart = 1; restart <= 3; ++restart) {
    // Waits up to 5 s for the next start, more than the longest gap between restarts, so a missing
    // restart fails the check below instead of hanging.
    for (int n = 0; script.starts < startsBefore + restart && n < 50; ++n) pump(100ms);
    ASSERT_EQ(script.starts, startsBefore + restart);
    // Still connected while a restart may yet bring the core back; a last restart that does
    // not start ends the session in the same moment.
    if (restart < 3 || restartsStart) {
      EXPECT_TRUE(session->connected()) << "restart " << restart;
    }
    if (restartsStart) {
      // The restarted core is left up for a moment before it dies again, so each death is one of a
      // core that had really come up.
      pump(100ms);
      script.current->set(MihomoState::crashed);
    }
  }
  pump(100ms);
  EXPECT_FALSE(session->connected());
  EXPECT_FALSE(runTime());
  EXPECT_EQ(errorToasts(), 1);
  EXPECT_TRUE(logged(QString::fromUtf8("自愈耗尽核仍死,回退 UI 到断开态")));
  // Losing the core is not a choice of the user: neither the counter nor the wish to be connected
  // changes.
  EXPECT_EQ(intent.intentCounter, counter);
  EXPECT_TRUE(intent.wantConnected);
  // One message, however long the core stays dead.
  pump(30s, 100ms);
  ASSERT_EQ(errorToasts(), 1);
  EXPECT_EQ(toasts.shown.back().text,
            userMessage("coreStoppedConnectionEnded",
                        "The core stopped and could not be restarted, so the connection ended"));
}

TEST_F(RoadTest, NoRestartStartsWhileConnected) { restartsRunOutWhileConnected(false); }

TEST_F(RoadTest, EveryRestartDiesAgainWhileConnected) { restartsRunOutWhileConnected(true); }

TEST_F(RoadTest, DeadCoreWhileDisconnectedDoesNothing) {
  test::awaitTask(controller->updateStatus(true), clock, 30s);
  test::awaitTask(controller->updateStatus(false), clock, 30s);
  const auto generation = controller->connectGeneration();
  // The first entry was used by the connect; any restart attempt after the crash fails. The 70 s
  // pumped afterwards leave time for the restarts and for a watchdog, had one been armed.
  script.results = {true, false, false, false};
  script.current->set(MihomoState::crashed);
  pump(70s, 100ms);
  EXPECT_EQ(controller->connectGeneration(), generation);
  EXPECT_FALSE(logged(QString::fromUtf8("自愈耗尽核仍死")));
}

TEST_F(RoadTest, SelfHealInProgressKeepsTheWatchdogWaitingInFiveSecondSteps) {
  test::awaitTask(controller->updateStatus(true), clock, 30s);
  ASSERT_TRUE(session->connected());
  // The pause is set before the crash, so the heal is put off and not tried at once. The watchdog
  // must tell this from a heal that has run out.
  pause.pause(QStringLiteral("power"), 30s);
  script.results = {true, true};
  script.current->set(MihomoState::crashed);
  pump(12s, 100ms);
  EXPECT_TRUE(logged(QString::fromUtf8("死核看门狗续等")));
  EXPECT_TRUE(session->connected());
  // Together with the 12 s before, this reaches 37 s, past the end of the 30 s pause. The second
  // result lets the deferred start succeed, and the watchdog is then disarmed.
  pump(25s, 100ms);  // the pause ends, the deferred heal brings the core back
  EXPECT_TRUE(handler->runState().coreRunning);
  EXPECT_TRUE(session->connected());
  EXPECT_FALSE(handler->runState().deadCoreWatchdogArmed);
  EXPECT_EQ(errorToasts(), 0);  // a heal that worked says nothing
}

TEST_F(RoadTest, EachRunCarriesItsOwnCorrelationId) {
  std::vector<QString> seen;
  // The guard runs inside the connect run, which makes it a place to read the id that belongs to
  // that run.
  fakes.guard.allows = [&seen](bool) {
    seen.push_back(currentCorrelationId().value_or(QString()));
    return true;
  };
  test::awaitTask(controller->updateStatus(true), clock, 30s);
  test::awaitTask(controller->updateStatus(false), clock, 30s);
  test::awaitTask(controller->updateStatus(true), clock, 30s);
  // Three requests but two ids: a disconnect does not ask the guard.
  ASSERT_EQ(seen.size(), 2u);
  const QRegularExpression form(QStringLiteral("^connect-[0-9a-z]+$"));
  EXPECT_TRUE(form.match(seen[0]).hasMatch()) << seen[0].toStdString();
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_FALSE(currentCorrelationId());  // nothing leaks outside the runs
}

TEST_F(RoadTest, BackgroundRebuildFailureWhileDisconnectedOnlyLogs) {
  const auto generation = controller->connectGeneration();
  // The label given here appears in brackets in the log line and the text of the exception ends
  // it. With no session to lose, no new run is started.
  test::awaitTask(
      controller->onBackgroundRebuildFailure(QStringLiteral("apply-profile"),
                                             std::make_exception_ptr(std::runtime_error("boom"))),
      clock, 5s);
  EXPECT_TRUE(logged(QString::fromUtf8("[apply-profile] 后台重建配置失败: boom")));
  EXPECT_EQ(controller->connectGeneration(), generation);
}

TEST_F(RoadTest, BackgroundRebuildFailureWithTheCoreGoneFallsBackQuietly) {
  test::awaitTask(controller->updateStatus(true), clock, 30s);
  ASSERT_TRUE(session->connected());
  // The core is stopped behind the session's back, so the session still counts as connected when
  // the failure arrives. That mismatch makes the handler fall back to disconnected.
  test::awaitTask(handler->stopCore(), clock, 5s);
  test::awaitTask(
      controller->onBackgroundRebuildFailure(QStringLiteral("update-debounce"),
                                             std::make_exception_ptr(std::runtime_error("gone"))),
      clock, 10s);
  EXPECT_FALSE(session->connected());
  EXPECT_TRUE(intent.wantConnected);  // no intent recorded
  EXPECT_TRUE(logged(QString::fromUtf8("已连接中内核已停 → 静默回退断开态")));
}

TEST_F(RoadTest, TwoApplyProfileCallsWithinTheDelayRunOnceWithTheLatestSilentFlag) {
  std::vector<bool> runs;
  fakes.reapplier.reapply = [&runs](bool silent) -> QCoro::Task<void> {
    runs.push_back(silent);
    co_return;
  };
  controller->applyProfile(false);
  pump(300ms);
  controller->applyProfile(true);
  // This is 800 ms after the first call and 500 ms after the second, and still nothing has run.
  // Within 200 ms more, one run comes with the flag of the second call.
  pump(500ms);
  EXPECT_TRUE(runs.empty());
  pump(200ms);
  EXPECT_EQ(runs, (std::vector<bool>{true}));
}

TEST_F(RoadTest, TunSwitchOnWhenAlreadyOnSchedulesSetupAndClearsTheDecline) {
  controller->setTunInstallDeclined(true);
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.patchClashConfig.tun.enable = true;
    return next;
  });
  // The setting is already on, so switching it on changes no value and no listener would react.
  // The setup has to be scheduled by the call itself.
  const Config before = container.read(holders::configHolder);
  controller->setTunEnabled(true);
  EXPECT_FALSE(controller->tunInstallDeclined());
  EXPECT_TRUE(debouncer.hasPendingTask(FunctionTag::setupClashConfig));
  EXPECT_TRUE(stateValuesEqual(container.read(holders::configHolder), before));
  // Cancelled so that the delayed setup does not run during the rest of the test or its teardown.
  debouncer.cancelTask(FunctionTag::setupClashConfig);
  controller->setTunEnabled(false);
  EXPECT_FALSE(container.read(holders::patchClashConfigProvider).tun.enable);
}

TEST_F(RoadTest, SelectionsAreRememberedExceptInSmartGroupsAndUnchangedDelaysPublishNothing) {
  Group smart;
  smart.name = "Auto";
  smart.type = GroupType::Smart;
  // Only "Auto" is listed as a group. "Proxy" is not in the list and is still remembered, so an
  // unknown group is treated like an ordinary one.
  setAppStateField(container, &AppState::groups, std::vector<Group>{smart});
  controller->rememberSelectedProxy("Auto", "node-a");
  controller->rememberSelectedProxy("Proxy", "node-b");
  const auto profile = container.read(holders::currentProfileProvider);
  ASSERT_TRUE(profile);
  EXPECT_TRUE(profile->selectedMap.find("Auto") == profile->selectedMap.end());
  ASSERT_TRUE(profile->selectedMap.find("Proxy") != profile->selectedMap.end());
  EXPECT_EQ(profile->selectedMap.find("Proxy")->second, "node-b");

  int published = 0;
  auto sub = container.holder(holders::delayDataSourceProvider)
                 .listen([&published](const auto&, const auto&) { ++published; });
  controller->setDelay("https://t", "node-a", 42);
  // The same delay again leaves the map equal, so listeners are not woken. Clearing the value to
  // nothing is a change and publishes.
  controller->setDelay("https://t", "node-a", 42);
  EXPECT_EQ(published, 1);
  controller->setDelay("https://t", "node-a", std::nullopt);
  EXPECT_EQ(published, 2);
}

// --- runtime state ---

TEST_F(RoadTest, LogBusDispatchesOnlyLogMessagesStampedAtReceipt) {
  std::vector<Log> got;
  const int id = coreMessageBus().addLogListener([&got](const Log& l) { got.push_back(l); });
  // Of these six messages two arrive: an object without a type, the delay, the unknown type and
  // the log with an unknown level are dropped. A log without any level is kept and gets the level
  // app.
  coreMessageBus().add(Json::object());
  coreMessageBus().add(Json::parse(R"({"type": "delay", "data": {"name": "x"}})"));
  coreMessageBus().add(Json::parse(R"({"type": "bogus", "data": {}})"));
  coreMessageBus().add(Json::parse(R"({"type": "log", "data": {"LogLevel": "loud"}})"));
  coreMessageBus().add(
      Json::parse(R"({"type": "log", "data": {"Payload": "hello", "dateTime": "1999-01-01"}})"));
  coreMessageBus().add(
      Json::parse(R"({"type": "log", "data": {"LogLevel": "warning", "Payload": "w"}})"));
  pump(50ms);
  // The bus is reached through a global function, so the listener must go before the local list it
  // writes to.
  coreMessageBus().removeLogListener(id);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].logLevel, LogLevel::app);
  EXPECT_EQ(got[0].payload, "hello");
  // The time inside the message is ignored in favour of the time of receipt.
  EXPECT_NE(got[0].dateTime, "1999-01-01");
  EXPECT_EQ(got[1].logLevel, LogLevel::warning);
}

TEST_F(RoadTest, LogListKeepsTheLastFiveHundredEntries) {
  // One entry more than the limit: "0" is pushed out, and "1" to "500" remain in order.
  for (int i = 0; i < 501; ++i) {
    Log l;
    l.payload = std::to_string(i);
    appendLogEntry(container, l);
  }
  // Entries are gathered and published later together, so a burst of log lines does not wake the
  // listeners once per line.
  EXPECT_TRUE(container.read(holders::logsProvider).items.empty());  // deferred
  pump(20ms);
  const auto& logsList = container.read(holders::logsProvider);
  ASSERT_EQ(logsList.size(), 500u);
  EXPECT_EQ(logsList.items.front().payload, "1");
  EXPECT_EQ(logsList.items.back().payload, "500");
}

TEST_F(RoadTest, DeleteProfileDataRemovesOnlyThatProfilesFilesAndRefusesOddIds) {
  const QString dir = QString::fromStdString(tempPath("profiles").string());
  QDir().mkpath(dir + "/providers/1700000000000/sub");
  QDir().mkpath(dir + "/providers/other");
  // Opening for writing creates the empty file, and the temporary closes it at the end of the
  // statement.
  QFile(dir + "/1700000000000.yaml").open(QIODevice::WriteOnly);
  QFile(dir + "/other.yaml").open(QIODevice::WriteOnly);
  QString favourites;
  test::awaitTask(deleteProfileData(dir, "1700000000000",
                                    [&favourites](const QString& id) { favourites = id; }),
                  5s);
  EXPECT_EQ(favourites, "1700000000000");
  EXPECT_FALSE(QFile::exists(dir + "/1700000000000.yaml"));
  EXPECT_FALSE(QDir(dir + "/providers/1700000000000").exists());
  EXPECT_TRUE(QFile::exists(dir + "/other.yaml"));
  // Already gone: completes without error.
  test::awaitTask(deleteProfileData(dir, "1700000000000"), 5s);
  // These ids are refused before anything is removed, since an id becomes part of a path. Joined
  // in the same way as above, an empty id would name the whole providers folder and ".." would
  // name its parent.
  for (const char* bad : {"..", "../profiles", "a/b", "", "x y", "providers/.."}) {
    EXPECT_THROW(test::awaitTask(deleteProfileData(dir, QString::fromUtf8(bad)), 5s),
                 std::invalid_argument)
        << bad;
  }
  EXPECT_TRUE(QDir(dir + "/providers/other").exists());
  EXPECT_TRUE(QFile::exists(dir + "/other.yaml"));
}

TEST_F(RoadTest, BootstrapDecisionAndAttemptRecord) {
  EXPECT_FALSE(needsBootstrapCore(container));  // a profile is current
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.currentProfileId.reset();
    return next;
  });
  // A bootstrap core is wanted when no profile is current and no session is running. A run time,
  // even a small one, counts as running.
  EXPECT_TRUE(needsBootstrapCore(container));
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(5));
  EXPECT_FALSE(needsBootstrapCore(container));
  auto prefs = SharedPreferences::load(tempPath("p/prefs.json"));
  recordBootstrapAttempt(*prefs, "1.2.3", 2, "api-only");
  EXPECT_EQ(prefs->getString(kBootstrapAttemptKey), "1.2.3#2#api-only");
  recordBootstrapAttempt(*prefs, "1.2.3", 3, "");
  EXPECT_EQ(prefs->getString(kBootstrapAttemptKey), "");
}

// --- the settings watcher ---

struct WatcherCase {
  const char* name;
  bool coreRunning;
  bool localDns;
  bool changeDnsMode;
  bool expectSetup;
};

class SettingsWatcher : public RoadTest, public ::testing::WithParamInterface<WatcherCase> {};

TEST_P(SettingsWatcher, TunSwitchChoosesHotUpdateOrFullSetup) {
  const auto& c = GetParam();
  if (c.coreRunning) {
    test::awaitTask(controller->updateStatus(true), clock, 30s);
    ASSERT_TRUE(handler->runState().coreRunning);
  }
  fakes.preferences.localDns = c.localDns;
  // The watcher starts after the connect, so the task found below comes from the one change made
  // here.
  CoreSettingsWatcher watcher(container, *controller, *handler, fakes.logForwarding);
  watcher.start();
  updateAppConfig(container, [&](const Config& cfg) {
    Config next = cfg;
    if (c.changeDnsMode)
      next.patchClashConfig.tun.dnsMode = TunDnsMode::hijack;
    else
      next.patchClashConfig.tun.enable = true;
    return next;
  });
  // The choice is made as soon as the setting changes, so it can be read from the pending task
  // without moving the clock. The two tasks exclude each other.
  EXPECT_EQ(debouncer.hasPendingTask(FunctionTag::setupClashConfig), c.expectSetup);
  EXPECT_EQ(debouncer.hasPendingTask(FunctionTag::updateClashConfig), !c.expectSetup);
  watcher.stop();
  debouncer.cancelTask(FunctionTag::setupClashConfig);
  debouncer.cancelTask(FunctionTag::updateClashConfig);
}

INSTANTIATE_TEST_SUITE_P(
    Road, SettingsWatcher,
    ::testing::Values(WatcherCase{"tunOnWithCoreRunning", true, false, false, false},
                      WatcherCase{"tunOnWithCoreStopped", false, false, false, true},
                      WatcherCase{"tunOnWithLocalDns", true, true, false, true},
                      WatcherCase{"dnsModeChange", true, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoadTest, BurstOfSettingChangesRunsOneHotUpdate) {
  test::awaitTask(controller->updateStatus(true), clock, 30s);
  int updates = 0;
  // The tun install call stands for one hot update and is counted. It is replaced after the
  // connect, so calls made while connecting do not count.
  fakes.tun.install = [this, &updates](bool) -> QCoro::Task<bool> {
    ++updates;
    co_return true;
  };
  CoreSettingsWatcher watcher(container, *controller, *handler, fakes.logForwarding);
  watcher.start();
  for (int port : {7001, 7002, 7003}) {
    updateAppConfig(container, [port](const Config& cfg) {
      Config next = cfg;
      next.patchClashConfig.mixedPort = port;
      return next;
    });
    pump(200ms);
  }
  // The last change was 200 ms ago and the first 600 ms ago, with no update yet. At 900 ms after
  // the last change there has been one, and the further 2 s bring no second.
  EXPECT_EQ(updates, 0);
  pump(700ms);
  EXPECT_EQ(updates, 1);
  pump(2s);
  EXPECT_EQ(updates, 1);
  watcher.stop();
}

TEST_F(RoadTest, ProfileSwitchResetsViewsUnlessAnImportRuns) {
  CoreSettingsWatcher watcher(container, *controller, *handler, fakes.logForwarding);
  watcher.start();
  // A stored delay shows whether the views were reset: it belongs to the old profile and has to go
  // with it.
  setAppStateField(container, &AppState::delayMap,
                   TextMap<TextMap<std::optional<std::int64_t>>>{{"u", {{"n", 10}}}});
  controller->importInProgress = true;
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.currentProfileId = "other";
    return next;
  });
  EXPECT_FALSE(container.read(holders::delayDataSourceProvider).empty());
  // Clearing the flag resets nothing by itself. The switch back to the first profile is a new
  // change and now clears the delays.
  controller->importInProgress = false;
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.currentProfileId = "1700000000000";
    return next;
  });
  EXPECT_TRUE(container.read(holders::delayDataSourceProvider).empty());
  watcher.stop();
}

}  // namespace
}  // namespace vusk
