// The connect control's press flow on a virtual clock: the press lock and the shared debounce
// key, the stop path taken while a connect runs, the plan guard's quick check and its re-check
// with the panel, the look after a request that fails, the glowing button's pulse, the
// first-connect hint; and, on the stand-in core and panel, a signed-in connect and disconnect.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include "connect_rig.h"
#include "controller_import_rig.h"
#include "foundation/gate.h"
#include "foundation/rasteriser.h"
#include "foundation/shared_preferences.h"
#include "panel/panel_startup.h"
#include "panel_api/account/account_plan_source.h"
#include "panel_api/account/first_connect_hint.h"
#include "panel_api/commerce/plan_list.h"
#include "screens/home/connect/connect_control.h"
#include "screens/home/connect/first_connect_hint.h"
#include "state/app_holders.h"
#include "state/views.h"
#include "subscription/subscription_guard_service.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"

namespace vusk::screens::home {
namespace {

using namespace std::chrono_literals;

// The connection's road as the app controller answers it: a connect sets the run time, a
// disconnect clears it. A request may be held until the test lets it go, and may fail
// without touching the run time.
class FakeStatus final : public panel_api::ConnectionStatusControl {
 public:
  explicit FakeStatus(state::Container& c) : container_(c) {}
  // Opens the gates still closed, so that no request stays suspended for good when a test ends
  // early.
  ~FakeStatus() override { releaseAll(); }

  // The call is recorded before anything can suspend or throw, so calls shows the requests in the
  // order they were made, held and failing ones included.
  QCoro::Task<void> updateStatus(bool connect) override {
    calls.push_back(connect);
    std::shared_ptr<Gate> gate;
    // The hold is used up by one request. A test that wants the next one held as well has to set
    // holdNext again.
    if (holdNext) {
      holdNext = false;
      gate = std::make_shared<Gate>();
      held_.push_back(gate);
    }
    // The outcome is fixed before the wait: changing failConnect or failDisconnect while a request
    // is held affects later requests, not that one.
    const bool fail = connect ? failConnect : failDisconnect;
    if (gate) co_await Gate::wait(gate);
    // The throw comes before the run time is touched, so a failed connect leaves the session down
    // and a failed disconnect leaves it up.
    if (fail) throw std::runtime_error(connect ? "connect broke" : "disconnect broke");
    // A connect stores 0, not a start time. Whoever reads it must ask whether a value is present,
    // since 0 stands for a running session here.
    setAppStateField(container_, &AppState::runTime,
                     connect ? std::optional<std::int64_t>(0) : std::optional<std::int64_t>());
  }

  // Lets the oldest held request go on.
  void releaseOne() {
    if (held_.empty()) return;
    auto gate = held_.front();
    // The gate leaves the queue before it opens. Should the waiting request go on inside open()
    // and reach this object again, the queue no longer lists it; the local shared pointer keeps
    // the gate alive meanwhile.
    held_.pop_front();
    gate->open();
  }
  void releaseAll() {
    while (!held_.empty()) releaseOne();
  }

  std::vector<bool> calls;
  bool holdNext = false;
  bool failConnect = false;
  bool failDisconnect = false;

