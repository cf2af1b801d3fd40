// The start-up sequence end to end: its markers, the title-bar child, a preference load past its
// limit, the root view and its overrides, the boot screen's sequence and RootApp itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

#include "foundation/preferences_store.h"
#include "foundation/user_messages.h"
#include "l10n/message_lookup.h"
#include "net/download_backoff.h"
#include "panel/build_constants.h"
#include "panel/single_instance_lock.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_startup.h"
#include "panel_api/account/account_store.h"
#include "platform/credential_store.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "shell/boot/first_frame_watchdog.h"
#include "shell/boot/startup.h"
#include "startup_fixture.h"
#include "state/global_app_state.h"
#include "support/await.h"
#include "support/fake_window_manager.h"
#include "support/qml_load.h"
#include "testbed/panel/panel_server.h"
#include "testbed/storage/storage_server.h"

namespace vusk::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::StartupFixture;
using test::writeText;

class StartupTest : public test::LocalStartupFixture {
 protected:
  void TearDown() override {
    board::setBuildSettingsForTest(board::BuildSettings::compiledDefaults());
    LocalStartupFixture::TearDown();
  }

  StartupParts parts() {
    StartupParts p = localParts();
    p.boot.exitProcess = [this](int code) { exitCode = code; };
    p.boot.initBoardConfigModule = []() -> QCoro::Task<void> { co_return; };
    p.boot.installHttpOverride = [this] { httpOverrideInstalled = true; };
    // These tests end at the boot screen; the application view's assembly is tested apart.
    p.assemble = [this](RootView&, const QStringList& args) { assembledWith = args; };
    return p;
  }
  // Runs the start-up, then lets the boot sequence inside the root view finish.
  void start(QStringList args, StartupParts p) {
    vusk::test::awaitTask(runMain(std::move(args), std::move(p)), clock, 30s, 10ms);
    if (RootView* view = rootView())
      for (int i = 0; i < 200 && !*view->bootDone(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        clock.advance(10ms);
      }
  }

  std::optional<int> exitCode;
  bool httpOverrideInstalled = false;
  std::optional<QStringList> assembledWith;
};

TEST_F(StartupTest, TheWholeSequenceReachesTheEndOfTheBootPhaseWithTheProbedToken) {
  // The stand-in object storage as the remote configuration's source, the stand-in panel in it.
  testbed::PanelServer panel;
  const auto panelHttp = panel.addHttp("a", "127.0.0.1");
  testbed::StorageServer storage("vusk-testbed-shared-key");
  const auto storageHttp = storage.addHttp();
  storage.putPlain("/vusk/config.json",
                   testbed::StorageServer::remoteConfig("xboard", {panelHttp.baseUrl()}));
  board::BuildSettings build = board::BuildSettings::compiledDefaults();
  build.ossUrls = {QString::fromStdString(storageHttp.baseUrl() + "/vusk/config.json"), {}, {}, {}};
  board::setBuildSettingsForTest(build);

  credentials.write("xboard_token", "stored-token");
  writeText(tempPath("support/shared_preferences.json"), R"({"vusk_last_run_version": "1.0.0"})");
  screens.displays = {vusk::test::screenDisplay({0, 0}, {1366, 768}, QRectF(0, 0, 1366, 728))};

  StartupParts p = parts();
  p.boot.settings.packageInfo = [] {
    PackageInfo info = placeholderPackageInfo();
    info.version = "1.1.0";
    return info;
  };
  p.boot.initBoardConfigModule = {};  // the real module over the build's source
  start({QStringLiteral("--a"), QStringLiteral("--b")}, std::move(p));

  const QStringList names = eventNames();
  EXPECT_EQ(events().value(0), "main:entry :: args=2");
  const QStringList expected = {"main:entry",
                                "main:after-webview-titlebar-check",
                                "main:binding-ready",
                                "main:webview2-check",
                                "main:webview2-env-ready",
                                "main:shared-prefs-ready",
                                "main:before-runApp",
                                "main:qml-engine-created",
                                "main:root-qml-compiled",
                                "main:root-qml-created",
                                "main:after-runApp",
                                "main:boot-phase-ended",
                                "boot:single-instance-lock-acquired",
                                "boot:xboard-services-ready",
                                "boot:os-version",
                                "boot:global-state-init-done",
                                "boot:window-init-done",
                                "boot:ready-switch-to-app"};
  qsizetype at = -1;
  for (const QString& e : expected) {
    const qsizetype found = names.indexOf(e, at + 1);
    EXPECT_GT(found, at) << e.toStdString() << " missing or out of order in\n"
                         << events().join(u'\n').toStdString();
    if (found > at) at = found;
  }
  // The detail reads "hasToken=..." before redaction; the holder carries the answer.
  EXPECT_TRUE(events().contains("boot:os-version :: v=19045"));
  EXPECT_FALSE(names.contains("ERROR/zone-guarded"));

  RootView* view = rootView();
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->container().holder(panel_api::hasStoredTokenHolder).get());
  EXPECT_TRUE(view->container().holder(panel_api::storageProvider).get());
  EXPECT_TRUE(view->state().ready());
  EXPECT_TRUE(httpOverrideInstalled);
  // Once the boot is done the application view is assembled, with the start-up's arguments.
  ASSERT_TRUE(assembledWith.has_value());
  EXPECT_EQ(*assembledWith, (QStringList{QStringLiteral("--a"), QStringLiteral("--b")}));
  EXPECT_TRUE(windows.calls.contains("setBounds:size=900x648"));
  // The version changed since the last run: the re-import flag is set, the version recorded.
  EXPECT_EQ(global.versionText, QStringLiteral("1.1.0"));
  EXPECT_TRUE(vusk::test::awaitTask(preferencesStore().prefsGetBool(
      QString::fromLatin1(panel_api::prefkey::kPendingUpgradeReimport))));
  EXPECT_EQ(vusk::test::awaitTask(
                preferencesStore().prefsGetString(QStringLiteral("vusk_last_run_version"))),
            QStringLiteral("1.1.0"));
  ASSERT_TRUE(firstFrameWatchdog());
}

