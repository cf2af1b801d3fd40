// Quit, exit and wake through the real app controller and core owner, on the virtual clock
// with a scripted core launcher.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>

#include "core/app_controller.h"
#include "core/controller_lifecycle.h"
#include "core/external_core_handler.h"
#include "core_test_support.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/toasts.h"
#include "net/async_slot.h"
#include "scripted_core_rig.h"
#include "state/app_holders.h"
#include "state/views.h"
#include "support/await.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// Drives quit, exit, wake recovery and debounced setups through the real controller and core
// owner, with a launcher that only flips its state and counts its starts. The fixture wires the
// lifecycle over the rig's parts and replaces the quit dialog, the proxy release and the window's
// end with recorders. Tests connect first where they need a core, may block the status chain with
// a gate, and then await the work on the virtual clock, so time limits are measured exactly and
// without real waiting. Teardown has to open the gate before it takes the rig apart.
class QuietLauncher final : public test::StateKeepingLauncher {
 public:
  explicit QuietLauncher(int& starts) : starts_(starts) {}
  QCoro::Task<bool> start(QString) override {
    // Counted in the fixture, because the rig's factory makes the launchers and a test has no hold
    // on them.
    ++starts_;
    set(MihomoState::running);
    co_return true;
  }
  QCoro::Task<void> stop() override {
    set(MihomoState::stopped);
    co_return;
  }
  std::optional<QString> failureReason() const override { return std::nullopt; }
  QMap<QString, QString> exitInformation() const override { return {}; }
  QString kind() const override { return QStringLiteral("quiet"); }

 private:
  int& starts_;
};

// The members at the end are what tests read or script: counts of starts, dialogs and destroyed
// windows, the released ports, and the answers the quit dialog will give.
class LifecycleTest : public test::ScriptedCoreRig {
 protected:
  void SetUp() override {
    prefs = std::make_unique<PreferencesStore>(
        SharedPreferences::load(tempPath("prefs.json").string()));
    // The generated configuration and the profile below use the same mixedPort, so a test can
    // compare a released port with that one number.
    fakes.builder.build = [this](ClashConfig) -> QCoro::Task<SetupParams> {
      SetupParams p;
      p.config = test::standInConfig(mixedPort);
      co_return p;
    };
    startRig([this] { return std::make_unique<QuietLauncher>(starts); });
    useProfile("1700000000000", [this](Config& c) { c.patchClashConfig.mixedPort = mixedPort; });
    ControllerLifecycle::Hooks h;
    h.askQuitChoice = [this](QuitSource) -> QCoro::Task<QuitChoice> {
      const std::size_t n = dialogs++;
      // Answers are used in order, and once they run out the choice is quitAnyway. A test that
      // scripts none, or too few, still ends instead of asking for a retry forever.
      co_return n < answers.size() ? answers[n] : QuitChoice::quitAnyway;
    };
    fakes.exitProxy.release = [this](int port, Millis) -> QCoro::Task<bool> {
      releasedPorts.push_back(port);
      co_return true;
    };
    h.destroyWindow = [this] { ++windowsDestroyed; };
    // The lifecycle is built over the rig's controller, handler and session, so it comes after
    // startRig and must be gone before stopRig.
    lifecycle = std::make_unique<ControllerLifecycle>(
        ControllerLifecycle::Parts{clock, *controller, *handler, *session, intent, pause, *prefs,
                                   container, debouncer},
        fakes.exitProxy, &fakes.helper, h);
  }
  void TearDown() override {
    // Work parked behind the gate must be let go first. The check skips the opening when a test
    // has already done it.
    if (!chainGate.isSet()) chainGate.set(true);
    // A second of virtual time lets the released jobs run to their end while the objects they use
    // still exist.
    test::awaitTask(clock.delay(1s), clock, 5s);
    lifecycle.reset();
    stopRig();
  }
  void connect() {
    test::awaitTask(controller->updateStatus(true), clock, 30s);
    // A failed ASSERT leaves only this helper, not the test that called it; the test goes on and
    // is reported as failed.
    ASSERT_TRUE(session->connected());
  }
  // Holds the status chain until the gate opens: a disconnect queued behind it hangs.
  void holdStatusChain() {
    std::function<QCoro::Task<void>()> job = [this]() -> QCoro::Task<void> { co_await chainGate; };
    // The task is kept in the fixture, since it can't finish before the gate opens.
    held.push_back(controller->serialiseOnAppController(std::move(job)));
  }
  bool markerStored() {
    const auto v =
        test::awaitTask(prefs->prefsGetString(QString::fromLatin1(kWakeRecoveryMarkerKey)));
    return v.has_value();
  }