 private:
  // Held by reference and written when a request goes on, so the container must outlive this
  // object. The fixture declares it first for that reason.
  state::Container& container_;
  std::deque<std::shared_ptr<Gate>> held_;
};

using test_rig::FakePlanSource;

// Answers that no import took place, so the guard in these tests cannot get a new plan by way of
// the importer.
struct NoImports final : SubscriptionImporter {
  QCoro::Task<bool> importSubscription(QString, bool) override { co_return false; }
};

// The fixture drives the control on a virtual clock. Held requests and held plan refreshes stay
// put however far the clock moves, which lets a test stop between two steps of the flow and look
// at the state in between.
class ConnectControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This state is shared by the whole process, so it is reset both here and in TearDown;
    // otherwise one test's run time or profile could leak into the next.
    globalAppState() = GlobalAppState{};
    GuardHooks hooks;
    // The hook records the status in place of showing a dialog and reports success, so a test can
    // check which block was shown and how often.
    hooks.showBlockedDialog = [this](SubscriptionStatusType s) {
      dialogs.push_back(s);
      return true;
    };
    guard = std::make_unique<SubscriptionGuardService>(clock, importer, hooks);
    guard->setSource(source);
    // Ready with a profile is the state in which a press may start; tests that need another one
    // change it afterwards.
    setReady(true);
    setProfile(true);
  }
  // Held work is let go first, then 5 s pass so that debounced requests and press locks run out
  // while the objects they use still exist. The controls go before the guard because their
  // services refer to it.
  void TearDown() override {
    status.releaseAll();
    source->release();
    clock.advance(5s);
    control.reset();
    glowing.reset();
    guard.reset();
    globalAppState() = GlobalAppState{};
  }

  void setReady(bool ready) {
    container.holder(panel_api::panelStartupStatusProvider)
        .set(ready ? board::InitializationStatus::ready : board::InitializationStatus::idle);
  }
  void setProfile(bool present) { test_rig::setOneProfile(container, present); }
  void setRunTime(std::optional<std::int64_t> t) {
    setAppStateField(container, &AppState::runTime, t);
  }
  // Apart from the error handler this is a bundle of references to fixture members, so the
  // controls built from it must go before the fixture does. Errors that reach the handler are
  // collected in errors.
  ConnectServices services() {
    return ConnectServices{clock,     container,
                           debouncer, status,
                           *guard,    [this](std::exception_ptr e) { errors.push_back(e); }};
  }
  // The new control is built before the old one is destroyed, so the two exist together for a
  // moment. A reference from an earlier make() is invalid afterwards.
  ConnectControl& make() {
    control = std::make_unique<ConnectControl>(services());
    return *control;
  }
  bool busy() { return container.read(connectBusyNotifier); }
  bool connected() { return container.read(holders::runTimeProvider).has_value(); }
  // What the status line shows for the busy flag and the connected time.
  std::string statusLine() {
    // The connected time wins over the busy flag. If a request is still marked busy once the
    // session is up, the line already reads Connected.
    if (connected()) return "Connected";
    return busy() ? "Connecting…" : "Disconnected";
  }
  // What a look shows for a view state.
  static std::string look(const ConnectButtonViewState& v) {
    // isStarted flips at the press, ahead of the request, so during a transition it tells the
    // direction: true means a connect is under way, false a disconnect.
    if (v.isTransitioning) return v.isStarted ? "Connecting…" : "Disconnecting…";
    return v.isStarted ? "Connected" : "Disconnected";
  }
  std::string look() { return look(control->viewState()); }

  VirtualClock clock;
  state::Container container;
  // The debouncer belongs to the fixture and not to a control, so a request that was scheduled
  // survives the control that scheduled it.
  Debouncer debouncer{clock};
  FakeStatus status{container};
  NoImports importer;
  std::shared_ptr<FakePlanSource> source = std::make_shared<FakePlanSource>();
  std::vector<SubscriptionStatusType> dialogs;
  std::vector<std::exception_ptr> errors;
  std::unique_ptr<SubscriptionGuardService> guard;
  std::unique_ptr<ConnectControl> control;
  std::unique_ptr<GlowingConnectButton> glowing;
};