TEST_F(StartupTest, WithoutAStoredTokenTheHolderSaysSo) {
  start({}, parts());
  ASSERT_TRUE(rootView()) << events().join(u'\n').toStdString();
  EXPECT_FALSE(rootView()->container().holder(panel_api::hasStoredTokenHolder).get());
}

TEST_F(StartupTest, TitleBarChildStopsAfterItsExitMarker) {
  start({QStringLiteral("web_view_title_bar"), QStringLiteral("7")}, parts());
  EXPECT_EQ(events(), (QStringList{"main:entry :: args=2", "main:webview-child-exit"}));
  EXPECT_FALSE(rootView());
  EXPECT_TRUE(runWebViewTitleBarIfChild({"web_view_title_bar", "7", "x"}));
  EXPECT_FALSE(runWebViewTitleBarIfChild({"web_view_title_bar", "seven"}));
  EXPECT_FALSE(runWebViewTitleBarIfChild({"web_view_title_bar"}));
  EXPECT_FALSE(runWebViewTitleBarIfChild({}));
}

// The settings document of a start, naming the interface language.
static void storeLocale(const fs::path& file, const char* locale) {
  writeText(file,
            std::string(R"({"config": "{\"appSetting\": {\"locale\": \")") + locale + R"(\"}}"})");
}

TEST_F(StartupTest, TheInterfaceLanguageIsTheOneTheLimitedLoadGave) {
  storeLocale(tempPath("support/shared_preferences.json"), "en_US");
  StartupParts p = parts();
  int loads = 0;
  p.preferencesLoader = [&loads](fs::path file) -> QCoro::Task<std::shared_ptr<SharedPreferences>> {
    ++loads;
    co_return SharedPreferences::instanceFor(file);
  };
  start({}, std::move(p));
  ASSERT_TRUE(rootView()) << events().join(u'\n').toStdString();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(defaultLocale(), QStringLiteral("en_US"));
}

TEST_F(StartupTest, APreferenceLoadPastFiveSecondsEndsTheStartWithoutARootView) {
  // Nothing but the limited load reads the file: the language it names is never seen.
  storeLocale(tempPath("support/shared_preferences.json"), "en_US");
  StartupParts p = parts();
  p.preferencesLoader = [this](fs::path file) -> QCoro::Task<std::shared_ptr<SharedPreferences>> {
    co_await clock.sleep(6s);
    co_return SharedPreferences::load(file);
  };
  start({}, std::move(p));
  const QStringList names = eventNames();
  const qsizetype timeout = names.indexOf("ERROR/shared-prefs-timeout-5s");
  ASSERT_GE(timeout, 0) << events().join(u'\n').toStdString();
  EXPECT_GT(names.indexOf("ERROR/zone-guarded"), timeout);
  EXPECT_FALSE(names.contains("main:after-runApp"));
  EXPECT_FALSE(rootView());
  EXPECT_TRUE(crashMarkerFile() && fs::exists(*crashMarkerFile()));
  EXPECT_TRUE(defaultLocale().startsWith(QLatin1String("zh"))) << defaultLocale().toStdString();
  // The abandoned load still sleeps on the clock: let it end so it leaves nothing behind.
  clock.advance(10s);
  QCoreApplication::processEvents();
}

