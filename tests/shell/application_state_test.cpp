// The application view's callbacks on the virtual clock: the update gate with its throttle,
// dismissal and forced pop-up, the remote-configuration timers, the app timer, the notice
// pop-up's wait for a navigator, and the rules they use.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <deque>

#include "core/controller_seams.h"
#include "core/geo_auto_update.h"
#include "core_config/api_proxy.h"
#include "core_config/ipv6_intent.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "panel/board_config.h"
#include "panel_api/user_centre/notices.h"
#include "panel_api/user_centre/panel_holders.h"
#include "shell/app/app_controller_factory.h"
#include "shell/app/application_state.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "subscription/app_link_profile.h"
#include "subscription/logged_out_bootstrap.h"
#include "subscription/profile_update.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;
using update::UpdateCheckFailure;
using update::UpdateCheckState;

// Runs the event loop until `done` holds (at most two seconds of real time).
template <typename F>
bool pumpUntil(F done) {
  vusk::test::waitUntil(done, 2000);
  return done();
}
void pump() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

// The update road with scripted check results; each check answers the next result (the last
// one again when the script has run out). Pop-ups stay open until the test closes them.
class ScriptedUpdateRoad : public UpdateRoad {
 public:
  QCoro::Task<UpdateCheckState> checkForUpdate() override {
    ++checks;
    checkTimes.push_back(now ? now() : 0);
    UpdateCheckState s = results.empty() ? UpdateCheckState{} : results.front();
    if (results.size() > 1) results.pop_front();
    co_return s;
  }
  bool updateInProgress() override { return installing; }
  std::optional<bool> panelVersionKnown() override { return panelKnown; }
  QString updateConfigSignature() override { return signature; }
  std::shared_ptr<UpdatePopup> showUpdatePopup(RootNavigator&, UpdateCheckState state) override {
    auto holder = std::make_shared<std::weak_ptr<UpdatePopup>>();
    auto popup = std::make_shared<UpdatePopup>([holder] {
      if (auto p = holder->lock()) p->markClosed();
    });
    *holder = popup;
    popups.push_back(popup);
    shownStates.push_back(state);
    return popup;
  }

  std::deque<UpdateCheckState> results;
  int checks = 0;
  std::vector<qint64> checkTimes;
  std::function<qint64()> now;
  bool installing = false;
  std::optional<bool> panelKnown;
  QString signature = QStringLiteral("2.0.0|false|");
  std::vector<std::shared_ptr<UpdatePopup>> popups;
  std::vector<UpdateCheckState> shownStates;
};

class CountingControl : public SettingsControl {
 public:
  void applyProfile(bool silent) override { silent ? ++silentApplies : ++loudApplies; }
  QCoro::Task<void> runApplyProfile(bool) override { co_return; }
  void setTunEnabled(bool) override {}
  void scheduleCoreSetup() override {}
  bool isVpnConnected() override { return false; }
  int silentApplies = 0;
  int loudApplies = 0;
};

class RecordingTimerSteps : public AppTimerSteps {
 public:
  void autoRefreshRemoteConfig() override { steps << QStringLiteral("remote"); }
  bool signedIn() override { return false; }
  QCoro::Task<void> autoUpdateProfilesOnce() override {
    steps << QStringLiteral("profiles");
    co_return;
  }
  QCoro::Task<void> autoUpdateGeoData() override {
    steps << QStringLiteral("geo");
    if (failGeo) throw std::runtime_error("geo boom");
    co_return;
  }
  QStringList steps;
  bool failGeo = false;
};

// A navigator that keeps every dialog open until the test answers it.
class HoldingNavigator : public RootNavigator {
 public:
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    SharedResult<void> closed;
    pending.push_back(closed);
    co_await closed;
    co_return std::nullopt;
  }
  void closeAll() {
    for (auto& p : pending) p.complete();
    pending.clear();
  }
  std::vector<DialogContent> shown;
  std::vector<SharedResult<void>> pending;
};