TEST_F(ConnectControlTest, PressesWithinTheLockSendOneRequest) {
  struct Case {
    Millis gap;
    std::vector<bool> calls;
  };
  // The second press: ignored inside the 500 ms lock; after it, the press disconnects.
  const std::vector<Case> cases = {{300ms, {true}}, {499ms, {true}}, {500ms, {true, false}}};
  // Two presses at 0 ms and at the gap. At 300 and 499 ms the second falls inside the lock and is
  // dropped. At 500 ms the lock has just ended and the first request has already connected, so the
  // second press asks for a disconnect and the calls are true, false.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap.count());
    status.calls.clear();
    // The first two cases end connected. Without this reset the next control would begin as
    // started, and its first press would disconnect.
    setRunTime(std::nullopt);
    ConnectControl& cc = make();
    cc.press();
    EXPECT_TRUE(cc.pressLocked());
    // The look changes at the press itself, while the request is still waiting for its debounce.
    EXPECT_TRUE(cc.isStarted());
    EXPECT_TRUE(status.calls.empty()) << "the request waits for the debounce";
    clock.advance(c.gap);
    cc.press();
    clock.advance(1s);
    EXPECT_EQ(status.calls, c.calls);
    EXPECT_FALSE(cc.pressLocked());
  }
}

TEST_F(ConnectControlTest, APressWhileTheConnectRequestRunsTakesTheStopPath) {
  ConnectControl& cc = make();
  // Set before the press, because the hold has to be in place when the debounced request finally
  // reaches the status object.
  status.holdNext = true;
  cc.press();
  clock.advance(300ms);
  ASSERT_EQ(status.calls, std::vector<bool>{true});
  EXPECT_TRUE(cc.starting()) << "the connect request still runs";
  clock.advance(200ms);  // the lock ran out

  status.holdNext = true;
  cc.press();
  EXPECT_FALSE(cc.isStarted());
  EXPECT_FALSE(cc.starting());
  EXPECT_TRUE(cc.stopping());
  // The stop path drops the busy flag at once, although the connect request is still held.
  EXPECT_FALSE(busy());
  EXPECT_EQ(look(), "Disconnected");
  clock.advance(300ms);
  EXPECT_EQ(status.calls, (std::vector<bool>{true, false}));

  // A press while stopping is ignored, lock or not.
  clock.advance(500ms);
  // 800 ms have passed since the stop press, so the 500 ms lock is over and only the stopping
  // state can turn this press away.
  cc.press();
  clock.advance(1s);
  EXPECT_EQ(status.calls, (std::vector<bool>{true, false}));

  // The connect finishes late and sets the run time after the user has chosen to stop; the
  // disconnect then clears it. The control has to end on Disconnected and must not be carried back
  // to started by the late connect.
  status.releaseOne();  // the connect ends
  status.releaseOne();  // then the disconnect
  clock.runDue();
  EXPECT_FALSE(cc.stopping());
  EXPECT_FALSE(cc.isStarted());
  EXPECT_EQ(look(), "Disconnected");
  EXPECT_TRUE(errors.empty());
}

TEST_F(ConnectControlTest, QuickCheckBlocksAndThePanelAllows) {
  // The plan known locally says banned while the panel will say otherwise. Holding the refresh
  // keeps the flow in the gap between the two answers.
  source->banned = true;
  source->bannedOnPanel = false;
  source->holdRefresh = true;
  ConnectControl& cc = make();
  ASSERT_TRUE(guard->guardQuickCheck());
  std::vector<std::string> lines;
  // Writes down the status line at each change of the busy flag. The loop at the end accepts only
  // Connecting… for the entries before the last, so a flag that dropped briefly between the check
  // and the request would show up as Disconnected.
  auto watch = container.holder(connectBusyNotifier).listen([&](bool, bool) {
    lines.push_back(statusLine());
  });

  cc.press();
  EXPECT_TRUE(cc.guardChecking());
  EXPECT_TRUE(cc.isDisabled());
  EXPECT_FALSE(cc.viewState().onPressed) << "a disabled look gets no press";
  EXPECT_EQ(statusLine(), "Connecting…");
  // A second is longer than the lock and the debounce together, so what keeps the line on
  // Connecting… is the unanswered refresh alone.
  clock.advance(1s);
  EXPECT_EQ(source->refreshes, 1);
  EXPECT_EQ(statusLine(), "Connecting…") << "the panel is still asked";

  // This must come before the release: the panel's answer lets the flow go on to schedule the
  // connect, and that request is to be held.
  status.holdNext = true;
  source->release();
  clock.runDue();
  EXPECT_FALSE(cc.guardChecking());
  EXPECT_TRUE(cc.starting());
  EXPECT_TRUE(cc.isStarted());
  EXPECT_EQ(statusLine(), "Connecting…");
  clock.advance(300ms);
  EXPECT_EQ(status.calls, std::vector<bool>{true});
  EXPECT_EQ(statusLine(), "Connecting…") << "the request runs";

  status.releaseOne();
  clock.runDue();
  EXPECT_EQ(statusLine(), "Connected");
  EXPECT_EQ(look(), "Connected");
  EXPECT_TRUE(dialogs.empty());
  // The busy flag was never let go between the press and the connected time.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i], "Connecting…") << i;
}