// The real crash reporting and the real threaded load over a preferences file whose read never
// ends (a named pipe with no writer): nothing reads it on this thread, so the limit's error comes
// after five seconds, the start ends without a root view and the user is told why.
TEST_F(StartupTest, APreferencesReadThatNeverEndsGivesTheLimitsErrorWithRealCrashReporting) {
  const fs::path file = tempPath("support/shared_preferences.json");
  fs::create_directories(file.parent_path());
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  std::vector<std::pair<QString, QString>> boxes;
  setStartErrorBox(
      [&](const QString& caption, const QString& text) { boxes.emplace_back(caption, text); });
  StartupParts p = parts();
  p.startCrashReporting = {};  // the real start, which also asks for the installation id
  p.preferencesLoader = threadedPreferencesLoader();
  start({}, std::move(p));
  const QStringList names = eventNames();
  EXPECT_TRUE(names.contains("ERROR/shared-prefs-timeout-5s"))
      << events().join(u'\n').toStdString();
  EXPECT_FALSE(rootView());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, userMessage("startErrorTitle", "Cannot start"));
  EXPECT_EQ(boxes[0].second, startFailureText(std::make_exception_ptr(
                                 PreferencesLoadTimeout("late", file, Millis(5000)))));
  EXPECT_TRUE(boxes[0].second.contains(QString::fromStdString(file.string())))
      << boxes[0].second.toStdString();
  // A writer that comes and goes lets the abandoned read end.
  const int writer = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ::close(writer);
}

// A data folder the lock file cannot be created in is not another running copy: the user is told
// which folder, and the process ends with 1.
TEST_F(StartupTest, ALockFileThatCannotBeCreatedIsToldWithTheFolderAndEndsWithOne) {
  std::vector<QString> texts;
  setStartErrorBox([&](const QString&, const QString& text) { texts.push_back(text); });
  // A file where the data folder should be: nothing can be created inside it.
  writeText(tempPath("blocked"), "a file, not a folder");
  lockPath = tempPath("blocked") / "Vusk.lock";
  start({}, parts());
  EXPECT_EQ(exitCode, 1);
  EXPECT_TRUE(eventNames().contains("boot:data-folder-unwritable"));
  EXPECT_FALSE(eventNames().contains("boot:second-instance-exit"));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].contains(QString::fromStdString(tempPath("blocked").string())))
      << texts[0].toStdString();
}

TEST_F(StartupTest, MalformedPreferencesRecoverAndTheStartGoesOn) {
  writeText(tempPath("support/shared_preferences.json"), "{\"broken\": ");
  start({}, parts());
  const QStringList names = eventNames();
  const QStringList recovery = {"ERROR/shared-prefs-corrupt",  "shared-prefs-corrupt-candidates",
                                "shared-prefs-corrupt-purged", "shared-prefs-recovered",
                                "main:shared-prefs-ready",     "main:after-runApp"};
  qsizetype at = -1;
  for (const QString& e : recovery) {
    const qsizetype found = names.indexOf(e, at + 1);
    EXPECT_GT(found, at) << e.toStdString() << "\n" << events().join(u'\n').toStdString();
    if (found > at) at = found;
  }
  EXPECT_TRUE(fs::exists(tempPath("support/shared_preferences.json.corrupt")));
  ASSERT_TRUE(rootView());
}

TEST_F(StartupTest, ACrashMarkerOfTheLastStartIsReportedOnce) {
  writeCrashMarker();
  start({QStringLiteral("web_view_title_bar"), QStringLiteral("1")}, parts());
  EXPECT_TRUE(eventNames().contains("main:last-session-crashed"));
  EXPECT_FALSE(fs::exists(*crashMarkerFile()));
}

// The second process: this test executable again, running only the child case below, which
// runs the boot sequence on the lock file named by the environment.
constexpr const char* kChildLockEnv = "VUSK_TEST_SECOND_INSTANCE_LOCK";
constexpr const char* kChildLogEnv = "VUSK_TEST_SECOND_INSTANCE_LOG";

