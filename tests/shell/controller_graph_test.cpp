// The controller graph over the stand-in core executable: every seam the controller needs is
// bound, the subscription seams are the subscription module's own services linked to the
// graph's controller, the seams the shell answers are its own, and a connect brings the
// stand-in core up.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <functional>
#include <mutex>

#include "../helper_client/fake_helper.h"
#include "controller_fakes.h"
#include "core/controller_seam_sources.h"
#include "core_config/ipv6_intent.h"
#include "core_test_support.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "helper_client/helper_client.h"
#include "net/download_backoff.h"
#include "panel_api/account/controller_apply_hook.h"
#include "platform/credential_store.h"
#include "platform/process.h"
#include "platform/process_info.h"
#include "real_core_rig.h"
#include "shell/app/geo_install.h"
#include "shell/app/post_frame_start.h"
#include "shell/composition/controller_graph.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "subscription/download_orchestration.h"
#include "subscription/logged_out_bootstrap.h"
#include "subscription/profile_files.h"
#include "subscription/profile_update.h"
#include "subscription/subscription_downloader.h"
#include "support/await.h"
#include "support/free_port.h"
#include "support/generator_env.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;

class ControllerGraphTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    globalAppState().appState = AppState{};
    globalAppState().config = defaultConfig();
    setToastHost(&toasts);
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
    build(nullptr);
  }
  // The graph over this fixture's parts; `helper`: the helper service that may run the core.
  void build(HelperClient* helper) {
    GeneratorEnv env = test::standardGeneratorEnv(&profileText);
    env.profilesDirectory = files.profilesDirectory();
    env.coreHome = tempPath("appdata/vusk");
    env.log = [](const std::string&) {};
    subscription = std::make_unique<SubscriptionSeams>(
        SubscriptionSeamParts{systemClock(), container, files, downloads, downloader, bootstrap});
    graph = std::make_unique<ControllerGraph>(ControllerGraphParts{
        .clock = systemClock(),
        .container = container,
        .prefs = *prefs,
        .homeDir = QString::fromStdString(tempPath("appdata/vusk").string()),
        .coreExecutable = test::standInExecutable(),
        .guard = subscription->guard(),
        .importer = subscription->importer(),
        .reapplier = subscription->imports(),
        .profiles = subscription->profiles(),
        .generator = env,
        .tun = nullptr,
        .exitProxy = fakes.exitProxy,
        .helper = &fakes.helper,
        .helperCores = helper,
        .account = [] { return std::shared_ptr<panel_api::AccountNotifier>(); },
        .savePreferences = []() -> QCoro::Task<void> { co_return; },
        .selfCheckTargets = loopbackTargets(),
    });
    subscription->link(*graph);
  }
  void TearDown() override {
    if (graph) test::awaitTask(graph->stopCore(), 20s);
    graph.reset();
    subscription.reset();
    setToastHost(nullptr);
    // A connect left its session's state in the process-wide mirror: a later test starts clean.
    globalAppState().appState = AppState{};
    globalAppState().config = defaultConfig();
  }

  // The current profile on this fixture's mixed port, with what a case changes beside it.
  void useDemoProfile(const std::function<void(Config&)>& alsoChange = {}) {
    updateAppConfig(container, [&](const Config& c) {
      Config next = c;
      Profile p;
      p.id = "1700000000000";
      next.patchClashConfig.mixedPort = mixedPort;
      next.profiles = {p};
      next.currentProfileId = p.id;
      if (alsoChange) alsoChange(next);
      return next;
    });
  }

  // A closed loopback port for every target: the check never leaves the machine.
  screens::tools::SelfCheckTargets loopbackTargets() {
    screens::tools::SelfCheckTargets t;
    t.baseline = {{QStringLiteral("127.0.0.1"), closedPort}};
    t.connectivityTestUrl = QStringLiteral("http://127.0.0.1:%1/generate_204").arg(closedPort);
    t.subscriptionPort = closedPort;
    return t;
  }

  int closedPort = test::freePort();
  state::Container container;
  test::RecordingToasts toasts;
  // The exit order's helper steps (no privileged helper here).
  test::FakeControllerSeams fakes;
  platform::MemoryCredentialStore creds;
  ProfileFileStore files{tempPath("support"), creds, systemClock()};
  DownloadBackoff backoff{systemClock()};
  SubscriptionDownloader downloader{systemClock(), backoff};
  DownloadOrchestrator downloads{systemClock(), downloader, files, nullptr, {}};
  LoggedOutBootstrap bootstrap{{}};
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<SubscriptionSeams> subscription;
  std::unique_ptr<ControllerGraph> graph;
  int mixedPort = test::freePort();
  std::string profileText =
      "proxies:\n"
      "  - {name: HK 01, type: socks5, server: 127.0.0.1, port: 1080}\n"
      "proxy-groups:\n"
      "  - {name: Proxy, type: select, proxies: [HK 01]}\n";
};