TEST_F(ConnectControlTest, QuickCheckAndPanelBothBlock) {
  source->banned = true;
  source->bannedOnPanel = true;
  ConnectControl& cc = make();
  cc.press();
  clock.advance(1s);
  // One press leads to one refresh and one dialog, and the flow stops before the debouncer is
  // given anything.
  EXPECT_EQ(source->refreshes, 1);
  EXPECT_EQ(dialogs, std::vector<SubscriptionStatusType>{SubscriptionStatusType::banned});
  EXPECT_FALSE(cc.guardChecking());
  EXPECT_FALSE(cc.starting());
  EXPECT_FALSE(cc.isStarted());
  EXPECT_FALSE(debouncer.hasPendingTask(FunctionTag::updateStatus)) << "nothing scheduled";
  EXPECT_TRUE(status.calls.empty());
  EXPECT_EQ(statusLine(), "Disconnected");
  EXPECT_EQ(look(), "Disconnected");
  EXPECT_FALSE(guard->running());
}

TEST_F(ConnectControlTest, APressThatCannotStartYetOnlyLocks) {
  struct Case {
    bool ready;
    bool profile;
  };
  // One condition is missing at a time, so each has to disable the control by itself.
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(testing::Message() << "ready " << c.ready << " profile " << c.profile);
    setReady(c.ready);
    setProfile(c.profile);
    ConnectControl& cc = make();
    EXPECT_TRUE(cc.cannotStartYet());
    EXPECT_TRUE(cc.isDisabled());
    // This calls the control directly, past a look that would ignore the tap. The press takes the
    // lock but leaves the look and the busy flag alone.
    cc.press();
    EXPECT_TRUE(cc.pressLocked());
    EXPECT_FALSE(cc.isStarted());
    clock.advance(1s);
    EXPECT_TRUE(status.calls.empty());
    EXPECT_FALSE(busy());
  }
  // Ready with a profile again: the rebuild lets the press through.
  ConnectControl& cc = make();
  QSignalSpy rebuilt(&cc, &ConnectPressFlow::viewStateChanged);
  // After the last case the panel is already ready and only the profile is missing, so it is the
  // profile's return that enables the control. At least one rebuild is asked for, not an exact
  // number.
  setReady(true);
  setProfile(true);
  EXPECT_GE(rebuilt.count(), 1);
  EXPECT_FALSE(cc.isDisabled());
}