// Only run as the second process (a disabled case: a plain run leaves it out).
TEST(SecondInstanceChild, DISABLED_RunsTheBootSequence) {
  const QByteArray lock = qgetenv(kChildLockEnv);
  if (lock.isEmpty()) GTEST_SKIP() << "only run as the second process";
  BootLogSettings settings;
  settings.folder = fs::path(qgetenv(kChildLogEnv).toStdString());
  settings.processId = 1;
  configureBootLog(settings);
  GlobalAppState global;
  PreferencesStore prefs(std::shared_ptr<SharedPreferences>{});
  BootSequenceParts p;
  p.global = &global;
  p.prefs = &prefs;
  const fs::path path = lock.toStdString();
  p.acquireLock = [path] { return board::takeSingleInstanceLock(path); };
  p.exitProcess = [](int code) { std::_Exit(code); };
  RootAppState state;
  vusk::test::awaitTask(runBootSequence(&state, p));
  std::_Exit(state.ready() ? 3 : 4);
}

TEST_F(StartupTest, ASecondProcessExitsWithZeroWhileTheLockIsHeldAndTakesAStaleOne) {
  fs::create_directories(lockPath.parent_path());
  const fs::path logs = tempPath("child");
  fs::create_directories(logs);
  auto runChild = [&]() {
    return platform::runCommand(
        QCoreApplication::applicationFilePath().toStdString(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=SecondInstanceChild.*"},
        std::chrono::seconds(60),
        {{kChildLockEnv, lockPath.string()}, {kChildLogEnv, logs.string()}});
  };
  const fs::path childLog = logs / "vusk-boot-diagnostics-1.log";
  {
    auto held = platform::acquireSingleInstanceLock(lockPath);
    ASSERT_TRUE(held);
    const auto ran = runChild();
    ASSERT_TRUE(ran.ok()) << ran.status.message;
    EXPECT_EQ(ran.value->exitCode, 0);
    const QString text = test::readText(childLog);
    EXPECT_TRUE(text.contains("boot:second-instance-exit")) << text.toStdString();
    EXPECT_FALSE(text.contains("boot:single-instance-lock-acquired"));
  }
  // The holder is gone, its file stays behind: the next process takes the lock.
  ASSERT_TRUE(fs::exists(lockPath));
  fs::remove(childLog);
  const auto ran = runChild();
  ASSERT_TRUE(ran.ok()) << ran.status.message;
  EXPECT_EQ(ran.value->exitCode, 3);  // the sequence ran to the switch
  EXPECT_TRUE(test::readText(childLog).contains("boot:single-instance-lock-acquired"));
}

TEST_F(StartupTest, LastRunVersionRules) {
  auto shared = SharedPreferences::load(tempPath("prefs.json"));
  PreferencesStore prefs(shared);
  const QString flag = QString::fromLatin1(panel_api::prefkey::kPendingUpgradeReimport);
  // Stored "0.0.0" is no known version: no flag, the running version is recorded.
  shared->setString(QStringLiteral("vusk_last_run_version"), QStringLiteral("0.0.0"));
  vusk::test::awaitTask(recordLastRunVersion(prefs, QStringLiteral("1.2.0")));
  EXPECT_FALSE(shared->contains(flag));
  EXPECT_EQ(shared->getString(QStringLiteral("vusk_last_run_version")), QStringLiteral("1.2.0"));
  // The same version again: no flag.
  vusk::test::awaitTask(recordLastRunVersion(prefs, QStringLiteral("1.2.0")));
  EXPECT_FALSE(shared->contains(flag));
  // A running "0.0.0" records nothing.
  vusk::test::awaitTask(recordLastRunVersion(prefs, QStringLiteral("0.0.0")));
  EXPECT_EQ(shared->getString(QStringLiteral("vusk_last_run_version")), QStringLiteral("1.2.0"));
  // A real change sets the flag.
  vusk::test::awaitTask(recordLastRunVersion(prefs, QStringLiteral("1.3.0")));
  EXPECT_EQ(shared->getBool(flag), true);
}

TEST(RootApp, LoadsOffscreenWithoutWarningsAndSwitchesOnce) {
  QQmlEngine engine;
  RootAppState state;
  const BootSplashColors colors = bootSplashColors(std::nullopt);
  EXPECT_NE(colors.gradient[1], colors.gradient[0]) << "the second stop is the accent's own tone";
  ASSERT_EQ(colors.gradient.size(), 3);
  EXPECT_EQ(colors.gradient[0], "#2563EB");
  EXPECT_EQ(colors.gradient[2], "#0B1120");
  QVariantList stops;
  for (const QString& s : colors.gradient) stops << s;
  auto result = vusk::test::loadQml(engine, rootAppUrl(),
                                    {{"bootState", QVariant::fromValue<QObject*>(&state)},
                                     {"gradientColors", stops},
                                     {"foregroundColor", QColor(colors.foreground)},
                                     {"showGlow", colors.glow}});
  ASSERT_TRUE(result.object) << result.problems.join(u'\n').toStdString();
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join(u'\n').toStdString();
  QPointer<QObject> splash = result.object->findChild<QObject*>("bootSplash");
  QObject* app = result.object->findChild<QObject*>("applicationView");
  ASSERT_TRUE(splash && app);
  EXPECT_TRUE(splash->property("visible").toBool());
  EXPECT_FALSE(app->property("visible").toBool());
  EXPECT_TRUE(result.object->findChild<QObject*>("glowCyan")->property("visible").toBool());
  state.setReady();
  // The splash is gone, not only hidden.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(splash);
  EXPECT_FALSE(result.object->findChild<QObject*>("glowCyan"));
  EXPECT_TRUE(app->property("visible").toBool());

  const BootSplashColors branded = bootSplashColors(QColor(0x11, 0x22, 0x33));
  EXPECT_EQ(branded.gradient, (QStringList{"#112233", "#112233"}));
  EXPECT_EQ(branded.foreground, "#FFFFFF");
  EXPECT_FALSE(branded.glow);
  // On a pale brand colour the text turns dark.
  EXPECT_EQ(bootSplashColors(QColor(0xFF, 0xF5, 0xC0)).foreground, "#1B2140");
}

// The boot log of process `pid` written under root/t on `clock`.
void bootLogIn(const vusk::test::TempRoot& root, int pid, VirtualClock& clock) {
  BootLogSettings settings;
  settings.folder = root / "t";
  fs::create_directories(*settings.folder);
  settings.processId = pid;
  settings.clock = &clock;
  configureBootLog(settings);
}

TEST(FirstFrameWatchdogTest, MarksTheFirstLayoutAndFramesAndWarnsOnceWithoutARasterisedFrame) {
  test::StartupFixture::resetProcessState();
  VirtualClock clock;
  vusk::test::TempRoot root;
  bootLogIn(root, 7, clock);
  {
    FirstFrameWatchdog dog(clock);
    dog.arm();
    dog.onFirstLayout();
    dog.onFirstLayout();
    dog.onFirstFrame();
    dog.onFirstFrame();
    clock.advance(8s);
    dog.onFirstRasterizedFrame({});
    dog.onFirstRasterizedFrame({12345});
    dog.onFirstRasterizedFrame({99999});
  }
  const QString text = test::readText(root / "t" / "vusk-boot-diagnostics-7.log");
  EXPECT_EQ(text.count("main:first-layout\n"), 1);
  EXPECT_EQ(text.count("main:first-frame\n"), 1);
  EXPECT_EQ(text.count("main:NO-FRAME-RASTERIZED :: built=true"), 1);
  EXPECT_EQ(text.count("main:first-frame-rasterized :: rasterMs=12.3"), 1);
  EXPECT_FALSE(text.contains("rasterMs=100.0"));
  test::StartupFixture::resetProcessState();
}

TEST(FirstFrameWatchdogTest, GivesTheFreeHeapBackOnceTheStartHasSettledAfterTheFirstFrame) {
  test::StartupFixture::resetProcessState();
  VirtualClock clock;
  vusk::test::TempRoot root;
  bootLogIn(root, 8, clock);
  int releases = 0;
  {
    FirstFrameWatchdog dog(clock, [&] { ++releases; });
    dog.arm();
    // No frame yet: the start has not settled, however long it takes.
    clock.advance(20s);
    EXPECT_EQ(releases, 0);
    dog.onFirstFrame();
    clock.advance(FirstFrameWatchdog::kSettled - 1ms);
    EXPECT_EQ(releases, 0);
    clock.advance(1ms);
    EXPECT_EQ(releases, 1);
    // Later frames and time release nothing more.
    dog.onFirstFrame();
    dog.onFirstRasterizedFrame({1000});
    clock.advance(60s);
    EXPECT_EQ(releases, 1);
  }
  // A watchdog gone before the start settles leaves nothing behind to run.
  {
    FirstFrameWatchdog dog(clock, [&] { ++releases; });
    dog.onFirstFrame();
  }
  clock.advance(60s);
  EXPECT_EQ(releases, 1);
  test::StartupFixture::resetProcessState();
}

}  // namespace
}  // namespace vusk::shell