TEST_F(ControllerGraphTest, EverySeamWithoutANeutralDefaultIsBound) {
  const AppController::Seams& s = graph->seams();
  EXPECT_EQ(s.guard, &subscription->guard());
  EXPECT_EQ(s.importer, &subscription->importer());
  EXPECT_EQ(s.reapplier, &subscription->imports());
  EXPECT_EQ(s.profiles, &subscription->profiles());
  // Linked to this graph's controller: the updater and the core hook exist, and the guard can
  // see and end the connection.
  EXPECT_TRUE(subscription->linked());
  EXPECT_FALSE(subscription->guard().running());
  EXPECT_TRUE(s.profiles->isProfileDecryptError(std::make_exception_ptr(ProfileFormatError())));
  // The seams the shell and the core module answer are their own.
  EXPECT_NE(dynamic_cast<GeneratorSetupBuilder*>(s.builder), nullptr);
  EXPECT_NE(dynamic_cast<StoredControllerPreferences*>(s.preferences), nullptr);
  EXPECT_NE(dynamic_cast<SystemNetworkReachability*>(s.network), nullptr);
  EXPECT_NE(dynamic_cast<AccountNotifierStatus*>(s.account), nullptr);
  // No privileged helper here: TUN is in force exactly when asked for.
  EXPECT_EQ(s.tun, nullptr);
  EXPECT_TRUE(static_cast<bool>(enableIpv6Hook()));
  const ExternalCoreHandler::Hooks& h = graph->handler().hooks();
  EXPECT_TRUE(h.sessionConnected && h.disconnectQuietly && h.applyProfileSilently);
  // Cores an earlier run of this installation left behind go before every start.
  EXPECT_TRUE(static_cast<bool>(h.killStrayCores));
  // Signed out: the account's block reason is the neutral one, not a failure.
  EXPECT_EQ(s.account->accountBlockReason(), VeltraEmptyReason::device);
}

TEST_F(ControllerGraphTest, TheSelfCheckRunsOverThisGraphsControllerAndTargets) {
  // The routing section probes the configured mixed port: this fixture's, not the default one a
  // client running on this machine may hold.
  updateAppConfig(container, [&](const Config& c) {
    Config next = c;
    next.patchClashConfig.mixedPort = mixedPort;
    return next;
  });
  const QString report = test::awaitTask(graph->selfCheck().runConnectionSelfCheck(), 60s);
  const QString port = QString::number(closedPort);
  EXPECT_TRUE(report.contains(QStringLiteral("[直连] 127.0.0.1:") + port + QStringLiteral("  ❌ ")))
      << report.toStdString();
  // No core runs yet: the node section cannot derive the core's exit.
  EXPECT_TRUE(report.contains(QStringLiteral("[节点] selectedMap 为空,且取内核当前出口失败: ")));
  EXPECT_TRUE(report.contains(QStringLiteral("[路由] 经核心端口出网: ❌ ")));
  EXPECT_TRUE(report.contains(QStringLiteral("代理端口=") + QString::number(mixedPort)))
      << report.toStdString();
}