TEST_F(ConnectControlTest, AnUnexpectedRequestErrorShowsTheRefreshedRunningState) {
  // A connect that fails without the session coming up: the look goes back to disconnected.
  ConnectControl& cc = make();
  status.failConnect = true;
  cc.press();
  clock.advance(300ms);
  // The exception is handed to the error callback and does not escape through the clock's advance,
  // so the flow can still tidy up its flags.
  ASSERT_EQ(errors.size(), 1u) << "the failure reaches the error handler";
  EXPECT_FALSE(cc.starting());
  EXPECT_FALSE(busy());
  EXPECT_FALSE(cc.isStarted());
  EXPECT_EQ(look(), "Disconnected");

  // A disconnect that fails with the session still up: the look goes back to connected.
  status.failConnect = false;
  // Together with the 300 ms above this makes 800 ms since the press, so the lock is over and the
  // next press counts.
  clock.advance(500ms);
  cc.press();
  clock.advance(300ms);
  ASSERT_EQ(look(), "Connected");
  status.failDisconnect = true;
  clock.advance(500ms);
  cc.press();
  EXPECT_EQ(look(), "Disconnecting…");
  clock.advance(300ms);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_FALSE(cc.stopping());
  // The press had already switched the look to stopped. It comes back because the run time is
  // still set after the failure, not because the press is undone.
  EXPECT_TRUE(cc.isStarted());
  EXPECT_EQ(look(), "Connected");
}

TEST_F(ConnectControlTest, RebuildsWhenTheStartButtonSelectorChanges) {
  EXPECT_EQ(toString(StartButtonSelectorState{.isInit = true, .hasProfile = false}),
            "StartButtonSelectorState(isInit: true, hasProfile: false)");
  ConnectControl& cc = make();
  QSignalSpy rebuilt(&cc, &ConnectPressFlow::viewStateChanged);
  setAppStateField(container, &AppState::isInit, true);
  // Exactly one: a single field change must not cause several rebuilds.
  EXPECT_EQ(rebuilt.count(), 1);
  cc.setMounted(false);
  // The count is cleared after unmounting, so a signal sent by setMounted itself does not count
  // against the check.
  rebuilt.clear();
  setAppStateField(container, &AppState::isInit, false);
  EXPECT_EQ(rebuilt.count(), 0) << "a control off screen does not rebuild";
}

TEST_F(ConnectControlTest, FollowsTheRunTimeAndStopsTheGuardWhenItEnds) {
  // Set before the control is made, so the control has to read the state at construction; no
  // change arrives later to tell it.
  setRunTime(1000);
  ConnectControl& cc = make();
  EXPECT_TRUE(cc.isStarted()) << "started from the runtime state";
  EXPECT_FALSE(cc.isDisabled());
  // Started by hand, because this session did not come from a press. The end of the run time must
  // still stop it.
  guard->startSubscriptionGuard();
  setRunTime(std::nullopt);  // the session ended elsewhere
  EXPECT_FALSE(cc.isStarted());
  EXPECT_FALSE(guard->running());
}

TEST_F(ConnectControlTest, RequestsScheduledByAControlThatWentStillRun) {
  status.holdNext = true;
  make().press();
  // The control goes while its request waits in the shared debouncer. What was scheduled must
  // therefore not depend on the control, yet still has to send the request and clear the busy
  // flag.
  control.reset();
  clock.advance(300ms);
  EXPECT_EQ(status.calls, std::vector<bool>{true});
  EXPECT_TRUE(busy());
  status.releaseOne();
  clock.runDue();
  EXPECT_FALSE(busy()) << "the flags are cleaned up without the control";
  EXPECT_TRUE(connected());
}