  int mixedPort = test::freePort();
  int starts = 0;
  std::size_t dialogs = 0;
  std::vector<QuitChoice> answers;
  std::vector<int> releasedPorts;
  int windowsDestroyed = 0;
  AsyncSlot<bool> chainGate;
  std::vector<QCoro::Task<void>> held;
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<ControllerLifecycle> lifecycle;
};

TEST_F(LifecycleTest, SecondQuitJoinsTheFirstAndNoConnectIsTakenAfterIt) {
  connect();
  auto first = lifecycle->requestQuit(QuitSource::tray);
  // Asked for while the first quit is still under way. One destroyed window and no dialog show
  // that both calls waited for the same pass.
  auto second = lifecycle->requestQuit(QuitSource::windowClose);
  test::awaitTask(std::move(first), clock, 60s);
  test::awaitTask(std::move(second), clock, 60s);
  EXPECT_EQ(windowsDestroyed, 1);
  EXPECT_EQ(dialogs, 0u);
  EXPECT_TRUE(intent.quitting);
  EXPECT_FALSE(session->connected());
  EXPECT_FALSE(handler->runState().coreRunning);
  EXPECT_TRUE(handler->runState().exiting);
  const int startsBefore = starts;
  // With intent.quitting set, a connect request comes back without connecting, and the unchanged
  // start count shows that the launcher wasn't even tried.
  test::awaitTask(controller->updateStatus(true), clock, 10s);
  EXPECT_FALSE(session->connected());
  EXPECT_EQ(starts, startsBefore);
}

TEST_F(LifecycleTest, ShutdownQuitSkipsTheDisconnectAndTheDialog) {
  connect();
  holdStatusChain();  // a disconnect would hang here
  const Millis before = clock.monotonic();
  test::awaitTask(lifecycle->requestQuit(QuitSource::shutdown), clock, 60s);
  // Measured on the virtual clock. A disconnect stuck behind the held chain would use up the whole
  // kDisconnectLimit, so a shorter time proves that none was awaited.
  EXPECT_LT(clock.monotonic() - before, QuitCoordinator::kDisconnectLimit);
  EXPECT_EQ(dialogs, 0u);
  EXPECT_EQ(windowsDestroyed, 1);
  EXPECT_FALSE(handler->runState().coreRunning);
  EXPECT_EQ(releasedPorts, std::vector<int>{mixedPort});
}

TEST_F(LifecycleTest, DisconnectTimingOutTwiceWithRetryThenQuitAnyway) {
  connect();
  holdStatusChain();
  // The first disconnect runs into its limit and the dialog says retry; the second does the same
  // and the dialog says quitAnyway. That gives two dialogs and a total time of at least two limits
  // but less than three.
  answers = {QuitChoice::retry, QuitChoice::quitAnyway};
  const Millis before = clock.monotonic();
  test::awaitTask(lifecycle->requestQuit(QuitSource::tray), clock, 120s);
  const Millis took = clock.monotonic() - before;
  EXPECT_EQ(dialogs, 2u);
  EXPECT_GE(took, 2 * QuitCoordinator::kDisconnectLimit);
  EXPECT_LT(took, 3 * QuitCoordinator::kDisconnectLimit);
  EXPECT_EQ(windowsDestroyed, 1);
}