TEST_F(ControllerGraphTest, AConnectBringsTheStandInCoreUp) {
  useDemoProfile();
  test::awaitTask(graph->controller().updateStatus(true, false), 40s);
  ASSERT_TRUE(test::waitFor([&] { return graph->session().connected(); }, 30000))
      << toasts.firstText();
  EXPECT_TRUE(graph->handler().runState().coreRunning);
  EXPECT_TRUE(graph->controller().isVpnConnected());
}

// A profile update in the subscription module's updater, linked to this graph: the job's
// profile is stored, and the changed current profile is applied to the stand-in core
// through the core hook linked to this graph's controller.
TEST_F(ControllerGraphTest, AProfileUpdateIsStoredAndAppliedThroughTheLinkedCoreHook) {
  Profile p;
  p.id = "1700000000000";
  p.url = "https://sub.example/s?token=t";
  updateAppConfig(container, [&](const Config& c) {
    Config next = c;
    next.patchClashConfig.mixedPort = mixedPort;
    next.profiles = {p};
    next.currentProfileId = p.id;
    return next;
  });
  test::awaitTask(files.writeProfileFileText(files.profileFileFor(p), QString()));
  ProfileUpdater::Downloader job = [this, p](Profile) -> QCoro::Task<Profile> {
    co_await files.writeProfileFileText(files.profileFileFor(p),
                                        QString::fromStdString(profileText));
    Profile downloaded = p;
    downloaded.label = "Updated";
    co_return downloaded;
  };
  test::awaitTask(subscription->updater().updateProfile(p, job), 40s);
  const Config& config = container.read(holders::configHolder);
  ASSERT_EQ(config.profiles.size(), 1u);
  EXPECT_EQ(config.profiles.front().label, "Updated");
  EXPECT_EQ(
      files.readProfileFileText(files.profileFilePath(QString::fromStdString(p.id))).toStdString(),
      profileText);
  EXPECT_TRUE(graph->handler().runState().coreRunning) << toasts.firstText();
}

// Signed out with an undecipherable subscription: the profile source drops it through the
// controller, and with no profile left the connection is ended.
TEST_F(ControllerGraphTest,
       ASignedOutUsersUndecipherableSubscriptionIsDroppedThroughTheController) {
  struct SignedOut final : PanelSubscriptionSource {
    PlanSnapshot snapshot() override { return PlanSnapshot{}; }
    QCoro::Task<void> refreshAccount() override { co_return; }
  };
  subscription->setAccount(std::make_shared<SignedOut>());
  Profile p;
  p.id = "1700000000000";
  p.url = "https://sub.example/s?token=t";
  updateAppConfig(container, [&](const Config& c) {
    Config next = c;
    next.profiles = {p};
    next.currentProfileId = p.id;
    return next;
  });
  test::awaitTask(
      files.writeProfileFileText(files.profileFileFor(p), QString::fromStdString(profileText)));
  EXPECT_TRUE(test::awaitTask(graph->seams().profiles->dropUndecryptableSubscription()));
  ASSERT_TRUE(test::waitFor(
      [&] { return !std::filesystem::exists(files.profileFilePath(QString::fromStdString(p.id))); },
      10000));
  // The deletion reports its end through the event loop once its thread is done: let it arrive,
  // so that no deletion is still waiting when the test ends.
  vusk::test::settle(300);
  const Config& config = container.read(holders::configHolder);
  EXPECT_TRUE(config.profiles.empty());
  EXPECT_FALSE(config.currentProfileId.has_value());
  // Nothing left to drop.
  EXPECT_FALSE(test::awaitTask(graph->seams().profiles->dropUndecryptableSubscription()));
}