TEST_F(ConnectControlTest, TheGlowingButtonSwitchesItsPulseWithTheFlow) {
  glowing = std::make_unique<GlowingConnectButton>(services());
  GlowingConnectButton& g = *glowing;
  EXPECT_FALSE(g.pulsing());
  g.press();
  EXPECT_TRUE(g.pulsing()) << "the start path switches the pulse on";
  // Within 300 ms the debounce ends, the request completes and the running animation reaches its
  // end value of 1.
  clock.advance(300ms);
  EXPECT_TRUE(connected());
  EXPECT_NEAR(g.runningValue(), 1.0, 1e-9) << "the running animation played forward";
  clock.advance(500ms);
  g.press();
  EXPECT_FALSE(g.pulsing()) << "the stop path switches it off";
  // 600 ms cover the request and the way back to 0, and also outlast the 500 ms lock, so the press
  // further down counts.
  clock.advance(600ms);
  EXPECT_FALSE(connected());
  EXPECT_NEAR(g.runningValue(), 0.0, 1e-9);

  // A plan re-check does not disable the glowing button; no profile does.
  source->banned = source->bannedOnPanel = true;
  source->holdRefresh = true;
  g.press();
  EXPECT_TRUE(g.guardChecking());
  // The plain ConnectControl is disabled at this point of the flow; the glowing one stays enabled
  // while the plan is asked for.
  EXPECT_FALSE(g.isDisabled());
  source->release();
  // The check is finished before the profile is taken away, so the disabled state that follows has
  // one cause only.
  clock.runDue();
  setProfile(false);
  EXPECT_TRUE(g.isDisabled());
}

// --- first-connect hint ---

class FirstConnectHintTest : public test::TempDirFixture {
 protected:
  // The base class comes first, because tempPath needs the temporary folder.
  void SetUp() override {
    TempDirFixture::SetUp();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
  }
  // Asks the preferences and not the hint, so it shows that the mark was stored and not merely
  // that the bubble is hidden.
  bool doneStored() {
    return test::awaitTask(
        prefs->prefsGetBool(QString::fromLatin1(panel_api::prefkey::kFirstConnectHintDone)));
  }
  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
};