UpdateCheckState updateTo(const QString& version, bool forced = false) {
  UpdateCheckState s;
  s.hasUpdate = true;
  s.latestVersion = version;
  s.updateUrl = QStringLiteral("https://downloads.example/setup-") + version + ".exe";
  s.forceUpdate = forced;
  return s;
}
UpdateCheckState failedCheck() {
  UpdateCheckState s;
  s.errorKind = UpdateCheckFailure::noPlatformInfo;
  return s;
}

class ApplicationStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings and run state behind the container are process-wide: start from clean ones.
    globalAppState() = GlobalAppState{};
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(root / "prefs.json"));
    road.now = [this] { return clock.nowMs(); };
    BootstrapHooks hooks;
    hooks.hasCurrentProfile = [] { return false; };
    hooks.isConnected = [] { return false; };
    bootstrap = std::make_unique<LoggedOutBootstrap>(hooks);
    app = std::make_unique<ApplicationState>(ApplicationState::Parts{
        clock, *prefs, container, road, navigatorHolder, control, *bootstrap, steps});
  }
  void TearDown() override {
    app.reset();
    // The dialogs still open close as the window would at exit; the pop-ups waiting on them,
    // and the watchers whose waits the state ended, end on the next turn of the loop.
    navigator.closeAll();
    QCoreApplication::processEvents();
    navigatorHolder.unmount(&navigator);
  }

  qint64 now() const { return clock.nowMs(); }
  std::optional<qint64> storedInt(const char* key) {
    return vusk::test::awaitTask(prefs->prefsGetInt(QString::fromLatin1(key)));
  }
  void storeInt(const char* key, qint64 v) {
    vusk::test::awaitTask(prefs->prefsSetInt(QString::fromLatin1(key), v));
  }
  void storeString(const char* key, const QString& v) {
    vusk::test::awaitTask(prefs->prefsSetString(QString::fromLatin1(key), v));
  }
  // One run of the gate, waited for until it has let go of the running flag (or opened a
  // pop-up).
  void runCheck() {
    const std::size_t popups = road.popups.size();
    app->checkForUpdatesThrottled();
    EXPECT_TRUE(
        pumpUntil([&] { return !app->updateCheckRunning() || road.popups.size() > popups; }));
  }

  vusk::test::TempRoot root;
  VirtualClock clock;
  std::unique_ptr<PreferencesStore> prefs;
  state::Container container;
  ScriptedUpdateRoad road;
  GlobalNavigator navigatorHolder;
  HoldingNavigator navigator;
  CountingControl control;
  RecordingTimerSteps steps;
  std::unique_ptr<LoggedOutBootstrap> bootstrap;
  std::unique_ptr<ApplicationState> app;
};

TEST_F(ApplicationStateTest, ALastCheckTimeInTheFutureIsResetAndTheCheckRuns) {
  storeInt(prefkey::kUpdateAutoLastAt, now() + 3'600'000);
  storeString(prefkey::kUpdateAutoSignature, road.signature);
  vusk::test::LogCapture log;
  runCheck();
  EXPECT_EQ(road.checks, 1);
  EXPECT_TRUE(log.contains(QStringLiteral("上次检查时间在未来"))) << log.joined().toStdString();
  EXPECT_EQ(storedInt(prefkey::kUpdateAutoLastAt), now());
}