// The graph's own start steps with the other parts' steps doing nothing.
class QuietGraphSteps final : public GraphStartSteps {
 public:
  using GraphStartSteps::GraphStartSteps;
  void listenPowerChannel() override {}
  void openLogFile() override {}
  void startQuickAuthCheck() override {}
  void startAppLinks() override {}
  void checkForUpdatesThrottled() override {}
  void startNoticePopups() override {}
  void installFrameworkErrorHook() override {}
  void updateTray(const TrayState&) override {}
  QString appDataDir() override { return QString(); }
  void requestLoggedOutBootstrap() override {}
  QString runningVersion() override { return QStringLiteral("2.0.0+20"); }
  void scheduleCheckIpNumIncrement() override { ++checkIpBumps; }
  std::optional<QCoro::Task<void>> syncAutolaunch(bool) override { return std::nullopt; }
  void runAutoUpdateOnce() override {}
  bool hasWindow() override { return false; }
  void showMainWindow() override {}
  void hideMainWindow() override {}
  void recoverTunHelperOnConnect() override {}
  QString preferencesFilePath() override { return QString(); }
  bool lastTunEnableFellBack() override { return false; }
  int checkIpBumps = 0;
};

class NoAssets final : public GeoAssets {
 public:
  std::unique_ptr<QIODevice> open(const QString&) override { return nullptr; }
};

TEST_F(ControllerGraphTest, AnActiveSessionConnectsWhateverTheMarkersSay) {
  useDemoProfile([](Config& next) { next.appSetting.autoRun = false; });
  test::awaitTask(graph->controller().updateStatus(true, false), 40s);
  ASSERT_TRUE(test::waitFor([&] { return graph->session().connected(); }, 30000))
      << toasts.firstText();
  const QString wakeKey = QStringLiteral("vusk_wake_recovery_inflight_v1");
  test::awaitTask(prefs->prefsSetString(wakeKey, QStringLiteral("3|1767225000000")));
  QuietGraphSteps steps(*graph);
  auto assets = std::make_shared<NoAssets>();
  PostFrameStart start(PostFrameParts{systemClock(), *prefs, container, steps, assets});
  test::awaitTask(start.decideAutoConnect(), 40s);
  EXPECT_TRUE(graph->session().connected());
  EXPECT_TRUE(graph->handler().runState().coreRunning);
  EXPECT_EQ(steps.checkIpBumps, 0);
  EXPECT_FALSE(test::awaitTask(prefs->prefsGetString(wakeKey)).has_value());
  // The core-start hooks land in the core owner's slots.
  steps.installCoreStartHooks([](int, std::optional<int>) {}, [](bool) {});
  EXPECT_TRUE(graph->handler().hooks().mixedPortHook && graph->handler().hooks().tunFallbackHook);
}

TEST_F(ControllerGraphTest, TheControllerIsAttachedOnceANavigatorIsMounted) {
  QuietGraphSteps steps(*graph);
  globalAppState().appController = nullptr;
  EXPECT_FALSE(steps.reattachControllerWithNavigator());
  EXPECT_EQ(globalAppState().appController, nullptr);
  struct SilentNavigator final : RootNavigator {
    QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent, bool) override {
      co_return std::nullopt;
    }
  } navigator;
  GlobalNavigator::instance().mount(&navigator);
  EXPECT_TRUE(steps.reattachControllerWithNavigator());
  GlobalNavigator::instance().unmount(&navigator);
  EXPECT_EQ(globalAppState().appController, &graph->controller());
  globalAppState().appController = nullptr;
}

// A helper service that passes the handshake and starts the core it is asked for, but whose
// answer to /start never comes within the client's limit: the core comes up late. Its /stop ends
// that core only when it obeys.
class LateStartingHelper {
 public:
  LateStartingHelper(const HelperLocations& loc, bool obeysStop) : obeysStop_(obeysStop) {
    server_ = std::make_unique<test::ScriptedPipeServer>(
        loc.pipePath.toStdString(), [this](const test::SeenRequest& r) { return answer(r); },
        /*concurrent=*/true);
  }
  ~LateStartingHelper() {
    release_ = true;
    server_.reset();
  }
  bool ok() const { return server_->ok(); }
  // The core it started, 0 before it started one.
  pid_t lateCore() {
    std::lock_guard lock(mutex_);
    return late_ ? late_->pid() : 0;
  }
  static constexpr const char* kDigest =
      "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd";

