// The application view's set-up: the router created once at the first location, the app timer
// armed, the log-capture setting kept, and the post-frame start queued behind the first frame.

#include <gtest/gtest.h>

#include <QQuickWindow>

#include "core/controller_seams.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/toasts.h"
#include "idle_application_parts.h"
#include "panel/clock_skew.h"
#include "shell/app/application_init.h"
#include "shell/app/application_state.h"
#include "shell/app/geo_install.h"
#include "shell/app/post_frame_start.h"
#include "shell/router/app_router.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "subscription/logged_out_bootstrap.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"

namespace vusk::shell {
namespace {

using vusk::test::IdleControl;
using vusk::test::IdleTimerSteps;

class IdleUpdateRoad : public UpdateRoad {
 public:
  QCoro::Task<update::UpdateCheckState> checkForUpdate() override { co_return {}; }
  bool updateInProgress() override { return false; }
  std::optional<bool> panelVersionKnown() override { return std::nullopt; }
  QString updateConfigSignature() override { return QString(); }
  std::shared_ptr<UpdatePopup> showUpdatePopup(RootNavigator&, update::UpdateCheckState) override {
    return nullptr;
  }
};

// Counts the first-frame steps it is asked for; everything else does nothing.
class CountingSteps : public StartSteps {
 public:
  bool reattachControllerWithNavigator() override { return ++firstFrameStarts, false; }
  void listenPowerChannel() override {}
  void openLogFile() override {}
  void startQuickAuthCheck() override {}
  void startAppLinks() override {}
  void checkForUpdatesThrottled() override {}
  void startNoticePopups() override {}
  void installFrameworkErrorHook() override {}
  void installCoreStartHooks(std::function<void(int, std::optional<int>)>,
                             std::function<void(bool)>) override {}
  void updateTray(const TrayState&) override { ++trayUpdates; }
  bool isCoreRunning() override { return true; }
  void startCoreLogStream() override {}
  QString appDataDir() override { return QString(); }
  QCoro::Task<void> reapplyCurrentProfile() override { co_return; }
  void requestLoggedOutBootstrap() override {}
  bool vpnSessionActive() override { return false; }
  QString runningVersion() override { return QStringLiteral("2.0.0+20"); }
  QCoro::Task<void> updateStatus(bool) override { co_return; }
  void scheduleCheckIpNumIncrement() override {}
  std::optional<QCoro::Task<void>> syncAutolaunch(bool) override { return std::nullopt; }
  void runAutoUpdateOnce() override {}
  bool hasWindow() override { return false; }
  void showMainWindow() override {}
  void hideMainWindow() override {}
  void recoverTunHelperOnConnect() override {}
  QCoro::Task<void> requestQuit(QuitSource) override { co_return; }
  QString preferencesFilePath() override { return QString(); }
  bool lastTunEnableFellBack() override { return false; }
  int firstFrameStarts = 0;
  int trayUpdates = 0;
};

class SignedOut : public SignInState {
 public:
  bool signedIn() const override { return false; }
};

class RecordingRouters : public AppRouterFactory {
 public:
  AppRouter& create(const QString& initialLocation) override {
    locations << initialLocation;
    routers.push_back(makeAppRouter(signIn, initialLocation));
    return *routers.back();
  }
  QStringList locations;
  SignedOut signIn;
  std::vector<std::unique_ptr<AppRouter>> routers;
};

class InitHeldFrames : public PostFrameScheduler {
 public:
  void afterFirstFrame(std::function<void()> fn) override { queued.push_back(std::move(fn)); }
  std::vector<std::function<void()>> queued;
};

class NoAssets : public GeoAssets {
 public:
  std::unique_ptr<QIODevice> open(const QString&) override { return nullptr; }
};

class ApplicationInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globalAppState() = GlobalAppState{};
    detail::resetApplicationInitForTest();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(root / "prefs.json"));
    BootstrapHooks hooks;
    hooks.hasCurrentProfile = [] { return false; };
    hooks.isConnected = [] { return false; };
    bootstrap = std::make_unique<LoggedOutBootstrap>(hooks);
    app = std::make_unique<ApplicationState>(ApplicationState::Parts{
        clock, *prefs, container, road, navigator, control, *bootstrap, timerSteps});
    postFrame =
        std::make_unique<PostFrameStart>(PostFrameParts{clock, *prefs, container, steps, assets});
  }
  void TearDown() override {
    postFrame.reset();
    app.reset();
    detail::resetApplicationInitForTest();
    // The set-up installs process-wide parts over this test's clock: put them back.
    board::installClockSkewHooks({});
    setProcessLogger(std::make_unique<ConsoleLogger>());
  }
  ApplicationInitParts parts() {
    return ApplicationInitParts{.clock = clock,
                                .container = container,
                                .application = *app,
                                .postFrame = *postFrame,
                                .routers = routers,
                                .frames = frames,
                                .attachAppController = [this] {
                                  ++attached;
                                  return std::shared_ptr<AppController>();
                                }};
  }

  vusk::test::TempRoot root;
  VirtualClock clock;
  std::unique_ptr<PreferencesStore> prefs;
  state::Container container;
  IdleUpdateRoad road;
  GlobalNavigator navigator;
  IdleControl control;
  IdleTimerSteps timerSteps;
  std::unique_ptr<LoggedOutBootstrap> bootstrap;
  std::unique_ptr<ApplicationState> app;
  CountingSteps steps;
  std::shared_ptr<NoAssets> assets = std::make_shared<NoAssets>();
  std::unique_ptr<PostFrameStart> postFrame;
  RecordingRouters routers;
  InitHeldFrames frames;
  int attached = 0;
};