// The bob steps 12.5 times a second where a software rasteriser draws the frames (and before the
// renderer is known), and at every frame on a graphics processor, where a user would see steps.
TEST_F(FirstConnectHintTest, StepsSlowlyOnlyOnASoftwareRasteriser) {
  const struct {
    Rasteriser kind;
    // At 12.5 steps a second, 1.4 s gives 17.5 steps, hence 15 to 18. The 80 to 90 for hardware
    // correspond to roughly 60 steps a second, as 60 times 1.4 is 84.
    int least, most;  // steps over the 1.4 s rise
  } cases[] = {
      {Rasteriser::Unknown, 15, 18},
      {Rasteriser::Software, 15, 18},
      {Rasteriser::Hardware, 80, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    // Set before the hint is made, so its bob starts under the kind being tested.
    setRasteriser(c.kind);
    FirstConnectHintState hint(clock, *prefs, container);
    int steps = 0;
    QObject::connect(&hint, &FirstConnectHintState::bobChanged, [&] { ++steps; });
    clock.advance(1400ms);
    EXPECT_NEAR(hint.bob(), 1.0, 0.05);
    EXPECT_GE(steps, c.least);
    EXPECT_LE(steps, c.most);
  }
  // The setting outlives the test, so it goes back to the value that stands for a renderer not
  // known yet.
  setRasteriser(Rasteriser::Unknown);
}

TEST_F(FirstConnectHintTest, ShowsBobsAndEndsOnTap) {
  FirstConnectHintState hint(clock, *prefs, container);
  EXPECT_TRUE(hint.visible());
  EXPECT_EQ(hint.text(), QStringLiteral("Tap here to connect"));
  // It steps 12.5 times a second, not at every frame.
  int steps = 0;
  QObject::connect(&hint, &FirstConnectHintState::bobChanged, [&] { ++steps; });
  // Half of the 1.4 s rise. The bound of 0.3 is loose, so the test does not depend on the exact
  // easing curve.
  clock.advance(700ms);
  EXPECT_GT(hint.bob(), 0.3);
  clock.advance(700ms);
  EXPECT_NEAR(hint.bob(), 1.0, 0.05);
  EXPECT_LE(steps, 18);
  EXPECT_GE(steps, 15);
  clock.advance(1400ms);
  EXPECT_LT(hint.bob(), 0.05) << "and back";
  EXPECT_TRUE(hint.bobbing());
  hint.tap();
  EXPECT_FALSE(hint.visible());
  EXPECT_FALSE(hint.bobbing()) << "a hidden hint animates nothing";
  EXPECT_TRUE(doneStored());

  // A second hint on the same store stands for the next start of the app.
  FirstConnectHintState again(clock, *prefs, container);
  EXPECT_FALSE(again.visible()) << "not shown once dealt with";
}

// Off screen (its page hidden, the window minimised) the bubble stops where it is; back on
// screen it goes on from there.
TEST_F(FirstConnectHintTest, TheBobHoldsStillOffScreen) {
  FirstConnectHintState hint(clock, *prefs, container);
  ASSERT_TRUE(hint.visible());
  clock.advance(700ms);
  const double at = hint.bob();
  ASSERT_GT(at, 0.3);
  hint.setOnScreen(false);
  EXPECT_FALSE(hint.bobbing());
  // 3000 ms is longer than a full rise and fall of 2800 ms, so a bob that kept running would have
  // moved through its whole range in the meantime.
  clock.advance(3000ms);
  EXPECT_DOUBLE_EQ(hint.bob(), at);
  EXPECT_TRUE(hint.visible()) << "still shown to the user who comes back";
  hint.setOnScreen(true);
  EXPECT_TRUE(hint.bobbing());
  // 700 ms before the pause and 700 ms after it add up to the 1400 ms rise, so the top is reached
  // only if the pause kept the position.
  clock.advance(700ms);
  EXPECT_NEAR(hint.bob(), 1.0, 0.05);
  // Hidden at the top, it comes back down once on screen again (ten steps of 80 ms).
  hint.setOnScreen(false);
  hint.setOnScreen(true);
  // A little over half of the 1400 ms fall, so being clearly below the top is enough to show the
  // direction.
  clock.advance(800ms);
  EXPECT_LT(hint.bob(), 0.7);
}

TEST_F(FirstConnectHintTest, AConnectionEndsItAndAConnectedStartNeverShowsIt) {
  {
    // The inner scope ends this hint before prefs is replaced below, since the hint was built on
    // the old store.
    FirstConnectHintState hint(clock, *prefs, container);
    ASSERT_TRUE(hint.visible());
    setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(0));
    clock.runDue();
    EXPECT_FALSE(hint.visible());
    EXPECT_TRUE(doneStored());
  }
  // A fresh store, starting connected.
  prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs2.json")));
  // The container still carries the run time of 0 from the first part, so this hint begins in a
  // connected state.
  FirstConnectHintState hint(clock, *prefs, container);
  EXPECT_FALSE(hint.visible());
  EXPECT_FALSE(hint.bobbing());
  EXPECT_TRUE(doneStored()) << "starting connected marks the hint done";
}

// --- on the stand-in core and panel ---

struct QuietRefresher final : panel_api::AccountRefresher {
  // Refreshing changes nothing, so the plan guard keeps working with the plan that SetUp put in
  // place.
  QCoro::Task<void> refreshAccountData(panel_api::RefreshFlags) override { co_return; }
};