 private:
  std::string answer(const test::SeenRequest& r) {
    if (r.target == "/ping") return test::textReply(200, kDigest);
    if (r.target == "/version") return test::textReply(200, "14");
    if (r.target == "/start") {
      startCore(r.body);
      for (int i = 0; i < 150 && !release_; ++i) std::this_thread::sleep_for(100ms);
      return {};
    }
    if (r.target == "/stop" && obeysStop_) {
      std::lock_guard lock(mutex_);
      if (late_) late_->stop(1000ms, 1000ms);
    }
    return test::textReply(200, "");
  }
  void startCore(const std::string& body) {
    const QJsonObject request = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    platform::ProcessOptions o;
    o.program = request.value("path").toString().toStdString();
    for (const QJsonValue& a : request.value("args").toArray())
      o.arguments.push_back(a.toString().toStdString());
    auto started = platform::Process::start(std::move(o));
    std::lock_guard lock(mutex_);
    if (started) late_ = std::move(*started);
  }

  bool obeysStop_;
  std::atomic<bool> release_{false};
  std::mutex mutex_;
  std::unique_ptr<platform::Process> late_;
  std::unique_ptr<test::ScriptedPipeServer> server_;
};

// A start through the helper that times out while the helper still brings its core up late
// leaves one core, never two: when the late core cannot be stopped no core is started as the
// user beside it; when it can, the start falls back to the user and that core is the only one.
TEST_F(ControllerGraphTest, AHelperStartThatTimesOutWithALateCoreLeavesOneCore) {
  struct Case {
    const char* name;
    bool helperObeysStop;
  } cases[] = {{"the late core keeps running", false}, {"the late core is stopped", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (graph) test::awaitTask(graph->stopCore(), 20s);
    graph.reset();
    subscription.reset();
    HelperLocations loc = test::testHelperLocations(
        tempPath(c.name), QStringLiteral("vusklate") + (c.helperObeysStop ? "a" : "b") +
                              QStringLiteral("HelperService"));
    loc.clientDirectory =
        std::filesystem::path(test::standInExecutable().toStdString()).parent_path();
    loc.appDataDirectory = tempPath("appdata/vusk");
    LateStartingHelper helper(loc, c.helperObeysStop);
    ASSERT_TRUE(helper.ok());
    HelperClient client(loc, systemClock(), QString::fromLatin1(LateStartingHelper::kDigest));
    build(&client);
    useDemoProfile();
    try {
      test::awaitTask(graph->controller().updateStatus(true, false), 60s);
    } catch (const std::exception&) {
      // A start the late core blocks fails; the test reads what runs.
    }
    const pid_t late = helper.lateCore();
    ASSERT_NE(late, 0) << "the helper was never asked to start the core";
    const std::string home = tempPath("appdata/vusk").string();
    std::vector<pid_t> cores;
    for (pid_t pid : platform::findProcessesByExecutable(test::standInExecutable().toStdString())) {
      const auto args = platform::processArguments(pid);
      if (args && std::find(args->begin(), args->end(), home) != args->end()) cores.push_back(pid);
    }
    ASSERT_EQ(cores.size(), 1u);
    const CoreRunState run = graph->handler().runState();
    if (c.helperObeysStop) {
      EXPECT_NE(cores.front(), late);
      EXPECT_TRUE(run.coreRunning);
      EXPECT_FALSE(run.useHelper);
    } else {
      EXPECT_EQ(cores.front(), late);
      EXPECT_FALSE(run.coreRunning);
    }
    test::awaitTask(graph->stopCore(), 20s);
    graph.reset();
    subscription.reset();
    client.endPending();
  }
  build(nullptr);
}

}  // namespace
}  // namespace vusk::shell
