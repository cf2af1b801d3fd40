// Power-off timing into the quit road, the "window_ext" channel, the power channel's one
// handler, and the app-lifecycle observer, on the virtual clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include "core/quit_coordinator.h"
#include "core/self_heal_pause.h"
#include "core/wake_recovery.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "platform/method_channel.h"
#include "shell/power/power_events.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;

// The real coordinator behind the app's quit entry; it remembers the source it ran with.
struct CoordinatorQuit final : QuitRequests {
  // The coordinator's hooks capture `this`, so an instance has to stay at one address for as long
  // as its coordinator can call them.
  explicit CoordinatorQuit(Clock& clock)
      : coordinator(clock, [this] {
          QuitCoordinator::Hooks h;
          h.isConnected = [] { return false; };
          // Counts the exit instead of ending the process, so the test can go on and check how
          // often the quit got this far.
          h.exitHandler = [this]() -> QCoro::Task<void> {
            ++exits;
            co_return;
          };
          h.log = [this](const QString& l) { log << l; };
          return h;
        }()) {}
  QCoro::Task<void> requestQuit(QuitSource source) override {
    // Recorded before the coordinator is asked: `sources` counts requests, while `exits` counts
    // completed runs of the exit hook.
    sources.push_back(source);
    return coordinator.quitOnce(source);
  }
  std::vector<QuitSource> sources;
  QStringList log;
  int exits = 0;
  // Declared last so that `log` and `exits`, which its hooks write to, are built before it and
  // destroyed after it.
  QuitCoordinator coordinator;
};

struct TerminateCase {
  const char* name;
  // Virtual time from the power-off to the terminate request. Zero still records a power-off, at
  // the same instant as the request.
  std::optional<Millis> powerOffBefore;  // none: no power-off at all
  QuitSource expected;
};

class TerminateTest : public ::testing::TestWithParam<TerminateCase> {};

// Runs one terminate request per case. The power-off is recorded first and the clock then moved,
// so the request arrives at exactly the age in the table.
TEST_P(TerminateTest, ShouldTerminateQuitsWithTheSourceThePowerOffTimeGives) {
  const TerminateCase& c = GetParam();
  VirtualClock clock;
  PowerEventListener power(clock);
  CoordinatorQuit quit(clock);
  platform::MethodChannelHub hub;
  TerminateChannel channel(clock);
  channel.addListener(terminateQuitListener(power, quit));
  channel.bind(hub);
  if (c.powerOffBefore) {
    power.recordPowerOff();
    clock.advance(*c.powerOffBefore);
  }
  std::optional<platform::MethodResult> reply;
  hub.invoke(kWindowExtChannel, "shouldTerminate", nullptr,
             [&](platform::MethodResult r) { reply = r; });
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->ok());
  EXPECT_TRUE(reply->value.is_null());
  // The reply has already come back at this point, yet no quit has been requested; the listener
  // defers it, and moving the clock below lets it run.
  EXPECT_TRUE(quit.sources.empty()) << "the quit starts outside the platform's callback";
  test::awaitTask(clock.delay(10ms), clock, 1s);
  ASSERT_EQ(quit.sources.size(), 1u);
  EXPECT_EQ(quit.sources[0], c.expected);
  EXPECT_EQ(quit.exits, 1);
  EXPECT_TRUE(quit.log.contains(QStringLiteral("[quit] 退出(来源 ") + quitSourceName(c.expected) +
                                QStringLiteral(")")))
      << quit.log.join(u'\n').toStdString();
}

// The two cases around the limit fix it as exclusive: 59000 ms after the power-off still gives
// shutdown, 60000 ms already gives appTerminate. Without a recorded power-off the source is
// appTerminate too.
INSTANTIATE_TEST_SUITE_P(
    PowerOff, TerminateTest,
    ::testing::Values(TerminateCase{"at59s", Millis(59000), QuitSource::shutdown},
                      TerminateCase{"justAfter", Millis(0), QuitSource::shutdown},
                      TerminateCase{"at60s", Millis(60000), QuitSource::appTerminate},
                      TerminateCase{"muchLater", Millis(3600000), QuitSource::appTerminate},
                      TerminateCase{"noPowerOff", std::nullopt, QuitSource::appTerminate}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminateChannelTest, OtherMethodsAreAnsweredEmptyAndQuitNothing) {
  VirtualClock clock;
  PowerEventListener power(clock);
  CoordinatorQuit quit(clock);
  platform::MethodChannelHub hub;
  {
    // The channel lives in an inner scope so that its destructor runs while the hub still exists
    // and can be asked about the handler.
    TerminateChannel channel(clock);
    const int id = channel.addListener(terminateQuitListener(power, quit));
    channel.bind(hub);
    std::optional<platform::MethodResult> reply;
    // Only the case of one letter differs from the real method name, which shows that names are
    // matched exactly. The call is still answered with success and a null value.
    hub.invoke(kWindowExtChannel, "shouldterminate", nullptr,
               [&](platform::MethodResult r) { reply = r; });
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->ok());
    EXPECT_TRUE(reply->value.is_null());
    // Quits start late, so an empty list means something only after the clock has moved on.
    test::awaitTask(clock.delay(10ms), clock, 1s);
    EXPECT_TRUE(quit.sources.empty());
    // A listener that left is not told.
    channel.removeListener(id);
    // The right name this time, so the removed listener is the only reason for no quit. No reply
    // callback is passed.
    hub.invoke(kWindowExtChannel, "shouldTerminate");
    test::awaitTask(clock.delay(10ms), clock, 1s);
    EXPECT_TRUE(quit.sources.empty());
  }
  EXPECT_FALSE(hub.hasHandler(kWindowExtChannel)) << "the channel unbinds when it goes";
}