// A signed-in account whose subscription came from the stand-in panel, and the app controller
// on the stand-in core, all on the real clock.
class ConnectControlEndToEnd : public panel_api::ControllerImportRig {
 protected:
  // The set-up runs from the outside in: rig and panel, then the account and its plan, then a real
  // import that yields the profile, and last the ready status. A control made afterwards finds
  // both the profile and the ready panel it needs.
  void SetUp() override {
    startImportRig();
    panel.addHttp();
    testbed::UserSeed seed;
    seed.email = "ada@example.com";
    seed.password = "pw";
    seed.transferEnable = 50'000'000;
    panel.addUser(seed);
    const QString url = QString::fromStdString(
        panel.subscribeUrl("ada@example.com", panel.listener("http").baseUrl()));
    DomainSubscription plan;
    plan.subscribeUrl = url.toStdString();
    plan.email = "ada@example.com";
    plan.planId = 1;
    plan.transferLimit = 50'000'000;
    plan.expiredAt = QDateTime::currentDateTimeUtc().addDays(30);
    container.holder(board::domainSubscriptionProvider).set(plan);
    notifier().publish({.isAuthenticated = true,
                        .email = QStringLiteral("ada@example.com"),
                        .user = DomainUser{},
                        .subscription = plan});
    auto importer = container.read(board::profileImportProvider).notifier;
    // A real download and import, hence the limit of 60 s. Without the resulting profile the
    // control would stay disabled.
    ASSERT_TRUE(test::awaitTask(importer->importSubscription(url), 60s));
    ASSERT_TRUE(container.read(holders::currentProfileProvider));
    container.holder(panel_api::panelStartupStatusProvider).set(board::InitializationStatus::ready);

    guard = std::make_unique<SubscriptionGuardService>(systemClock(), fakes.importer);
    guard->setSource(std::make_shared<panel_api::AccountPlanSource>(container, refresher));
    status = std::make_unique<panel_api::AppControllerStatus>(*controller);
  }
  // Users go before what they use: the control before the status and the guard, and those before
  // the rig that owns the container. The panel stops last.
  void TearDown() override {
    control.reset();
    status.reset();
    guard.reset();
    stopImportRig();
    panel.stop();
  }

  testbed::PanelServer panel;
  QuietRefresher refresher;
  std::unique_ptr<SubscriptionGuardService> guard;
  std::unique_ptr<panel_api::AppControllerStatus> status;
  std::unique_ptr<ConnectControl> control;
  std::vector<std::exception_ptr> errors;
};

TEST_F(ConnectControlEndToEnd, APressConnectsAndASecondPressDisconnects) {
  control = std::make_unique<ConnectControl>(
      ConnectServices{systemClock(), container, debouncer, *status, *guard,
                      [this](std::exception_ptr e) { errors.push_back(e); }});
  ConnectControl& cc = *control;
  // Both are preconditions. A disabled control or a blocking plan would otherwise surface only as
  // a 40 s wait that fails.
  ASSERT_FALSE(cc.isDisabled());
  ASSERT_FALSE(guard->guardQuickCheck()) << "the plan lets the connect through";

  cc.press();
  EXPECT_TRUE(cc.isStarted());
  EXPECT_TRUE(container.read(connectBusyNotifier));
  // Waits for both facts, because the run time can be set before the request's coroutine has ended
  // and cleared its starting flag.
  ASSERT_TRUE(test::waitFor(
      [&] { return container.read(holders::runTimeProvider).has_value() && !cc.starting(); },
      40000))
      << toasts.firstText();
  EXPECT_TRUE(session->connected());
  EXPECT_TRUE(cc.isStarted());
  EXPECT_FALSE(cc.isTransitioning());
  EXPECT_FALSE(container.read(connectBusyNotifier));
  EXPECT_TRUE(guard->running()) << "the plan guard watches the session";

  // On the real clock the lock has to run out by itself; pressing sooner would be ignored and the
  // disconnect would not begin.
  ASSERT_TRUE(test::waitFor([&] { return !cc.pressLocked(); }, 2000));
  cc.press();
  EXPECT_TRUE(cc.stopping());
  EXPECT_FALSE(cc.isStarted());
  ASSERT_TRUE(test::waitFor(
      [&] { return !container.read(holders::runTimeProvider).has_value() && !cc.stopping(); },
      40000));
  EXPECT_FALSE(session->connected());
  const ConnectButtonViewState look = cc.viewState();
  EXPECT_FALSE(look.isStarted);
  EXPECT_FALSE(look.isTransitioning) << "the look is back on Disconnected";
  EXPECT_FALSE(look.isDisabled);
  // The guard was started by the connect, so the disconnect has to stop it too, or it would go on
  // watching a session that is gone.
  EXPECT_FALSE(guard->running());
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace vusk::screens::home