TEST_F(ApplicationInitTest, SetUpRunsItsStepsAndQueuesThePostFrameStart) {
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.appSetting.logCapture = true;
    return next;
  });
  vusk::test::AppLogCapture log;
  const ApplicationInitResult result = applicationInitState(parts());
  EXPECT_TRUE(result.logCapture);
  EXPECT_EQ(attached, 1);
  EXPECT_TRUE(app->appTimerArmed());
  EXPECT_EQ(routers.locations, QStringList{QStringLiteral("/login")});
  EXPECT_NE(result.router, nullptr);
  // Without a remote configuration the listener is skipped with its line.
  EXPECT_TRUE(log.contains(QStringLiteral("[api_fallback] 监听 OSS 配置失败")));
  // Nothing of the post-frame start before the frame, once after it.
  EXPECT_EQ(steps.firstFrameStarts, 0);
  ASSERT_EQ(frames.queued.size(), 1u);
  frames.queued[0]();
  QCoreApplication::processEvents();
  EXPECT_EQ(steps.firstFrameStarts, 1);
  EXPECT_TRUE(postFrame->started());
  EXPECT_TRUE(container.read(holders::appStateHolder).isInit);
  EXPECT_TRUE(container.read(holders::appSettingProvider).openLogs);
}

TEST_F(ApplicationInitTest, TheRouterIsCreatedOnce) {
  applicationInitState(parts());
  EXPECT_THROW(applicationInitState(parts()), std::logic_error);
  EXPECT_EQ(routers.locations.size(), 1);
}

TEST_F(ApplicationInitTest, TheTrayFollowsItsStateFromTheSetUpOn) {
  applicationInitState(parts());
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.appSetting.autoLaunch = !c.appSetting.autoLaunch;
    return next;
  });
  EXPECT_EQ(steps.trayUpdates, 1);
}

}  // namespace
}  // namespace vusk::shell

namespace vusk::shell {
namespace {

TEST(WindowFrameSchedulerTest, RunsOnceOnTheNextFrame) {
  QQuickWindow window;
  window.resize(64, 64);
  WindowFrameScheduler frames(window);
  int runs = 0;
  frames.afterFirstFrame([&] { ++runs; });
  EXPECT_EQ(runs, 0);
  int frameCount = 0;
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { ++frameCount; });
  window.show();
  vusk::test::waitUntil([&] { return runs != 0; }, 5000);
  EXPECT_EQ(runs, 1);
  // Later frames do not run it again: two more are drawn and looked at.
  for (int later = frameCount + 2; frameCount < later;) {
    const int before = frameCount;
    window.update();
    vusk::test::waitUntil([&] { return frameCount > before; }, 5000);
    ASSERT_GT(frameCount, before) << "the window drew no later frame";
  }
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace vusk::shell