// ------------------------------------------------------------------ the power channel

class PowerChannelTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    store = std::make_unique<PreferencesStore>(
        SharedPreferences::load(tempPath("prefs.json").string()));
    markers = std::make_unique<WakeRecoveryMarkerStore>(*store);
    WakeRecovery::Hooks h;
    // Makes a wake end in the "not connected" branch, so the tests need no core.
    h.shouldRecover = [] { return false; };
    h.log = [this](const QString& l) { log << l; };
    recovery = std::make_unique<WakeRecovery>(clock, pause, *markers, std::move(h));
  }
  // `log` is declared after `recovery` and would be destroyed before it; releasing the recovery
  // here keeps its log hook's target alive.
  void TearDown() override { recovery.reset(); }
  // Sends a method, then runs due clock work and pending Qt events without moving virtual time, so
  // effects that a handler posts are visible on return.
  void call(const std::string& method) {
    hub.invoke(platform::channels::kPower, method);
    clock.runDue();
    QCoreApplication::processEvents();
  }

  VirtualClock clock;
  SelfHealPause pause{clock};
  platform::MethodChannelHub hub;
  std::unique_ptr<PreferencesStore> store;
  std::unique_ptr<WakeRecoveryMarkerStore> markers;
  std::unique_ptr<WakeRecovery> recovery;
  QStringList log;
};

TEST_F(PowerChannelTest, TheRecoveryIsTheOneHandlerAndThePowerOffTimeLandsHere) {
  PowerEventListener power(clock);
  EXPECT_FALSE(power.lastPowerOffAt().has_value());
  listenPowerChannel(power, *recovery, hub);
  EXPECT_TRUE(power.registered());
  // A second listen installs nothing new: a handler put in its place stays.
  bool replaced = false;
  // Takes the place of the handler that the first listen installed. If the second listen installed
  // one again, `replaced` would stay false and the power-off time would be set.
  hub.setHandler(platform::channels::kPower,
                 [&](const std::string&, const nlohmann::json&, platform::MethodReply r) {
                   replaced = true;
                   r(platform::MethodResult::success());
                 });
  listenPowerChannel(power, *recovery, hub);
  call("onSystemPowerOff");
  EXPECT_TRUE(replaced);
  EXPECT_FALSE(power.lastPowerOffAt().has_value());

  // Bound again (as at a fresh start) the power-off time is kept.
  PowerEventListener fresh(clock);
  // The registered state belongs to each listener, so this new one does install its handler and
  // displaces the substitute above.
  listenPowerChannel(fresh, *recovery, hub);
  clock.advance(5s);
  // Read before the call, which leaves virtual time where it is, so the recorded time can be
  // compared for equality.
  const QDateTime at = clock.now();
  call("onSystemPowerOff");
  ASSERT_TRUE(fresh.lastPowerOffAt().has_value());
  EXPECT_EQ(*fresh.lastPowerOffAt(), at);
  EXPECT_TRUE(fresh.poweredOffRecently());
  // Exactly 60 s after the power-off it no longer counts as recent, the same limit as in the
  // terminate cases.
  clock.advance(60s);
  EXPECT_FALSE(fresh.poweredOffRecently());

  // Sleep and wake reach the recovery through the channel; other methods do nothing.
  call("onSystemSleep");
  EXPECT_TRUE(pause.isActive());
  EXPECT_EQ(log.count(QStringLiteral("[wake] 系统将睡眠,暂停核层自愈")), 1);
  call("onSystemWake");
  // A wake only arms a timer; the recovery's decision comes when it fires, within the 3 s waited
  // below.
  EXPECT_TRUE(recovery->timerPending());
  call("somethingElse");
  test::awaitTask(clock.delay(3s), clock, 5s);
  EXPECT_FALSE(recovery->timerPending());
  EXPECT_EQ(log.count(QStringLiteral("[wake] 唤醒:未连接(或用户已断开),不恢复")), 1);
  // The pause set by the sleep is lifted even though the wake decided not to recover.
  EXPECT_FALSE(pause.isActive());
}