TEST_F(LifecycleTest, EveryHungExitStepEndsAtItsLimitAndTheWindowStillGoes) {
  AsyncSlot<bool> never;
  auto& h = lifecycle->hooks();
  // Every step set here waits on a slot that stays unset until the test's end, so only the exit's
  // own limits can move it forward.
  h.savePreferences = [never]() -> QCoro::Task<void> { co_await never; };
  h.applyAutoSystemDns = [never](bool) -> QCoro::Task<void> { co_await never; };
  fakes.exitProxy.freeze = [never]() -> QCoro::Task<void> { co_await never; };
  fakes.exitProxy.release = [never](int, Millis) -> QCoro::Task<bool> {
    co_await never;
    co_return true;
  };
  fakes.helper.stop = [never]() -> QCoro::Task<bool> {
    co_await never;
    co_return true;
  };
  connect();
  const Millis before = clock.monotonic();
  test::awaitTask(lifecycle->handleExit(), clock, 60s);
  const Millis took = clock.monotonic() - before;
  EXPECT_EQ(windowsDestroyed, 1);
  // The system restore runs its three limits one after the other; the core stop comes after.
  EXPECT_GE(took, ExitHandler::kDnsLimit + ExitHandler::kProxyIdleLimit +
                      ExitHandler::kProxyReleaseLimit);
  // The upper bound adds the helper stop and one second of slack. It has no term for the hung
  // preferences save, so that save must not add a wait of its own to the sum.
  EXPECT_LE(took, ExitHandler::kDnsLimit + ExitHandler::kProxyIdleLimit +
                      ExitHandler::kProxyReleaseLimit + ExitHandler::kHelperStopLimit + 1s);
  EXPECT_FALSE(handler->runState().coreRunning);
  // Lets the abandoned steps run out before teardown, so none is still waiting when the fixture
  // goes.
  never.set(true);
  test::awaitTask(clock.delay(1s), clock, 5s);
}

TEST_F(LifecycleTest, ExitReleasesTheFallbackMixedPort) {
  QTcpServer taken;
  // Occupying the configured port forces the setup to choose another. The socket stays open until
  // the test ends, so the port can't become free midway.
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, static_cast<quint16>(mixedPort)));
  connect();
  ASSERT_TRUE(handler->runState().usedMixedPort);
  EXPECT_NE(*handler->runState().usedMixedPort, mixedPort);
  test::awaitTask(lifecycle->handleExit(), clock, 60s);
  // The release has to name the port really in use; with the configured one, the exit would look
  // for a system proxy setting that this run never made.
  EXPECT_EQ(releasedPorts, std::vector<int>{*handler->runState().usedMixedPort});
}

TEST_F(LifecycleTest, SignedOutTheAccountsCoreStopsUnlessASignInSetOneUpMeanwhile) {
  connect();
  test::awaitTask(controller->updateStatus(false), clock, 30s);
  // Disconnected, the core still serves the account's configuration in the background.
  ASSERT_TRUE(handler->runState().coreRunning);
  // A sign-in set the core up again before the stop got its turn: it stays.
  EXPECT_EQ(test::awaitTask(lifecycle->stopCoreWhileSignedOut([] { return false; }), clock, 10s),
            QString());
  EXPECT_TRUE(handler->runState().coreRunning);
  // While the core runs, the answer follows what the last start was given; once it has stopped,
  // the answer is false whatever that start had.
  EXPECT_EQ(lifecycle->coreRunsUserNodes(), handler->runState().lastStartHadRealNodes);
  // Still signed out: the core stops, and a second request finds nothing to stop.
  EXPECT_EQ(test::awaitTask(lifecycle->stopCoreWhileSignedOut([] { return true; }), clock, 10s),
            QString());
  EXPECT_FALSE(handler->runState().coreRunning);
  EXPECT_FALSE(lifecycle->coreRunsUserNodes());
  test::awaitTask(lifecycle->stopCoreWhileSignedOut([] { return true; }), clock, 10s);
  EXPECT_FALSE(handler->runState().coreRunning);
}