TEST_F(ApplicationStateTest, AFailedCheckIsRetriedByTheAppTimerFortyMinutesLaterNotTwenty) {
  // The signature was committed by an earlier successful check.
  storeString(prefkey::kUpdateAutoSignature, road.signature);
  road.results = {failedCheck()};
  const qint64 start = now();
  runCheck();
  ASSERT_EQ(road.checks, 1);
  EXPECT_EQ(storedInt(prefkey::kUpdateAutoLastAt), start - kFailedCheckBackdateMs);

  app->scheduleAppTimer();
  clock.advance(20min);
  pumpUntil([&] { return steps.steps.count(QStringLiteral("geo")) == 1; });
  pump();
  EXPECT_EQ(road.checks, 1) << "20 minutes later: still inside the 6-hour window";
  EXPECT_EQ(steps.steps, (QStringList{"remote", "profiles", "geo"}));
  EXPECT_TRUE(app->appTimerArmed()) << "the tick re-arms the timer";

  clock.advance(20min);
  pumpUntil([&] { return road.checks == 2; });
  EXPECT_EQ(road.checks, 2) << "40 minutes later the check runs";
  EXPECT_EQ(road.checkTimes.back(), start + 40 * 60'000);
}

TEST_F(ApplicationStateTest, AnEmptyOrChangedSignatureIsCheckedAtOnce) {
  storeInt(prefkey::kUpdateAutoLastAt, now() - 60'000);
  storeString(prefkey::kUpdateAutoSignature, road.signature);
  runCheck();
  EXPECT_EQ(road.checks, 0) << "same configuration, checked a minute ago";
  road.signature = QStringLiteral("2.0.1|false|");
  runCheck();
  EXPECT_EQ(road.checks, 1);
  EXPECT_EQ(vusk::test::awaitTask(prefs->prefsGetString(prefkey::kUpdateAutoSignature)),
            QStringLiteral("2.0.1|false|"));
  road.signature.clear();
  runCheck();
  EXPECT_EQ(road.checks, 2) << "an empty signature never throttles";
}

struct DismissalCase {
  const char* name;
  bool forced;
  qint64 dismissedAgoMs;
  const char* dismissedVersion;
  bool popupExpected;
};

void PrintTo(const DismissalCase& c, std::ostream* os) { *os << c.name; }

class DismissalTest : public ApplicationStateTest,
                      public ::testing::WithParamInterface<DismissalCase> {};

TEST_P(DismissalTest, TheDismissalHoldsThreeDaysUnlessTheUpdateIsForced) {
  const DismissalCase& c = GetParam();
  navigatorHolder.mount(&navigator);
  road.results = {updateTo(QStringLiteral("2.0.0"), c.forced)};
  storeString(update::prefkey::kUpdateDismissedVersion, QString::fromLatin1(c.dismissedVersion));
  storeInt(update::prefkey::kUpdateDismissedAt, now() - c.dismissedAgoMs);
  runCheck();
  EXPECT_EQ(road.checks, 1);
  EXPECT_EQ(road.popups.size(), c.popupExpected ? 1u : 0u);
  EXPECT_EQ(app->updateCheckRunning(), c.popupExpected) << "an open pop-up keeps the check going";
  EXPECT_EQ(app->forcedPopupRoute() != nullptr, c.popupExpected && c.forced);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DismissalTest,
    ::testing::Values(
        DismissalCase{"forcedDismissedAMinuteAgo", true, 60'000, "2.0.0", true},
        DismissalCase{"dismissedExactlyThreeDaysAgo", false, kDismissalHoldMs, "2.0.0", false},
        DismissalCase{"dismissedLongerAgo", false, kDismissalHoldMs + 1, "2.0.0", true},
        DismissalCase{"otherVersionDismissed", false, 60'000, "1.9.0", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApplicationStateTest, WithoutANavigatorNoPopupAndTheCheckEnds) {
  road.results = {updateTo(QStringLiteral("2.0.0"))};
  runCheck();
  EXPECT_TRUE(road.popups.empty());
  EXPECT_FALSE(app->updateCheckRunning());
}

TEST_F(ApplicationStateTest, ASecondRequestWhileAPopupIsOpenRunsOnceMoreAfterItCloses) {
  navigatorHolder.mount(&navigator);
  road.results = {updateTo(QStringLiteral("2.0.0")), UpdateCheckState{}};
  runCheck();
  ASSERT_EQ(road.popups.size(), 1u);
  vusk::test::LogCapture log;
  app->checkForUpdatesThrottled();
  app->checkForUpdatesThrottled();
  EXPECT_EQ(log.count(QStringLiteral("本轮结束后再查一次")), 2);
  EXPECT_EQ(road.checks, 1);
  // The throttle would stop the queued run: another configuration is in force by then.
  road.signature = QStringLiteral("2.0.1|false|");
  road.popups.front()->close();
  EXPECT_TRUE(pumpUntil([&] { return road.checks == 2 && !app->updateCheckRunning(); }));
  pump();
  EXPECT_EQ(road.checks, 2) << "exactly one more check";

  // While "Update Now" runs, a request only writes its line.
  road.results = {updateTo(QStringLiteral("2.0.2"))};
  road.signature = QStringLiteral("2.0.2|false|");
  runCheck();
  ASSERT_EQ(road.popups.size(), 2u);
  road.installing = true;
  log.clear();
  app->checkForUpdatesThrottled();
  EXPECT_EQ(log.count(QStringLiteral("用户正在更新,跳过这次检查")), 1);
  EXPECT_FALSE(app->updateCheckAgain());
}

TEST_F(ApplicationStateTest, AForcedPopupIsReplacedWhenTheUpdateConfigurationChanges) {
  navigatorHolder.mount(&navigator);
  storeString(prefkey::kUpdateAutoSignature, QStringLiteral("3.0.0|true|"));
  road.signature = QStringLiteral("3.0.0|true|");
  road.results = {updateTo(QStringLiteral("3.0.0"), true), updateTo(QStringLiteral("3.0.1"), true)};
  runCheck();
  ASSERT_EQ(road.popups.size(), 1u);
  const auto first = road.popups.front();
  ASSERT_EQ(app->forcedPopupRoute(), first);

  // The request re-checks in the background: the configuration changed, so the old pop-up goes
  // and a new check, past the throttle, shows the new one.
  app->checkForUpdatesThrottled();
  EXPECT_TRUE(pumpUntil([&] { return road.popups.size() == 2; }));
  EXPECT_FALSE(first->isOpen());
  EXPECT_EQ(road.shownStates.back().latestVersion, QStringLiteral("3.0.1"));
  EXPECT_EQ(app->forcedPopupRoute(), road.popups.back());
  EXPECT_FALSE(app->forcedRecheckRunning());
  EXPECT_FALSE(app->ignoreThrottleOnce());
  EXPECT_EQ(road.checks, 3);
}

TEST_F(ApplicationStateTest, ABurstOfConfigurationChangesRunsEachCheckOnceAfterTheLast) {
  storeInt(prefkey::kUpdateAutoLastAt, now());
  storeString(prefkey::kUpdateAutoSignature, QStringLiteral("other"));
  const qint64 start = now();
  for (int i = 0; i < 3; ++i) {
    app->onRemoteConfigChanged();
    if (i < 2) clock.advance(500ms);
  }
  const qint64 last = now();
  ASSERT_EQ(last - start, 1000);
  clock.advance(999ms);
  pump();
  EXPECT_EQ(bootstrap->runs(), 0);
  clock.advance(1ms);
  EXPECT_TRUE(pumpUntil([&] { return bootstrap->runs() == 1; }))
      << "signed out, the API-proxy check asks for the logged-out bootstrap";
  EXPECT_EQ(road.checks, 0);
  clock.advance(999ms);
  pump();
  EXPECT_EQ(road.checks, 0);
  clock.advance(1ms);
  EXPECT_TRUE(pumpUntil([&] { return road.checks == 1; }));
  EXPECT_EQ(road.checkTimes.front(), last + 2000);
  clock.advance(10s);
  pump();
  EXPECT_EQ(road.checks, 1);
  EXPECT_EQ(bootstrap->runs(), 1);
}

TEST_F(ApplicationStateTest, TheApiProxyCheckWithAProfileActsOnlyWhileConnected) {
  setConfigField(container, &Config::currentProfileId, std::optional<std::string>("1"));
  app->checkBuiltInApiProxy();
  pump();
  EXPECT_EQ(bootstrap->runs(), 0);
  EXPECT_EQ(control.silentApplies, 0) << "not connected: nothing";
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(5));
  app->checkBuiltInApiProxy();
  EXPECT_EQ(control.silentApplies, 0) << "no remote configuration: nothing to compare";
}

TEST_F(ApplicationStateTest, ChangedBuiltInApiProxySettingsRegenerateWhileConnected) {
  board::BoardConfig remote(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  board::setProcessBoardConfig(&remote);
  const BuiltInApiProxyState saved = builtInApiProxyState();
  setConfigField(container, &Config::currentProfileId, std::optional<std::string>("1"));
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(5));
  vusk::test::AppLogCapture log;
  const QString line = QStringLiteral("[api_fallback] OSS 内置代理配置有变,重新生成内核配置");

  // None before the first build against a configuration without built-in nodes: no change.
  remote.setBoardConfigStatus(board::ConfigAccessorState::ready);
  builtInApiProxyState().lastApiProxyText.reset();
  app->checkBuiltInApiProxy();
  EXPECT_EQ(control.silentApplies, 0);

  remote.applyRemoteConfigJson(
      board::Json{{"panelType", "xboard"},
                  {"panels",
                   {{"xboard", board::Json::array(
                                   {{{"url", "https://panel.example"}, {"description", "a"}}})}}},
                  {"contact",
                   {{"api_proxy_nodes", board::Json::array({{{"name", "b"},
                                                             {"type", "ss"},
                                                             {"server", "192.0.2.7"},
                                                             {"port", 8388},
                                                             {"cipher", "aes-128-gcm"},
                                                             {"password", "p"}}})}}}},
      QStringLiteral("test"));
  remote.setBoardConfigStatus(board::ConfigAccessorState::ready);
  ASSERT_TRUE(remote.apiProxySpec().trimmed().startsWith(u'{'))
      << remote.apiProxySpec().toStdString();
  builtInApiProxyState().lastApiProxyText = std::string(R"({"name":"a"})");
  app->checkBuiltInApiProxy();
  EXPECT_EQ(control.silentApplies, 1);
  EXPECT_EQ(log.count(line), 1);

  // The same text the last build used: nothing; not connected: nothing either.
  builtInApiProxyState().lastApiProxyText = remote.apiProxySpec().trimmed().toStdString();
  app->checkBuiltInApiProxy();
  builtInApiProxyState().lastApiProxyText = std::string(R"({"name":"a"})");
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>());
  app->checkBuiltInApiProxy();
  EXPECT_EQ(control.silentApplies, 1);
  EXPECT_EQ(log.count(line), 1);
  builtInApiProxyState() = saved;
  board::setProcessBoardConfig(nullptr);
}

TEST_F(ApplicationStateTest, EachAppliedConfigurationRestartsTheTwoTimers) {
  vusk::test::AppLogCapture log;
  app->listenRemoteConfigChanges(nullptr);
  EXPECT_EQ(log.count(QStringLiteral("[api_fallback] 监听 OSS 配置失败(BoardConfig 未初始化): ")),
            1);

  board::BoardConfig remote(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  app->listenRemoteConfigChanges(&remote);
  auto apply = [&](const char* url) {
    remote.applyRemoteConfigJson(
        board::Json{
            {"panelType", "xboard"},
            {"panels", {{"xboard", board::Json::array({{{"url", url}, {"description", "a"}}})}}}},
        QStringLiteral("test"));
    pump();
  };
  apply("https://one.example");
  clock.advance(500ms);
  apply("https://two.example");
  clock.advance(999ms);
  pump();
  EXPECT_EQ(bootstrap->runs(), 0);
  clock.advance(1ms);
  EXPECT_TRUE(pumpUntil([&] { return bootstrap->runs() == 1; }));
  clock.advance(1s);
  EXPECT_TRUE(pumpUntil([&] { return road.checks == 1; }));
}

class StateRecordingLinks : public AppLinkListener {
 public:
  void listenAppLinks(std::function<void(const QString&)> h) override {
    ++listens;
    handler = std::move(h);
  }
  void cancelAppLinks() override { handler = nullptr; }
  std::function<void(const QString&)> handler;
  int listens = 0;
};

TEST_F(ApplicationStateTest, AppLinksReachTheProfileImportOfTheLink) {
  QStringList asked;
  AppLinkHooks hooks;
  hooks.isOwnPanelHost = [&](const QString& url) {
    asked << url;
    return false;
  };
  AppLinkProfiles profiles(clock, container, hooks);
  StateRecordingLinks links;
  app->startAppLinks(links, profiles);
  ASSERT_EQ(links.listens, 1);
  links.handler(QStringLiteral("https://panel.example/sub?token=t"));
  EXPECT_TRUE(pumpUntil([&] { return asked.size() == 1; }));
  EXPECT_EQ(asked.front(), QStringLiteral("https://panel.example/sub?token=t"));
}

TEST_F(ApplicationStateTest, AFailingTickStepIsLoggedAndTheTimerIsReArmed) {
  steps.failGeo = true;
  vusk::test::AppLogCapture log;
  app->scheduleAppTimer();
  clock.advance(kAppTimerPeriod);
  EXPECT_TRUE(pumpUntil([&] { return log.contains(QStringLiteral("[autoUpdate]")); }));
  EXPECT_EQ(log.count(QStringLiteral("[autoUpdate] 本轮失败(不影响下一轮): geo boom")), 1);
  EXPECT_TRUE(app->appTimerArmed());
  clock.advance(kAppTimerPeriod);
  EXPECT_TRUE(pumpUntil([&] { return steps.steps.count(QStringLiteral("geo")) == 2; }));
}

TEST(AutoUpdateBackoff, ProfilesAndGeoDataBackOffAlike) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 20}, {2, 40}, {5, 320}, {6, 360}, {9, 360}};
  for (auto [failures, minutes] : cases) {
    EXPECT_EQ(autoUpdateBackoff(failures), Millis(minutes * 60'000LL)) << failures;
    EXPECT_EQ(geoUpdateBackoff(failures), autoUpdateBackoff(failures)) << failures;
  }
}

DomainNotice notice(std::int64_t id, bool visible = true) {
  DomainNotice n;
  n.id = id;
  n.title = "notice " + std::to_string(id);
  n.isVisible = visible;
  return n;
}

TEST_F(ApplicationStateTest, WithoutANavigatorTheNoticePopupGivesUpAfterSevenPointThreeSeconds) {
  vusk::test::AppLogCapture log;
  panel_api::NoticesState state;
  state.items = {notice(1)};
  app->onNoticesState(state);
  clock.advance(7299ms);
  pump();
  EXPECT_EQ(log.count(QStringLiteral("[notice-popup]")), 0);
  clock.advance(1ms);
  EXPECT_TRUE(pumpUntil([&] { return log.contains(QStringLiteral("[notice-popup]")); }));
  clock.advance(30s);
  pump();
  EXPECT_EQ(log.count(QStringLiteral("[notice-popup] navigator ctx 在 7.3s 内仍未就绪, 放弃")), 1);
  EXPECT_TRUE(navigator.shown.empty());
  EXPECT_TRUE(app->noticesShownThisRun().isEmpty());
}

TEST_F(ApplicationStateTest, ANoticePopsUpOncePerRunWhenTheNavigatorArrives) {
  panel_api::NoticesState state;
  state.items = {notice(1), notice(2, false), notice(3)};
  state.popupDismissedIds = {3};
  app->onNoticesState(state);
  clock.advance(1000ms);  // past the first two waits
  navigatorHolder.mount(&navigator);
  clock.advance(800ms);
  ASSERT_TRUE(pumpUntil([&] { return navigator.shown.size() == 1; }));
  EXPECT_EQ(navigator.shown[0].kind, QString::fromLatin1(kNoticePopupDialogKind));
  const QVariantList listed = navigator.shown[0].properties.value("notices").toList();
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed[0].toMap().value("id").toLongLong(), 1);
  EXPECT_TRUE(app->noticePopupShowing());
  navigator.closeAll();
  ASSERT_TRUE(pumpUntil([&] { return !app->noticePopupShowing(); }));

  // Republished by a refresh: no second pop-up.
  app->onNoticesState(state);
  clock.advance(10s);
  pump();
  EXPECT_EQ(navigator.shown.size(), 1u);
  // Suppressed for today: nothing, even for a new notice.
  state.items.push_back(notice(4));
  state.suppressedDate = todayStamp(clock.now());
  app->onNoticesState(state);
  clock.advance(10s);
  pump();
  EXPECT_EQ(navigator.shown.size(), 1u);
}

TEST_F(ApplicationStateTest, TheNoticeWatchLoadsThreeSecondsInAndPopsUpWhatCameBack) {
  panel::NoticeModel served;
  served.id = 7;
  served.title = "Maintenance";
  served.content = "Tonight";
  served.show = true;
  int loads = 0;
  using Served = state::AsyncValue<std::vector<panel::NoticeModel>>;
  container.overrideWith<Served>(panel_api::getNoticesProvider.holderDef(), [&](state::Ref&) {
    ++loads;
    Served v;
    v.phase = state::AsyncPhase::data;
    v.data = std::vector<panel::NoticeModel>{served};
    return v;
  });
  container.overrideValue(
      panel_api::noticesNotifierProvider,
      std::make_shared<panel_api::NoticesNotifier>(container, clock, nullptr, 1));
  navigatorHolder.mount(&navigator);
  app->startNoticeWatch();
  clock.advance(2999ms);
  pump();
  EXPECT_EQ(loads, 0);
  clock.advance(1ms);
  ASSERT_TRUE(pumpUntil([&] { return loads == 1; }));
  pump();
  clock.advance(300ms);
  ASSERT_TRUE(pumpUntil([&] { return navigator.shown.size() == 1; }));
  EXPECT_TRUE(app->noticesShownThisRun().contains(7));
}

TEST_F(ApplicationStateTest, HourlyNoticesLoadOnlyAnHourAfterTheLastSuccessfulLoad) {
  int loads = 0;
  using Served = state::AsyncValue<std::vector<panel::NoticeModel>>;
  container.overrideWith<Served>(panel_api::getNoticesProvider.holderDef(), [&](state::Ref&) {
    ++loads;
    Served v;
    v.phase = state::AsyncPhase::data;
    v.data = std::vector<panel::NoticeModel>{};
    return v;
  });
  auto notices = std::make_shared<panel_api::NoticesNotifier>(container, clock, nullptr, 1);
  vusk::test::awaitTask(refreshNoticesHourly(notices, clock));
  EXPECT_EQ(loads, 1) << "never loaded: loads";
  clock.advance(59min);
  vusk::test::awaitTask(refreshNoticesHourly(notices, clock));
  EXPECT_EQ(loads, 1);
  clock.advance(1min);
  vusk::test::awaitTask(refreshNoticesHourly(notices, clock));
  EXPECT_EQ(loads, 2) << "an hour later: forced, though the list is empty";
}

TEST(ApplicationStateRules, InitialLocation) {
  EXPECT_EQ(initialLocation(QStringLiteral("/")), "/login");
  EXPECT_EQ(initialLocation(QString()), "/login");
  EXPECT_EQ(initialLocation(QStringLiteral("/plans")), "/plans");
  EXPECT_EQ(initialLocation(QStringLiteral("/plans?planId=3")), "/plans?planId=3");
}

TEST(ApplicationStateRules, SignatureThrottleAndChange) {
  auto entryOf = [](const board::UpdateRichConfig& s) -> std::optional<board::UpdatePlatformInfo> {
    for (const auto& [name, info] : s.platforms)
      if (name == QStringLiteral("windows")) return info;
    return std::nullopt;
  };
  board::UpdateRichConfig section;
  EXPECT_EQ(updateConfigSignature(std::nullopt, entryOf), "");
  EXPECT_EQ(updateConfigSignature(section, entryOf), "") << "no entries, source oss";
  section.source = QStringLiteral("panel");
  EXPECT_EQ(updateConfigSignature(section, entryOf), "panel|");
  section.source = QStringLiteral("oss");
  section.minVersion = QStringLiteral("1.5.0");
  section.platforms.push_back(
      {QStringLiteral("windows"),
       board::UpdatePlatformInfo{.version = QStringLiteral("2.0.0"), .force = true}});
  EXPECT_EQ(updateConfigSignature(section, entryOf), "2.0.0|true|1.5.0");

  EXPECT_FALSE(isThrottled(QString(), 0, 1, QString(), kUpdateThrottleWindowMs));
  EXPECT_TRUE(
      isThrottled("a", 1000, 1000 + kUpdateThrottleWindowMs - 1, "a", kUpdateThrottleWindowMs));
  EXPECT_FALSE(
      isThrottled("a", 1000, 1000 + kUpdateThrottleWindowMs, "a", kUpdateThrottleWindowMs));
  EXPECT_FALSE(isThrottled("a", 1000, 2000, "b", kUpdateThrottleWindowMs));

  UpdateCheckState a = updateTo(QStringLiteral("2.0.0"));
  UpdateCheckState b = a;
  b.releaseNotes = QStringLiteral("other notes");
  b.sha256 = QStringLiteral("ab");
  EXPECT_FALSE(updateConfigChanged(a, b));
  b.updateUrl = QStringLiteral("https://elsewhere.example/setup.exe");
  EXPECT_TRUE(updateConfigChanged(a, b));
}

TEST(ApplicationStateRules, TodayStampIsTheLocalDate) {
  const QDateTime t(QDate(2027, 3, 4), QTime(12, 0), Qt::LocalTime);
  EXPECT_EQ(todayStamp(t), "2027-03-04");
}

TEST(GeoErrorDetail, TheMessageIsTrimmedThenCutAtItsFirstLine) {
  auto body = [](const QString& message) {
    return QJsonDocument(QJsonObject{{"message", message}}).toJson();
  };
  EXPECT_EQ(geoUpdateErrorText(body(QStringLiteral("  \n first \nsecond")), "e"), "first ");
  EXPECT_EQ(geoUpdateErrorText(body(QString(200, u'x')), "e"), QString(120, u'x') + "…");
}

TEST(GeoUpdateOnce, CallersThatMeetShareOneRunAndTheNextCallStartsAnew) {
  VirtualClock clock;
  int runs = 0;
  GeoUpdateOnce once([&]() -> QCoro::Task<std::optional<QString>> {
    ++runs;
    co_await clock.sleep(1s);
    co_return std::optional<QString>(QStringLiteral("failed ") + QString::number(runs));
  });
  auto a = startTask<std::optional<QString>>(once.geoDataUpdateOnce());
  auto b = startTask<std::optional<QString>>(once.geoDataUpdateOnce());
  EXPECT_TRUE(once.running());
  clock.advance(1s);
  ASSERT_TRUE(pumpUntil([&] { return a->done && b->done; }));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(*a->value, QStringLiteral("failed 1"));
  EXPECT_EQ(*b->value, QStringLiteral("failed 1"));
  EXPECT_FALSE(once.running());
  auto c = startTask<std::optional<QString>>(once.geoDataUpdateOnce());
  clock.advance(1s);
  ASSERT_TRUE(pumpUntil([&] { return c->done; }));
  EXPECT_EQ(runs, 2);
}

TEST(EnableIpv6, TurnsIpv6OnInTheOverridesAndSaves) {
  state::Container container;
  int saves = 0;
  vusk::test::awaitTask(enableIpv6(container, [&]() -> QCoro::Task<void> {
    ++saves;
    co_return;
  }));
  EXPECT_TRUE(container.read(holders::configHolder).patchClashConfig.ipv6);
  EXPECT_EQ(saves, 1);
}

}  // namespace
}  // namespace vusk::shell