// ------------------------------------------------------------------ app lifecycle

class LifecycleObserverTest : public ::testing::Test {
 protected:
  // The hooks capture the fixture and not the observer, so returning the observer by value leaves
  // them valid.
  AppLifecycleObserver make() {
    AppLifecycleObserver::Hooks h;
    h.savePreferences = [this] { ++saves; };
    h.resumeRendering = [this] { ++resumes; };
    h.reprobeProvidersAfterWake = [this] { ++reprobes; };
    h.autoRefreshRemoteConfig = [this](Millis age, QString reason) {
      refreshes.emplace_back(age, reason);
    };
    h.log = [this](const QString& l) { log << l; };
    return AppLifecycleObserver(clock, std::move(h));
  }
  VirtualClock clock;
  int saves = 0;
  int resumes = 0;
  int reprobes = 0;
  std::vector<std::pair<Millis, QString>> refreshes;
  QStringList log;
};

TEST_F(LifecycleObserverTest, AResumeReprobesProvidersOnlyAfter30SecondsInTheBackground) {
  struct Case {
    Millis away;
    int reprobes;
  };
  // 29 s away gives no re-probe, while 30 s and 10 min give one each, so the limit is inclusive.
  for (const Case c : {Case{29s, 0}, Case{30s, 1}, Case{10min, 1}}) {
    reprobes = 0;
    refreshes.clear();
    // A new observer per case, so no background time carries over from the case before.
    AppLifecycleObserver observer = make();
    observer.handleAppLifecycleChange(AppLifecycleState::paused);
    clock.advance(c.away);
    observer.handleAppLifecycleChange(AppLifecycleState::resumed);
    EXPECT_EQ(reprobes, c.reprobes) << c.away.count();
    // The refresh is requested on each resume whatever the time away, with a fixed age of 600 s;
    // only the re-probe depends on the stay.
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0].first, 600s);
    EXPECT_EQ(refreshes[0].second, QStringLiteral("回到前台"));
    EXPECT_FALSE(observer.backgroundSince().has_value());
  }
}

TEST_F(LifecycleObserverTest, TheFirstBackgroundStateCountsAndBothSave) {
  AppLifecycleObserver observer = make();
  observer.handleAppLifecycleChange(AppLifecycleState::paused);
  clock.advance(20s);
  observer.handleAppLifecycleChange(AppLifecycleState::inactive);
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(resumes, 0);
  clock.advance(15s);  // 35 s since paused, 15 s since inactive
  observer.handleAppLifecycleChange(AppLifecycleState::resumed);
  // 35 s counted from paused passes the 30 s limit; 15 s counted from inactive would not. The
  // later state therefore did not restart the count.
  EXPECT_EQ(reprobes, 1);
  EXPECT_EQ(resumes, 1);
  // A resume with no background stay before it re-probes nothing but still refreshes.
  clock.advance(1h);
  observer.handleAppLifecycleChange(AppLifecycleState::resumed);
  // An hour has passed, but the earlier resume cleared the background start, so there is no stay
  // to measure.
  EXPECT_EQ(reprobes, 1);
  EXPECT_EQ(refreshes.size(), 2u);
  EXPECT_EQ(
      log,
      (QStringList{QStringLiteral("[lifecycle] paused"), QStringLiteral("[lifecycle] inactive"),
                   QStringLiteral("[lifecycle] resumed"), QStringLiteral("[lifecycle] resumed")}));
}

TEST_F(LifecycleObserverTest, HiddenResumesRenderingAndNothingElse) {
  AppLifecycleObserver observer = make();
  // Hidden does not start a background stay and saves nothing, unlike paused and inactive.
  observer.handleAppLifecycleChange(AppLifecycleState::hidden);
  EXPECT_EQ(resumes, 1);
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(refreshes.empty());
  EXPECT_FALSE(observer.backgroundSince().has_value());
}

TEST_F(LifecycleObserverTest, FollowsTheApplicationsStateChanges) {
  // The state signal belongs to QGuiApplication, so the test stops here if the runner created a
  // plain QCoreApplication.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  AppLifecycleObserver observer = make();
  const QMetaObject::Connection c = connectAppLifecycle(*app, observer);
  // Emitted by hand, which drives the connected observer without changing the application's real
  // state.
  emit app->applicationStateChanged(Qt::ApplicationSuspended);
  clock.advance(30s);
  emit app->applicationStateChanged(Qt::ApplicationActive);
  // The application outlives the local observer, so the connection is cut before the observer goes
  // out of scope.
  QObject::disconnect(c);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(reprobes, 1);
  EXPECT_EQ(appLifecycleStateOf(Qt::ApplicationInactive), AppLifecycleState::inactive);
  EXPECT_EQ(appLifecycleStateOf(Qt::ApplicationHidden), AppLifecycleState::hidden);
}

}  // namespace
}  // namespace vusk::shell