TEST_F(LifecycleTest, WakeWhileDisconnectedWritesNoMarker) {
  lifecycle->wakeRecovery().onSystemSleep();
  lifecycle->wakeRecovery().onSystemWake();
  // Goes one second past the wake delay, so a recovery pass would have begun by now if the
  // disconnected state didn't prevent it.
  test::awaitTask(clock.delay(WakeRecovery::kWakeDelay + 1s), clock, 10s);
  EXPECT_FALSE(markerStored());
  EXPECT_FALSE(lifecycle->wakeRecovery().running());
}

TEST_F(LifecycleTest, WakePassCutOffLeavesItsMarkerForTheNextStart) {
  connect();
  holdStatusChain();  // the liveness check queues behind it
  lifecycle->wakeRecovery().onSystemWake();
  // Half a second past the delay, the pass has begun and written its marker but is stuck at the
  // held chain, the state in which the process is then made to end.
  test::awaitTask(clock.delay(WakeRecovery::kWakeDelay + 500ms), clock, 10s);
  ASSERT_TRUE(lifecycle->wakeRecovery().running());
  EXPECT_TRUE(markerStored());
  lifecycle.reset();  // the process ends in the middle of the pass
  EXPECT_TRUE(markerStored());
  // A new store over the same preferences plays the next start. Taking the leftover also removes
  // it, so one cut-off pass is reported once.
  WakeRecoveryMarkerStore next(*prefs);
  EXPECT_TRUE(test::awaitTask(next.takeLeftover()));
  EXPECT_FALSE(markerStored());
}

TEST_F(LifecycleTest, WakeWithADeadCoreWritesAndLoadsTheConfigurationAnew) {
  connect();
  const QString path = handler->runState().runningConfigPath;
  // With the old file gone, a file at that path afterwards can only come from a new write during
  // the recovery.
  ASSERT_TRUE(QFile::remove(path));
  lifecycle->wakeRecovery().onSystemWake();
  // The scripted core never answers its controller: the pass restarts it.
  test::awaitTask(clock.delay(WakeRecovery::kWakeDelay + 10s), clock, 20s);
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_TRUE(handler->runState().appliedFingerprint);
}

TEST_F(LifecycleTest, QuitDuringAWakePassRemovesTheMarker) {
  connect();
  holdStatusChain();
  lifecycle->wakeRecovery().onSystemWake();
  test::awaitTask(clock.delay(WakeRecovery::kWakeDelay + 500ms), clock, 10s);
  ASSERT_TRUE(markerStored());
  // The gate opens before the quit, so the disconnect can finish and the pass is ended by the quit
  // itself, not by a time limit.
  chainGate.set(true);
  test::awaitTask(lifecycle->requestQuit(QuitSource::tray), clock, 120s);
  test::awaitTask(clock.delay(1s), clock, 5s);
  EXPECT_FALSE(markerStored());
  EXPECT_EQ(windowsDestroyed, 1);
}

// Bursts of changes within the debounce delay: each burst starts one guarded setup, and only
// once the last change has been quiet for the delay.
struct BurstCase {
  // Becomes part of the gtest test name, so it may hold only letters, digits and underscores.
  const char* name;
  // Makes change number `i` (0, 1, 2).
  std::function<void(AppController&, state::Container&, int i)> change;
  // The setups expected for the whole burst of three changes, not for each change.
  int setups;
};

class DebouncedSetupTest : public LifecycleTest, public ::testing::WithParamInterface<BurstCase> {};

// Builds an enabled override with n rules, numbered from r0. For n = 2 the ids are r0 and r1; for
// n = 0 the override is on but has no rules, which is the editor's starting state here.
OverrideData overrideWithRules(int n) {
  OverrideData data;
  data.enable = true;
  for (int i = 0; i < n; ++i) {
    Rule r;
    r.id = "r" + std::to_string(i);
    r.value = "DOMAIN,a" + std::to_string(i) + ".example,DIRECT";
    data.rule.overrideRules.push_back(r);
  }
  return data;
}

TEST_P(DebouncedSetupTest, ThreeChangesWithin600MsStartOneRebuild) {
  connect();
  // The editor shows its profile before any edit.
  ProfileOverrideStateModel shown;
  shown.snippet = ClashConfigSnippet{};
  shown.overrideData = overrideWithRules(0);
  container.holder(holders::profileOverrideStateProvider).set(shown);
  test::awaitTask(clock.delay(1s), clock, 5s);
  // Read after a second of quiet, so setups caused by connecting or by showing the profile are not
  // counted with the burst.
  const int before = handler->runState().setupRuns;
  // The changes fall at 0, 250 and 500 ms and the loop ends at 750. The check after it comes at
  // 850, which is 350 ms after the last change and still inside the debounce delay.
  for (int i = 0; i < 3; ++i) {
    GetParam().change(*controller, container, i);
    test::awaitTask(clock.delay(250ms), clock, 5s);
  }
  // 100 ms after the last change: nothing has started yet.
  test::awaitTask(clock.delay(100ms), clock, 5s);
  EXPECT_EQ(handler->runState().setupRuns, before);
  // Two further seconds take the clock well past the delay, so a second setup, if the burst had
  // caused one, would show in the count too.
  test::awaitTask(clock.delay(2s), clock, 10s);
  EXPECT_EQ(handler->runState().setupRuns, before + GetParam().setups);
  EXPECT_TRUE(session->connected());
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, DebouncedSetupTest,
    ::testing::Values(
        BurstCase{"ScheduledSetups",
                  [](AppController& c, state::Container&, int) { c.scheduleCoreSetup(); }, 1},
        BurstCase{"OverrideRuleEdits",
                  [](AppController&, state::Container& state, int i) {
                    auto next = state.read(holders::profileOverrideStateProvider);
                    // One, two, then three rules, so each edit differs from the state before it
                    // and counts as a real change.
                    next.overrideData = overrideWithRules(i + 1);
                    state.holder(holders::profileOverrideStateProvider).set(next);
                  },
                  1},
        BurstCase{"SelectionOnlyChanges",
                  [](AppController&, state::Container& state, int i) {
                    auto next = state.read(holders::profileOverrideStateProvider);
                    // Changes which rules are selected but not the rules themselves, so the
                    // configuration stays the same and no setup is expected.
                    next.selectedRules = {"r" + std::to_string(i)};
                    state.holder(holders::profileOverrideStateProvider).set(next);
                  },
                  0}),
    [](const ::testing::TestParamInfo<BurstCase>& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, AutomaticSystemDnsFollowsTheTunConnection) {
  std::vector<bool> restores;
  lifecycle->hooks().systemDnsStep = [&restores](bool restore) -> QCoro::Task<void> {
    restores.push_back(restore);
    co_return;
  };
  // Both settings are in place before the connect; the TUN flag is then the only thing left to
  // switch the step on and off.
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.patchClashConfig.tun.dnsMode = TunDnsMode::auto_;
    next.networkProps.autoSetSystemDns = true;
    return next;
  });
  connect();
  setAppStateField(container, &AppState::realTunEnable, true);
  test::awaitTask(clock.delay(100ms), clock, 5s);
  // False means set the system DNS, true means put it back. The exact lists also show that each
  // flip of the flag ran the step once and that connecting alone didn't run it.
  EXPECT_EQ(restores, std::vector<bool>{false});
  setAppStateField(container, &AppState::realTunEnable, false);
  test::awaitTask(clock.delay(100ms), clock, 5s);
  EXPECT_EQ(restores, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace vusk
