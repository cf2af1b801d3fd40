// The composition root over a temporary root, the stand-in core executable and the stand-in
// panel: every seam of the controller and every part the start takes is bound to the module
// that owns it, and the start runs the post-frame start to an initialised app.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPalette>

#include <QQuickWindow>
#include <QTcpSocket>
#include <QUrl>
#include "foundation/app_directories.h"
#include "foundation/settings_save_notice.h"
#include "foundation/uncaught_errors.h"
#include "screens/tools/diagnostics/panel_diagnostic_log.h"
#include "support/full_disk.h"
#include "support/issue_capture.h"

#include "core/core_instance.h"

#include "core/controller_seam_sources.h"
#include "core/external_core_handler.h"
#include "core/ipv6_route.h"
#include "core/request_service.h"
#include "core/runtime_state.h"
#include "core_config/yaml_reader.h"
#include "core_test_support.h"
#include "foundation/config_persistence.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/redaction.h"
#include "foundation/shared_preferences.h"
#include "foundation/single_key_settings.h"
#include "foundation/task_registry.h"
#include "foundation/toasts.h"
#include "helper_client/helper_tun_gate.h"
#include "helper_client/tun_helper_flow.h"
#include "models/config_document.h"
#include "net/http_exchange.h"
#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel/build_constants.h"
#include "panel/built_in_proxy.h"
#include "panel/clock_skew.h"
#include "panel/domain_status.h"
#include "panel/http_service.h"
#include "panel/module_initializer.h"
#include "panel/panel_startup.h"
#include "panel/remote_config_manager.h"
#include "panel/remote_config_refresh.h"
#include "panel/token_manager.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_startup.h"
#include "panel_api/account/account_store.h"
#include "panel_api/account/sign_in.h"
#include "panel_api/commerce/plan_list.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "platform/credential_store.h"
#include "platform/launch_at_login.h"
#include "real_core_rig.h"
#include "recording_tray.h"
#include "screens/account/sign_in/sign_in_page.h"
#include "screens/tools/diagnostics/connectivity_probe.h"
#include "shell/app/application_init.h"
#include "shell/app/application_state.h"
#include "shell/app/geo_install.h"
#include "shell/app/post_frame_start.h"
#include "shell/app/shell_start_steps.h"
#include "shell/composition/app_composition.h"
#include "shell/composition/guard_block_dialog.h"
#include "shell/composition/sign_in_page_binding.h"
#include "shell/power/power_events.h"
#include "shell/router/app_router.h"
#include "shell/tray/tray_manager.h"
#include "shell/update/update_deps.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "state/tun_switch.h"
#include "subscription/download_support.h"
#include "subscription/logged_out_bootstrap.h"
#include "subscription/node_change_watcher.h"
#include "subscription/panel_codec.h"
#include "subscription/profile_files.h"
#include "subscription/profile_import_service.h"
#include "subscription/subscription_guard_service.h"
#include "subscription/subscription_settings.h"
#include "support/await.h"
#include "support/free_port.h"
#include "support/hook_fields.h"
#include "support/log_capture.h"
#include "support/screen_teardown.h"
#include "support/temp_root.h"
#include "support/test_language.h"
#include "testbed/http/cipher.h"
#include "testbed/panel/panel_server.h"
#include "testbed/storage/storage_server.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;

// A profile of one node in one group.
constexpr const char* kOneNodeProfile =
    "proxies:\n"
    "  - {name: HK 01, type: socks5, server: 127.0.0.1, port: 1080}\n"
    "proxy-groups:\n"
    "  - {name: Proxy, type: select, proxies: [HK 01]}\n";

class RecordingLinks final : public AppLinkListener {
 public:
  void listenAppLinks(std::function<void(const QString&)> handler) override {
    ++listens;
    this->handler = std::move(handler);
  }
  void cancelAppLinks() override {
    ++cancels;
    handler = nullptr;
  }
  int listens = 0;
  int cancels = 0;
  std::function<void(const QString&)> handler;
};

class HeldFrames final : public PostFrameScheduler {
 public:
  void afterFirstFrame(std::function<void()> fn) override { queued.push_back(std::move(fn)); }
  std::vector<std::function<void()>> queued;
};

class AppCompositionTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    // The tray's and the toasts' texts are read in English, whatever an earlier test left.
    test::useTestLanguage("en");
    globalAppState() = GlobalAppState{};
    detail::resetApplicationInitForTest();
    setToastHost(&toasts);
    sharedPrefs = SharedPreferences::load(tempPath("prefs.json"));
    prefs = std::make_unique<PreferencesStore>(sharedPrefs);
    // What the root view's container carries: the token probe's answer and the account store.
    container.overrideValue(panel_api::hasStoredTokenHolder, false);
    container.overrideValue(panel_api::storageProvider,
                            std::shared_ptr<panel_api::AccountStorage>(
                                std::make_shared<panel_api::SharedPrefsStorage>(sharedPrefs)));
    panelListener = panel.addHttp("panel");
    board::BoardSdkDeps deps{.clock = &systemClock(), .credentials = &creds, .prefs = prefs.get()};
    test::awaitTask(board::boardSdk().initializeBoardSdk(
        QString::fromStdString(panelListener.baseUrl()), QStringLiteral("/api/v1"), {}, {}, {},
        QStringLiteral("xboard"), deps));
    // The bundled geo databases, one small file each.
    QDir().mkpath(assetRoot());
    for (const QString& name : geoFileNames()) {
      QFile file(QDir(assetRoot()).filePath(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("geo:" + name.toUtf8());
    }
  }
  void TearDown() override {
    if (composition) test::awaitTask(composition->stop(), 30s);
    composition.reset();
    // The process's debouncer must not reach this test's container later.
    debouncer().cancelTask(FunctionTag::addCheckIpNum);
    QCoreApplication::processEvents();
    if (board::boardSdk().isInitialized()) board::boardSdk().releaseBoardSdkResources(false);
    panel.stop();
    detail::resetApplicationInitForTest();
    board::installClockSkewHooks({});
    // The names of the running core's nodes and groups are redacted process-wide from then on
    // (a node "pa" turns "prepared" into "pre[name]red"): a later case starts without them.
    vusk::detail::resetRedactionNamesForTest();
    setProcessLogger(std::make_unique<ConsoleLogger>());
    setToastHost(nullptr);
    globalAppState() = GlobalAppState{};
    test::resetTestLanguage();
    TempDirFixture::TearDown();
  }

  QString appData() { return QString::fromStdString(tempPath("appdata/vusk").string()); }
  QString assetRoot() { return QString::fromStdString(tempPath("assets/data").string()); }

  // A signed-in account: the panel's user and its token in the credential store (signed out,
  // no account request leaves for the panel).
  void signIn() {
    testbed::UserSeed seed;
    seed.email = "demo@vusk.test";
    seed.password = "vusk-demo-pass";
    panel.addUser(seed);
    creds.write(board::kTokenKey, panel.issueAuth(seed.email));
  }
  void build(std::optional<HelperLocations> helper = std::nullopt,
             std::function<board::BoardConfig*()> boardConfig = {}) {
    composition = std::make_unique<AppComposition>(AppCompositionParts{
        .clock = *compositionClock,
        .container = container,
        .prefs = *prefs,
        .credentials = creds,
        .appDataDir = appData(),
        .coreExecutable = test::standInExecutable(),
        .trayPlatform = tray,
        .assetFolder = QString::fromStdString(tempPath("assets").string()),
        .appLinks = &links,
        .helper = std::move(helper),
        .boardConfig = std::move(boardConfig),
        .geoAssetRoot = assetRoot(),
    });
  }

  // The current profile, as an import leaves it (through the composition's own file store), on
  // a mixed port of its own.
  void useProfile(const std::string& text) {
    Profile profile;
    profile.id = "1700000000000";
    ProfileFileStore& files = composition->profileFiles();
    test::awaitTask(
        files.writeProfileFileText(files.profileFileFor(profile), QString::fromStdString(text)));
    const int mixedPort = test::freePort();
    updateAppConfig(container, [&](const Config& c) {
      Config next = c;
      next.patchClashConfig.mixedPort = mixedPort;
      next.profiles = {profile};
      next.currentProfileId = profile.id;
      return next;
    });
  }

  // Runs the event loop until `done` holds or `ms` passed.
  template <class F>
  bool waitFor(F done, int ms) {
    return test::waitFor(std::move(done), ms);
  }

  testbed::PanelServer panel;
  testbed::ListenerInfo panelListener;
  platform::MemoryCredentialStore creds;
  state::Container container;
  test::RecordingToasts toasts;
  test::RecordingTrayPlatform tray;
  RecordingLinks links;
  std::shared_ptr<SharedPreferences> sharedPrefs;
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<AppComposition> composition;
  // The clock the composition runs on: the system's, or the virtual one of a test that moves
  // time itself.
  VirtualClock virtualClock;
  Clock* compositionClock = &systemClock();
};

TEST_F(AppCompositionTest, EverySeamOfTheControllerIsBoundToTheModuleThatOwnsIt) {
  HelperLocations helper;
  helper.serviceName = QStringLiteral("VuskHelperTest");
  helper.pipePath = QString::fromStdString(tempPath("helper.pipe").string());
  helper.helperDataDirectory = tempPath("helperdata");
  build(helper);
  ControllerGraph& graph = composition->graph();
  const AppController::Seams& s = graph.seams();
  EXPECT_EQ(s.guard, &composition->guard());
  EXPECT_EQ(s.importer, &composition->importNotifier());
  EXPECT_EQ(s.reapplier, &composition->importService());
  EXPECT_EQ(s.profiles, &composition->subscription().profiles());
  EXPECT_TRUE(composition->subscription().linked());
  EXPECT_NE(dynamic_cast<GeneratorSetupBuilder*>(s.builder), nullptr);
  EXPECT_NE(dynamic_cast<StoredControllerPreferences*>(s.preferences), nullptr);
  EXPECT_NE(dynamic_cast<SystemNetworkReachability*>(s.network), nullptr);
  EXPECT_NE(dynamic_cast<AccountNotifierStatus*>(s.account), nullptr);
  // With a privileged helper its TUN gate decides; the exit order stops its core.
  ASSERT_NE(composition->tunGate(), nullptr);
  EXPECT_EQ(s.tun, static_cast<TunReadiness*>(composition->tunGate()));
  EXPECT_NE(composition->helperClient(), nullptr);
  ASSERT_NE(composition->tunHelperFlow(), nullptr);
  // The helper's TUN flow reaches every step it takes of the controller and the settings.
  using test::bound;
  const test::HookField tunFlow[] = {
      bound("realTunEnable"),
      bound("setRealTunEnable"),
      bound("tunSetting"),
      bound("setTunFallback"),
      bound("showMainWindow"),
      bound("invalidateCoreConfigCache"),
      bound("clearTunPending"),
      bound("noteTunInstallDeclined"),
      bound("scheduleCoreSetup"),
      bound("beforeRemoval"),
      bound("afterRemoval"),
      bound("storeTunOff"),
      bound("text"),
      bound("reportIssue"),
  };
  test::expectHookFields("TunFlowHooks", composition->tunHelperFlow()->hooks(), tunFlow);
  const ExternalCoreHandler::Hooks& h = graph.handler().hooks();
  EXPECT_TRUE(h.sessionConnected && h.disconnectQuietly && h.applyProfileSilently);
  // The helper's handshake decides who runs the core; a helper of another version has its core
  // stopped first.
  EXPECT_TRUE(h.probeHelper && h.helperVersionMismatch && h.stopHelperCore);
  EXPECT_FALSE(h.helperVersionMismatch());
  // The panel side's import holder runs over the same import service.
  EXPECT_NE(container.read(board::profileImportProvider).notifier, nullptr);
  // The plan guard reads the signed-in account.
  EXPECT_TRUE(composition->guard().hasSource());
  // The account accessor is the container's notifier.
  EXPECT_EQ(composition->account(), container.read(panel_api::accountProvider).notifier);
  EXPECT_EQ(trayManager(), &composition->tray());
  // The update road reads its parts from the container, every one wired.
  EXPECT_NO_THROW(update::updateDeps(container));
  EXPECT_EQ(update::updateDeps(container).prefs, prefs.get());
  // So do the user-centre holders (the notices among them).
  EXPECT_NO_THROW(panel_api::userCentreDeps(container));
  EXPECT_EQ(panel_api::userCentreDeps(container).prefs, prefs.get());
}

TEST_F(AppCompositionTest, TheConfigurationBuilderHasEveryStepBound) {
  build();
  const GeneratorEnv& e = composition->generatorEnv();
  const std::pair<const char*, bool> steps[] = {
      {"getProfileConfig", static_cast<bool>(e.getProfileConfig)},
      {"detectIpv6Route", static_cast<bool>(e.detectIpv6Route)},
      {"quicMode", static_cast<bool>(e.quicMode)},
      {"fakeIpExclusions", static_cast<bool>(e.fakeIpExclusions)},
      {"useLocalDns", static_cast<bool>(e.useLocalDns)},
      {"dnsUpstream", static_cast<bool>(e.dnsUpstream)},
      {"readStoredNodeLine", static_cast<bool>(e.readStoredNodeLine)},
      {"remote", static_cast<bool>(e.remote)},
      {"ensureUniqueApiInboundPort", static_cast<bool>(e.ensureUniqueApiInboundPort)},
      {"apiInboundCredentials", static_cast<bool>(e.apiInboundCredentials)},
      {"loadProxyChainForBuild", static_cast<bool>(e.loadProxyChainForBuild)},
      {"ipv6.isSessionConnected", static_cast<bool>(e.ipv6.isSessionConnected)},
      {"ipv6.prefs", e.ipv6.prefs == prefs.get()},
      {"coreHome", e.coreHome == tempPath("appdata/vusk")},
      {"profilesDirectory", e.profilesDirectory == composition->profileFiles().profilesDirectory()},
  };
  for (const auto& [name, bound] : steps) EXPECT_TRUE(bound) << name;
  // The API inbound's credentials are made once and kept.
  const ApiInboundCredentials first = test::awaitTask(e.apiInboundCredentials());
  EXPECT_EQ(first.username.size(), 12u);
  EXPECT_EQ(test::awaitTask(e.apiInboundCredentials()), first);
  // No remote configuration in this process yet: the builder sees none.
  EXPECT_FALSE(e.remote().exists);
  // No chains stored: the default store.
  EXPECT_EQ(test::awaitTask(e.loadProxyChainForBuild()), defaultProxyChainConfig());
}

TEST_F(AppCompositionTest, AConnectBuildsTheStoredProfileAndBringsTheStandInCoreUp) {
  build();
  useProfile(kOneNodeProfile);
  test::awaitTask(composition->controller().updateStatus(true, false), 40s);
  ASSERT_TRUE(waitFor([&] { return composition->graph().session().connected(); }, 30000))
      << toasts.firstText();
  EXPECT_TRUE(composition->graph().handler().runState().coreRunning);
  // The running configuration carries the stored profile's group.
  EXPECT_TRUE(waitFor(
      [&] {
        for (const Group& g : container.read(holders::groupsProvider))
          if (g.name == "Proxy") return true;
        return false;
      },
      10000));
}

// The app's own HTTP clients (the exit-IP check among them) send the app's user agent, the
// user's global one once set (printable ASCII only), and the proxy-following client goes through
// the core's mixed port while connected only; the composition gone, they fall back to their
// defaults.
TEST_F(AppCompositionTest, TheAppsHttpClientsCarryTheUserAgentAndFollowTheConnection) {
  build();
  useProfile(kOneNodeProfile);
  RequestService& requests = RequestService::instance();
  const auto sentAgent = [&] {
    return requests.prepareGeneral(QNetworkRequest()).header(QNetworkRequest::UserAgentHeader);
  };
  const auto proxyFor = [&](const char* url) {
    const std::unique_ptr<QNetworkAccessManager> client = requests.newProxiedClient();
    return client->proxyFactory()
        ->queryProxy(QNetworkProxyQuery(QUrl(QString::fromLatin1(url))))
        .value(0);
  };
  EXPECT_TRUE(sentAgent().toString().startsWith(QStringLiteral("TolviClient/v")))
      << sentAgent().toString().toStdString();
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.patchClashConfig.globalUa = "Custom/2 (名)";
    return next;
  });
  // Reduced to printable ASCII on both clients.
  EXPECT_EQ(sentAgent().toString(), QStringLiteral("Custom/2 ()"));
  EXPECT_EQ(requests.prepareProxied(QNetworkRequest())
                .header(QNetworkRequest::UserAgentHeader)
                .toString(),
            QStringLiteral("Custom/2 ()"));
  EXPECT_EQ(proxyFor("https://api.ipify.example/").type(), QNetworkProxy::NoProxy);

  test::awaitTask(composition->controller().updateStatus(true, false), 40s);
  ASSERT_TRUE(waitFor([&] { return composition->graph().session().connected(); }, 30000))
      << toasts.firstText();
  const int mixedPort =
      static_cast<int>(container.read(holders::patchClashConfigProvider).mixedPort);
  ASSERT_TRUE(
      waitFor([&] { return proxyFor("https://api.ipify.example/").port() == mixedPort; }, 10000));
  const QNetworkProxy connected = proxyFor("https://api.ipify.example/");
  EXPECT_EQ(connected.type(), QNetworkProxy::HttpProxy);
  EXPECT_EQ(connected.hostName(), QStringLiteral("localhost"));
  // The core's own controller stays direct.
  EXPECT_EQ(proxyFor("http://127.0.0.1:9090/version").type(), QNetworkProxy::NoProxy);

  test::awaitTask(composition->controller().updateStatus(false, false), 40s);
  ASSERT_TRUE(waitFor([&] { return !composition->graph().session().connected(); }, 30000));
  EXPECT_TRUE(waitFor(
      [&] { return proxyFor("https://api.ipify.example/").type() == QNetworkProxy::NoProxy; },
      10000));
  test::awaitTask(composition->stop(), 30s);
  composition.reset();
  EXPECT_EQ(sentAgent().toString(), QStringLiteral("Vusk"));
  EXPECT_EQ(proxyFor("https://api.ipify.example/").type(), QNetworkProxy::NoProxy);
}

// Once the log switch is turned, the running core's own lines reach the app's message bus,
// where the in-app log list and the dial-failure tallies read them: here the line of a
// connection made through the core's mixed port.
TEST_F(AppCompositionTest, TheRunningCoresLogLinesReachTheAppsMessageBus) {
  build();
  HeldFrames frames;
  composition->start(frames);
  useProfile(kOneNodeProfile);
  test::awaitTask(composition->controller().updateStatus(true, false), 40s);
  ASSERT_TRUE(waitFor([&] { return composition->graph().session().connected(); }, 30000))
      << toasts.firstText();
  std::vector<Log> lines;
  const int listener = coreMessageBus().addLogListener([&](const Log& l) { lines.push_back(l); });
  struct RemoveListener {
    int id;
    ~RemoveListener() { coreMessageBus().removeLogListener(id); }
  } remove{listener};
  updateAppSettings(container, [](AppSettingProps& s) { s.openLogs = !s.openLogs; });

  const int mixedPort =
      static_cast<int>(container.read(holders::patchClashConfigProvider).mixedPort);
  const std::string target = "127.0.0.1:" + std::to_string(panelListener.port);
  const auto sawTarget = [&] {
    for (const Log& l : lines)
      if (l.payload.find("--> " + target) != std::string::npos) return true;
    return false;
  };
  // The stream opens in the background: connect until the line of one connection arrives.
  QTcpSocket socket;
  ASSERT_TRUE(waitFor(
      [&] {
        if (sawTarget()) return true;
        socket.abort();
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(mixedPort));
        if (!socket.waitForConnected(2000)) return false;
        socket.write(QByteArray::fromStdString("CONNECT " + target +
                                               " HTTP/1.1\r\nHost: " + target + "\r\n\r\n"));
        socket.waitForReadyRead(2000);
        return test::waitFor(sawTarget, 1000);
      },
      20000))
      << lines.size() << " core lines, none for the connection";
}

// The machine has IPv6 (the route probe finds it) and the user wants it: the core starts with
// IPv6, and a setting changed while connected reaches the running core in one hot patch that
// keeps ipv6 true, with no rebuild of the configuration.
TEST_F(AppCompositionTest, ASettingChangedWhileConnectedPatchesTheMachinesIpv6) {
  Ipv6ProbeHooks& probes = ipv6ProbeHooks();
  probes.listInterfaces = [] {
    return std::optional<std::vector<Ipv6Interface>>(
        {Ipv6Interface{QStringLiteral("eth0"), {QHostAddress(QStringLiteral("2001:db8::7"))}}});
  };
  probes.probeRoute = []() -> QCoro::Task<bool> { co_return true; };
  struct RestoreProbes {
    ~RestoreProbes() { resetIpv6ProbeHooks(); }
  } restore;
  build();
  HeldFrames frames;
  composition->start(frames);
  useProfile(
      "proxies:\n"
      "  - {name: HK 01, type: socks5, server: 127.0.0.1, port: 1080}\n"
      "proxy-groups:\n"
      "  - {name: Proxy, type: select, proxies: [HK 01]}\n");
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.patchClashConfig.ipv6 = true;
    return next;
  });
  test::awaitTask(composition->controller().updateStatus(true, false), 40s);
  ASSERT_TRUE(waitFor([&] { return composition->graph().session().connected(); }, 30000))
      << toasts.firstText();
  ExternalCoreHandler& handler = composition->graph().handler();
  auto coreConfigs = [&] {
    ControllerClient* client = handler.runningClient();
    if (client == nullptr) return QJsonObject();
    return test::awaitTask(client->send({QStringLiteral("GET"), QStringLiteral("/configs")}), 10s)
        .object();
  };
  EXPECT_EQ(coreConfigs().value(QStringLiteral("ipv6")), QJsonValue(true));
  const int starts = handler.runState().coreStarts;

  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.patchClashConfig.logLevel = LogLevel::warning;
    return next;
  });
  QJsonObject patched;
  ASSERT_TRUE(waitFor(
      [&] {
        patched = coreConfigs();
        return patched.value(QStringLiteral("log-level")) == QJsonValue(QStringLiteral("warning"));
      },
      10000))
      << "the setting never reached the running core";
  EXPECT_EQ(patched.value(QStringLiteral("ipv6")), QJsonValue(true));
  // The running configuration keeps what the patch said.
  QFile running(handler.runState().runningConfigPath);
  ASSERT_TRUE(running.open(QIODevice::ReadOnly));
  EXPECT_EQ(QJsonDocument::fromJson(running.readAll()).object().value(QStringLiteral("ipv6")),
            QJsonValue(true));
  // A patch that agrees with the loaded configuration rebuilds nothing.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(handler.runState().coreStarts, starts);
}

// A subscription that sends part of its traffic through named lists of sub-rules, as the core's
// own sample configuration does, connects: the core takes the lists and its rules name them.
TEST_F(AppCompositionTest, ASubscriptionWithSubRulesConnects) {
  build();
  useProfile(
      "proxies:\n"
      "  - {name: HK 01, type: socks5, server: 127.0.0.1, port: 1080}\n"
      "proxy-groups:\n"
      "  - {name: Proxy, type: select, proxies: [HK 01]}\n"
      "rules:\n"
      "  - SUB-RULE,(OR,((NETWORK,TCP),(NETWORK,UDP))),web\n"
      "  - MATCH,Proxy\n"
      "sub-rules:\n"
      "  web:\n"
      "    - DOMAIN,google.com,Proxy\n"
      "    - SUB-RULE,(NETWORK,udp),udp\n"
      "    - MATCH,DIRECT\n"
      "  udp:\n"
      "    - IP-CIDR,192.0.2.1/32,REJECT\n"
      "    - MATCH,HK 01\n");
  test::awaitTask(composition->controller().updateStatus(true, false), 40s);
  ASSERT_TRUE(waitFor([&] { return composition->graph().session().connected(); }, 30000))
      << toasts.firstText();
  ControllerClient* client = composition->graph().handler().runningClient();
  ASSERT_NE(client, nullptr);
  const QJsonArray rules =
      test::awaitTask(client->send({QStringLiteral("GET"), QStringLiteral("/rules")}), 10s)
          .object()
          .value(QStringLiteral("rules"))
          .toArray();
  bool subRule = false;
  for (const QJsonValue& r : rules)
    subRule = subRule || (r[QStringLiteral("type")] == QStringLiteral("SubRules") &&
                          r[QStringLiteral("proxy")] == QStringLiteral("web"));
  EXPECT_TRUE(subRule) << QJsonDocument(rules).toJson().toStdString();
}

// Connected, the app's own requests may go through the running core's API inbound: the built-in
// proxy is that inbound while a core runs whose configuration holds it, and none before.
TEST_F(AppCompositionTest, TheBuiltInProxyIsTheRunningCoresInboundWhileConnected) {
  build();
  useProfile(
      "proxies:\n"
      "  - {name: HK 01, type: socks5, server: 127.0.0.1, port: 1080}\n"
      "proxy-groups:\n"
      "  - {name: Proxy, type: select, proxies: [HK 01]}\n"
      "rules:\n"
      "  - MATCH,Proxy\n");
  board::ApiInbound& inbound = composition->apiInbound();
  EXPECT_EQ(test::awaitTask(inbound.apiInboundProxyUrl(QString()), 10s), std::nullopt)
      << "no core runs yet";
  test::awaitTask(composition->controller().updateStatus(true, false), 40s);
  ASSERT_TRUE(waitFor([&] { return composition->graph().session().connected(); }, 30000))
      << toasts.firstText();
  const std::optional<QString> url =
      test::awaitTask(inbound.apiInboundProxyUrl(QString()), 10s);
  ASSERT_TRUE(url.has_value()) << "the running configuration's inbound is not offered";
  const QUrl parsed(*url);
  EXPECT_EQ(parsed.scheme(), QStringLiteral("socks5"));
  EXPECT_EQ(parsed.host(), QStringLiteral("127.0.0.1"));
  // The port is the one the core's configuration gave its inbound listener.
  QFile running(composition->graph().handler().runState().runningConfigPath);
  ASSERT_TRUE(running.open(QIODevice::ReadOnly));
  const QByteArray text = running.readAll();
  EXPECT_TRUE(text.contains("__vusk_api_inbound__"));
  EXPECT_TRUE(text.contains(QByteArray::number(parsed.port())))
      << "port " << parsed.port() << " is not in the running configuration";
  // A configured SOCKS URL of the remote configuration stands before the inbound.
  EXPECT_EQ(test::awaitTask(inbound.apiInboundProxyUrl(QStringLiteral("socks5://10.0.0.1:1080")),
                            10s),
            std::optional<QString>(QStringLiteral("socks5://10.0.0.1:1080")));
}

TEST_F(AppCompositionTest, NoHelperMeansNoTunGateAndNoHelperCore) {
  build();
  EXPECT_EQ(composition->graph().seams().tun, nullptr);
  EXPECT_EQ(composition->helperClient(), nullptr);
  EXPECT_EQ(composition->tunHelperFlow(), nullptr);
}

TEST_F(AppCompositionTest, AMissingPartIsRefused) {
  EXPECT_THROW(AppComposition(AppCompositionParts{.clock = systemClock(),
                                                  .container = container,
                                                  .prefs = *prefs,
                                                  .credentials = creds,
                                                  .appDataDir = appData(),
                                                  .coreExecutable = QString(),
                                                  .trayPlatform = tray,
                                                  .assetFolder = QString()}),
               std::invalid_argument);
}

TEST_F(AppCompositionTest, StartRunsThePostFrameStartToAnInitialisedApp) {
  build();
  HeldFrames frames;
  composition->start(frames);
  EXPECT_THROW(composition->start(frames), std::logic_error);
  // Signed out at the platform's default route: the router opens at the sign-in page.
  ASSERT_TRUE(composition->initResult().has_value());
  ASSERT_NE(composition->initResult()->router, nullptr);
  EXPECT_EQ(composition->initResult()->router->location(), QStringLiteral("/login"));
  EXPECT_EQ(globalAppState().appController, &composition->controller());
  EXPECT_TRUE(composition->applicationState().appTimerArmed());
  EXPECT_FALSE(container.read(holders::appStateHolder).isInit);

  ASSERT_EQ(frames.queued.size(), 1u);
  frames.queued[0]();
  ASSERT_TRUE(waitFor([&] { return container.read(holders::appStateHolder).isInit; }, 20000))
      << toasts.firstText();
  EXPECT_TRUE(composition->postFrame().started());
  // The init steps ran over the real parts: the geo databases copied into the core's home,
  // the tray drawn on the platform's icon, the app links listened to.
  for (const QString& name : geoFileNames())
    EXPECT_TRUE(waitFor([&] { return QFile::exists(QDir(appData()).filePath(name)); }, 10000))
        << name.toStdString();
  EXPECT_GE(tray.creates, 1);
  EXPECT_TRUE(waitFor([&] { return links.listens == 1; }, 5000));
  EXPECT_TRUE(static_cast<bool>(links.handler));
  // Nothing asked to connect: the core stays down, and the check-IP counter moves once the
  // process's debounce has passed.
  EXPECT_FALSE(composition->graph().session().connected());
  EXPECT_TRUE(waitFor([&] { return container.read(holders::checkIpNumProvider) > 0; }, 5000));
}

// Once the controller is attached, the app's own log lines reach the in-app log list (redacted
// like every line); the composition's end detaches the list again.
TEST_F(AppCompositionTest, TheAppsLogLinesReachTheInAppLogListWhileItRuns) {
  build();
  EXPECT_FALSE(hasLogEntryConsumer());
  HeldFrames frames;
  composition->start(frames);
  ASSERT_TRUE(hasLogEntryConsumer());
  const auto listed = [&](const std::string& text) {
    for (const Log& l : container.read(holders::logsProvider).items)
      if (l.payload.find(text) != std::string::npos) return true;
    return false;
  };
  appLog(QStringLiteral("in-app list check https://panel.example/?token=abcdef0123456789"));
  ASSERT_TRUE(waitFor([&] { return listed("in-app list check"); }, 5000));
  EXPECT_FALSE(listed("abcdef0123456789"));
  test::awaitTask(composition->stop(), 30s);
  composition.reset();
  EXPECT_FALSE(hasLogEntryConsumer());
  appLog(QStringLiteral("after the end"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(listed("after the end"));
}

// The remote-configuration sources made at boot take their built-in proxy from the running
// composition's inbound (here the configuration's own proxy), and from nothing after its end.
TEST_F(AppCompositionTest, TheConfigurationSourcesProxyFollowsTheComposition) {
  const auto sourcesProxy = [] { return test::awaitTask(board::installedSourcesProxyUrl()(), 5s); };
  VirtualClock configClock;
  board::BoardConfig config(nullptr, configClock, QStringLiteral("xboard"),
                            QStringLiteral("/api/v1"));
  board::setProcessBoardConfig(&config);
  struct Restore {
    ~Restore() { board::setProcessBoardConfig(nullptr); }
  } restore;
  config.applyRemoteConfigJson(
      board::Json{{"panels", {{"xboard", board::Json::array()}}},
                  {"contact", {{"api_proxy_url", "socks5://127.0.0.1:1081"}}}},
      QStringLiteral("oss"));
  EXPECT_EQ(sourcesProxy(), std::nullopt);
  build();
  EXPECT_EQ(sourcesProxy(), QStringLiteral("socks5://127.0.0.1:1081"));
  composition.reset();
  EXPECT_EQ(sourcesProxy(), std::nullopt);
}

// The "system" theme mode follows the desktop's look: the composition writes the platform's
// brightness into the runtime state and keeps it there when the application palette changes.
TEST_F(AppCompositionTest, TheRuntimeBrightnessFollowsThePlatformPalette) {
  struct Restore {
    QPalette palette = QGuiApplication::palette();
    ~Restore() { QGuiApplication::setPalette(palette); }
  } restore;
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(0xf5, 0xf5, 0xf5));
  QGuiApplication::setPalette(palette);
  build();
  EXPECT_EQ(container.read(holders::appBrightnessProvider), Brightness::light);
  palette.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
  QGuiApplication::setPalette(palette);
  QCoreApplication::processEvents();
  EXPECT_EQ(container.read(holders::appBrightnessProvider), Brightness::dark);
}

// Behind a real offscreen window the post-frame start waits for the window's first frame.
TEST_F(AppCompositionTest, StartBehindAWindowRunsOnItsFirstFrame) {
  build();
  QQuickWindow window;
  window.resize(64, 64);
  composition->start(window);
  QCoreApplication::processEvents();
  EXPECT_FALSE(container.read(holders::appStateHolder).isInit);
  window.show();
  ASSERT_TRUE(waitFor([&] { return container.read(holders::appStateHolder).isInit; }, 20000))
      << toasts.firstText();
  EXPECT_TRUE(composition->postFrame().started());
  EXPECT_TRUE(waitFor([&] { return container.read(holders::checkIpNumProvider) > 0; }, 5000));
  test::awaitTask(composition->stop(), 30s);
  composition.reset();
}

// With the privileged helper's places given (a service of this test's own, not installed), the
// post-frame start's silent profile apply passes the TUN gate at once when TUN is off: nothing
// asks the missing helper, and the init steps after it run.
TEST_F(AppCompositionTest, WithAHelperThatIsNotInstalledThePostFrameStartStillFinishes) {
  HelperLocations helper;
  helper.clientDirectory = tempPath("install");
  helper.clientExecutable = helper.clientDirectory / "Vusk";
  helper.appDataDirectory = tempPath("appdata/vusk");
  helper.helperDataDirectory = tempPath("programdata/svc");
  helper.serviceName = QStringLiteral("VuskHelperPostFrameTest");
  helper.pipePath = helperPipePath(helper.serviceName);
  build(helper);
  ASSERT_NE(composition->tunGate(), nullptr);
  HeldFrames frames;
  composition->start(frames);
  ASSERT_EQ(frames.queued.size(), 1u);
  frames.queued[0]();
  ASSERT_TRUE(waitFor([&] { return container.read(holders::appStateHolder).isInit; }, 20000))
      << toasts.firstText();
  EXPECT_TRUE(composition->postFrame().started());
  EXPECT_FALSE(composition->tunGate()->pending());
  EXPECT_TRUE(waitFor([&] { return links.listens == 1; }, 5000));
  EXPECT_GE(tray.creates, 1);
  EXPECT_FALSE(composition->graph().session().connected());
}

// The process's own panel start, over the stand-in object storage as the remote
// configuration's source and the stand-in panel named in it.
class CompositionPanelStartTest : public AppCompositionTest {
 protected:
  void TearDown() override {
    if (composition) {
      test::awaitTask(composition->stop(), 30s);
      // A full race still collecting in the background ends before its parts go.
      waitFor([&] { return composition->initialization().backgroundRaces() == 0; }, 10000);
    }
    composition.reset();
    config.reset();
    manager.reset();
    board::remoteConfigFailedNotifier().set(false);
    board::setBuildSettingsForTest(board::BuildSettings::compiledDefaults());
    AppCompositionTest::TearDown();
  }

  QString storageUrl(const std::string& key) { return QString::fromStdString(storageBase + key); }
  void buildOver(const QString& sourceUrl) {
    manager = std::make_unique<board::RemoteConfigManager>(
        systemClock(),
        std::vector<board::RemoteConfigSourceEntry>{
            {sourceUrl, QStringLiteral("oss"), Millis(5000)}},
        0, Millis(0));
    config = std::make_unique<board::BoardConfig>(
        manager.get(), systemClock(), QStringLiteral("xboard"), QStringLiteral("/api/v1"));
    build(std::nullopt, [this] { return config.get(); });
  }
  QString panelBase() const { return QString::fromStdString(panelListener.baseUrl()); }
  void expectReadyAtThePanel() {
    board::InitializationNotifier& init = composition->initialization();
    EXPECT_EQ(init.state().status, board::InitializationStatus::ready)
        << init.state().toString().toStdString();
    EXPECT_EQ(init.state().currentDomain.value_or(QString()), panelBase());
    ASSERT_NE(composition->domainStatus(), nullptr);
    EXPECT_EQ(composition->domainStatus()->currentPanelDomain(), panelBase());
    ASSERT_TRUE(board::boardSdk().isInitialized());
    EXPECT_EQ(board::boardSdk().currentPanelBaseUrl().value_or(QString()), panelBase());
    // The plan list follows the start-up's status.
    EXPECT_EQ(container.read(panel_api::panelStartupStatusProvider),
              board::InitializationStatus::ready);
  }

  testbed::StorageServer storage;
  std::string storageBase = storage.addHttp().baseUrl();
  std::unique_ptr<board::RemoteConfigManager> manager;
  std::unique_ptr<board::BoardConfig> config;
};

TEST_F(CompositionPanelStartTest, TheLiveRemoteConfigurationLeadsToReadyAtTheStandInPanel) {
  storage.putPlain("/config.json",
                   testbed::StorageServer::remoteConfig("xboard", {panelListener.baseUrl()}));
  // The panel start builds the SDK itself.
  board::boardSdk().releaseBoardSdkResources(false);
  buildOver(storageUrl("/config.json"));
  board::InitializationNotifier& init = composition->initialization();
  EXPECT_EQ(container.read(panel_api::panelStartupStatusProvider),
            board::InitializationStatus::idle);
  test::awaitTask(init.initializePanelConnection(), 30s);
  expectReadyAtThePanel();
  // The remote configuration that gave the address is kept for the next start.
  const QString snapshot =
      test::awaitTask(prefs->prefsGetString(QString::fromLatin1(board::prefkey::kConfigSnapshot)))
          .value_or(QString());
  EXPECT_TRUE(snapshot.contains(panelBase())) << snapshot.toStdString();
  // The SDK was built with the composition's HTTP configuration: no built-in proxy in the
  // remote configuration, so the core's authenticated inbound is the fallback road, probed by
  // whether the core runs.
  const board::HttpConfig http = board::boardSdk().httpService()->config();
  EXPECT_TRUE(http.fallbackProxyUrl.startsWith(QStringLiteral("socks5://")))
      << http.toString().toStdString();
  EXPECT_FALSE(http.userAgent.value_or(QString()).isEmpty());
  ASSERT_TRUE(static_cast<bool>(http.fallbackProbe));
  EXPECT_FALSE(test::awaitTask(http.fallbackProbe())) << "no core runs";
  // The live source gave it, not the stored copy nor the direct fetch.
  EXPECT_EQ(config->fields().source.value_or(QString()), QStringLiteral("oss"));
}

TEST_F(CompositionPanelStartTest, WithoutALiveSourceTheDirectObjectStorageFetchGivesThePanel) {
  storage.putPlain("/direct.json",
                   testbed::StorageServer::remoteConfig("xboard", {panelListener.baseUrl()}));
  board::BuildSettings settings = board::BuildSettings::compiledDefaults();
  settings.ossUrls = {storageUrl("/direct.json"), {}, {}, {}};
  board::setBuildSettingsForTest(settings);
  buildOver(storageUrl("/missing.json"));
  test::awaitTask(composition->initialization().initializePanelConnection(), 60s);
  expectReadyAtThePanel();
  EXPECT_EQ(config->fields().source.value_or(QString()), QStringLiteral("direct_fallback"));
}

TEST_F(CompositionPanelStartTest, AGivenPanelStartIsTheOneTheViewWarmsUp) {
  board::DomainStatusNotifier domains{systemClock()};
  board::StartupDeps d;
  d.clock = &systemClock();
  board::InitializationNotifier given(std::move(d), domains);
  composition = std::make_unique<AppComposition>(AppCompositionParts{
      .clock = systemClock(),
      .container = container,
      .prefs = *prefs,
      .credentials = creds,
      .appDataDir = appData(),
      .coreExecutable = test::standInExecutable(),
      .trayPlatform = tray,
      .assetFolder = QString::fromStdString(tempPath("assets").string()),
      .appLinks = &links,
      .initialization = &given,
      .geoAssetRoot = assetRoot(),
  });
  EXPECT_EQ(&composition->initialization(), &given);
  EXPECT_EQ(composition->domainStatus(), nullptr);
  test::awaitTask(composition->stop(), 30s);
  composition.reset();
}

// Every source of the remote configuration failing in a way that shows it cannot be read
// raises the failure flag: a sign-in page on screen rebuilds once and shows the unreadable
// configuration's card, a page already closed rebuilds nothing, and a second fetch that fails
// the same way changes nothing more.
TEST_F(CompositionPanelStartTest, EverySourceFailingRebuildsAShownSignInPageOnceAndAClosedOneNot) {
  storage.putRaw("/a.json", "not a configuration at all");
  storage.putRaw("/b.json", "%%% neither %%%");
  manager = std::make_unique<board::RemoteConfigManager>(
      systemClock(),
      std::vector<board::RemoteConfigSourceEntry>{
          {storageUrl("/a.json"), QStringLiteral("oss-a"), Millis(5000)},
          {storageUrl("/b.json"), QStringLiteral("oss-b"), Millis(5000)}},
      0, Millis(0));
  config = std::make_unique<board::BoardConfig>(
      manager.get(), systemClock(), QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  build(std::nullopt, [this] { return config.get(); });
  test::ManualAfterFrame frames;
  SignInPageBinding signInPages(SignInPageBindingParts{
      .clock = systemClock(),
      .container = container,
      .frames = frames,
      .prefs = *prefs,
      .initialization = composition->initialization(),
      .provider = composition->sdkProvider(),
      .login = composition->accountSignIn(),
      .secureStore = creds,
      .probe = composition->connectivityProbe(),
      .config = config.get(),
  });
  QObject route;
  auto* shownPage = qobject_cast<screens::account::SignInPageModel*>(signInPages.newPage(&route));
  auto* closedPage = qobject_cast<screens::account::SignInPageModel*>(signInPages.newPage(&route));
  ASSERT_TRUE(shownPage && closedPage);
  closedPage->close();
  // The remembered credentials fill the forms first.
  QCoreApplication::processEvents();
  int shownRebuilds = 0;
  int closedRebuilds = 0;
  QObject::connect(shownPage, &screens::account::SignInPageModel::changed, &route,
                   [&] { ++shownRebuilds; });
  QObject::connect(closedPage, &screens::account::SignInPageModel::changed, &route,
                   [&] { ++closedRebuilds; });
  EXPECT_FALSE(shownPage->failureShown());

  for (int fetch = 1; fetch <= 2; ++fetch) {
    const board::RemoteConfigFetchOutcome outcome =
        test::awaitTask(manager->fetchRemoteConfig(), 30s);
    EXPECT_FALSE(outcome.primary.success) << "fetch " << fetch << ": no source gave one";
    EXPECT_TRUE(board::remoteConfigFailedNotifier().value()) << "fetch " << fetch;
    EXPECT_EQ(shownRebuilds, 1) << "fetch " << fetch;
    EXPECT_EQ(closedRebuilds, 0) << "fetch " << fetch;
  }
  EXPECT_TRUE(shownPage->failureShown());
  EXPECT_EQ(shownPage->failureKey(), QStringLiteral("config-unreadable-text"));
  EXPECT_EQ(frames.pending(), 2u) << "each page queued its panel start-up, nothing ran it";
}

// The subscription side's and the helper's hooks reach the modules that own them.
TEST_F(AppCompositionTest, TheSubscriptionAndHelperHooksReachTheirOwners) {
  HelperLocations helper;
  helper.serviceName = QStringLiteral("VuskHelperTest");
  helper.pipePath = QString::fromStdString(tempPath("helper.pipe").string());
  helper.helperDataDirectory = tempPath("helperdata");
  signIn();
  build(helper);

  // One import state in the app: the panel side's holder hands out the seams' notifier.
  EXPECT_EQ(container.read(board::profileImportProvider).notifier.get(),
            &composition->importNotifier());

  const GuardHooks& guard = composition->guard().hooks();
  EXPECT_TRUE(guard.repullOnNodeFailure && guard.refreshViaPool && guard.panelClockOffset);
  EXPECT_TRUE(guard.isConnected && guard.disconnect);
  // The block dialog goes to the app's root navigator: with none mounted nothing shows (the
  // guard toasts instead).
  ASSERT_TRUE(guard.showBlockedDialog);
  ASSERT_EQ(GlobalNavigator::instance().current(), nullptr);
  EXPECT_FALSE(guard.showBlockedDialog(SubscriptionStatusType::expired));
  EXPECT_FALSE(composition->guardDialog().isOpen());

  const ImportEnvironment& env = composition->importService().environment();
  ASSERT_TRUE(env.fetchSubscribeUrl && env.reportIssue && env.guardBlocks);
  // The subscribe URL is asked of the panel the SDK talks to.
  try {
    test::awaitTask(env.fetchSubscribeUrl(), 10s);
  } catch (const std::exception&) {
    // Not signed in: the panel refuses, which still shows where the question went.
  }
  EXPECT_GE(panel.log().count("/user/getSubscribe"), 1u);

  // No remote configuration in this process: not ready.
  ASSERT_TRUE(composition->loggedOutBootstrap().hooks().remoteConfigReady);
  EXPECT_FALSE(composition->loggedOutBootstrap().hooks().remoteConfigReady());

  // The removal of the helper turns TUN off in the settings first.
  ASSERT_NE(composition->tunHelperFlow(), nullptr);
  const TunFlowHooks& tun = composition->tunHelperFlow()->hooks();
  ASSERT_TRUE(tun.beforeRemoval && tun.afterRemoval);
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.patchClashConfig.tun.enable = true;
    return next;
  });
  tun.beforeRemoval();
  EXPECT_FALSE(container.read(holders::configHolder).patchClashConfig.tun.enable);
  // So does a "no" to the install dialog; the road's texts come from the catalogue.
  ASSERT_TRUE(tun.storeTunOff && tun.text);
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.patchClashConfig.tun.enable = true;
    return next;
  });
  tun.storeTunOff();
  EXPECT_FALSE(container.read(holders::configHolder).patchClashConfig.tun.enable);
  EXPECT_EQ(tun.text(QStringLiteral("tunInstallTitle")),
            userMessage("tunInstallTitle", "Install TUN component"));
  // A refused or failed install is noted on the controller, until the user turns TUN on again.
  ASSERT_TRUE(tun.noteTunInstallDeclined);
  AppController& controller = composition->graph().controller();
  tun.noteTunInstallDeclined();
  EXPECT_TRUE(controller.tunInstallDeclined());
  controller.setTunEnabled(true);
  EXPECT_FALSE(controller.tunInstallDeclined());
  controller.setTunEnabled(false);

  // The IPv6 step's remembered choice is the process's setting.
  const GeneratorEnv& e = composition->generatorEnv();
  ASSERT_TRUE(e.ipv6.setUserChoiceState);
  const bool before = ipv6UserChoiceSetting().value();
  e.ipv6.setUserChoiceState(!before);
  EXPECT_EQ(ipv6UserChoiceSetting().value(), !before);
  ipv6UserChoiceSetting().set(before);
}

// The plan guard's refresh goes through the subscribe URL pool, which asks the panel for the
// subscribe URL to discover from; when the pool gives nothing the plain update still runs.
TEST_F(AppCompositionTest, TheGuardsPoolRefreshAsksThePanelThroughThePool) {
  signIn();
  build();
  Profile profile;
  profile.id = "1700000000001";
  profile.url = "http://127.0.0.1:" + std::to_string(test::freePort()) + "/sub";
  updateAppConfig(container, [&](const Config& c) {
    Config next = c;
    next.profiles = {profile};
    next.currentProfileId = profile.id;
    return next;
  });
  const GuardHooks& guard = composition->guard().hooks();
  ASSERT_TRUE(guard.refreshViaPool);
  test::awaitTask(guard.refreshViaPool(), 60s);
  EXPECT_GE(panel.log().count("/user/getSubscribe"), 1u);
}

// The node-change watcher the container holds is the composition's, and asks the panel the SDK
// talks to for the nodes' fingerprint.
TEST_F(AppCompositionTest, TheNodeWatcherAsksThePanelForTheFingerprint) {
  signIn();
  build();
  std::shared_ptr<NodeChangeWatcher> watcher = container.read(board::nodeChangeWatcher);
  ASSERT_NE(watcher, nullptr);
  EXPECT_EQ(watcher.get(), &composition->nodeWatcher());
  test::awaitTask(watcher->primeNodesFingerprint(), 10s);
  EXPECT_GE(panel.log().count("/user/vusk/nodes-fp") + panel.log().count("/user/server/fetch"), 1u);
}

TEST_F(CompositionPanelStartTest, TheLoggedOutStartSeesTheRemoteConfigurationReady) {
  storage.putPlain("/config.json",
                   testbed::StorageServer::remoteConfig("xboard", {panelListener.baseUrl()}));
  buildOver(storageUrl("/config.json"));
  const BootstrapHooks& hooks = composition->loggedOutBootstrap().hooks();
  ASSERT_TRUE(hooks.remoteConfigReady);
  EXPECT_FALSE(hooks.remoteConfigReady()) << "nothing fetched yet";
  test::awaitTask(composition->initialization().initializePanelConnection(), 30s);
  EXPECT_TRUE(hooks.remoteConfigReady());
}

// Signed out, the start hands the core the built-in proxy's nodes of the remote configuration
// and their local inbound, and nothing else; without a node-form built-in proxy no core starts.
class CompositionSignedOutCoreTest : public CompositionPanelStartTest {
 protected:
  // The panel start over a remote configuration with `contact`, then the app's start to its
  // end (the signed-out bootstrap is its last step).
  void startSignedOut(const nlohmann::json& contact) {
    nlohmann::json extra = nlohmann::json::object();
    if (!contact.is_null()) extra["contact"] = contact;
    storage.putPlain("/config.json", testbed::StorageServer::remoteConfig(
                                         "xboard", {panelListener.baseUrl()}, extra));
    buildOver(storageUrl("/config.json"));
    test::awaitTask(composition->initialization().initializePanelConnection(), 30s);
    ASSERT_TRUE(composition->loggedOutBootstrap().hooks().remoteConfigReady());
    composition->start(frames);
    ASSERT_EQ(frames.queued.size(), 1u);
    frames.queued[0]();
    ASSERT_TRUE(waitFor([&] { return container.read(holders::appStateHolder).isInit; }, 20000))
        << toasts.firstText();
  }
  QString runningConfigPath() { return QDir(appData()).filePath("running_config.yaml"); }
  ConfigValue runningConfig() {
    QFile file(runningConfigPath());
    if (!file.open(QIODevice::ReadOnly)) return ConfigValue();
    return parseYamlText(file.readAll().toStdString());
  }

  // Whether an app log line holds `text`: once started, the composition feeds the app's log
  // lines to its in-app log list (the one consumer the logger has) instead of this capture.
  bool logged(const QString& text) {
    if (appLogs.contains(text)) return true;
    for (const Log& line : container.read(holders::logsProvider).items)
      if (QString::fromStdString(line.payload).contains(text)) return true;
    return false;
  }
  QString loggedLines() {
    QStringList lines;
    for (const Log& line : container.read(holders::logsProvider).items)
      lines << QString::fromStdString(line.payload);
    return appLogs.joined() + u'\n' + lines.join(u'\n');
  }

  HeldFrames frames;
  test::AppLogCapture appLogs;
};

TEST_F(CompositionSignedOutCoreTest, ANodeFormBuiltInProxyRunsACoreOfThatNodeAndItsInboundOnly) {
  const int nodePort = test::freePort();
  startSignedOut(
      {{"api_proxy_nodes", nlohmann::json::array({nlohmann::json{{"name", "api-edge"},
                                                                 {"type", "socks5"},
                                                                 {"server", "127.0.0.1"},
                                                                 {"port", nodePort}}})}});
  ExternalCoreHandler& handler = composition->graph().handler();
  ASSERT_TRUE(waitFor([&] { return handler.runState().coreRunning; }, 30000))
      << loggedLines().toStdString();
  EXPECT_TRUE(waitFor(
      [&] { return logged("[bootstrap] 未登录:内核已带内置代理入口启动"); }, 10000))
      << loggedLines().toStdString();
  EXPECT_FALSE(composition->graph().session().connected());
  EXPECT_FALSE(handler.runState().lastStartHadRealNodes);

  // What the core read: the one node, under the built-in proxy's hidden name, the inbound
  // listener, and nothing of a subscription.
  const ConfigValue running = runningConfig();
  ASSERT_TRUE(running.is_object()) << runningConfigPath().toStdString();
  ASSERT_TRUE(running.contains("proxies") && running["proxies"].is_array());
  ASSERT_EQ(running["proxies"].size(), 1u) << running.dump();
  const ConfigValue& node = running["proxies"][0];
  EXPECT_EQ(node.value("type", ""), "socks5");
  EXPECT_EQ(node.value("server", ""), "127.0.0.1");
  EXPECT_EQ(node.value("port", 0), nodePort);
  EXPECT_NE(node.value("name", ""), "api-edge") << "the built-in node keeps its hidden name";
  ASSERT_TRUE(running.contains("listeners") && running["listeners"].is_array());
  bool inbound = false;
  for (const ConfigValue& l : running["listeners"])
    if (l.value("name", "") == kApiInboundName) inbound = true;
  EXPECT_TRUE(inbound) << running.dump();
  EXPECT_EQ(running.value("mode", ""), "direct");
  for (const ConfigValue& group : running.value("proxy-groups", ConfigValue::array()))
    EXPECT_NE(group.value("name", ""), "Proxy") << running.dump();
  EXPECT_FALSE(running.contains("proxy-providers")) << running.dump();
  // The attempt finished well: its mark is cleared.
  EXPECT_EQ(test::awaitTask(prefs->prefsGetString(kBootstrapAttemptKey)).value_or("unset"),
            QString());

  // Asked again (the remote configuration checked anew, a sign-in ended), the same core keeps
  // running: its inbound stays on the port it holds.
  const int starts = handler.runState().coreStarts;
  test::awaitTask(composition->loggedOutBootstrap().requestLoggedOutBootstrap(), 20s);
  EXPECT_EQ(handler.runState().coreStarts, starts);
  EXPECT_EQ(runningConfig()["listeners"], running["listeners"]);

  // Signed in, the connect replaces it with the subscription, beside the built-in node.
  useProfile(kOneNodeProfile);
  test::awaitTask(composition->controller().applyProfileNow(), 20s);
  test::awaitTask(composition->controller().updateStatus(true, false), 70s);
  ASSERT_TRUE(waitFor([&] { return composition->graph().session().connected(); }, 30000))
      << toasts.firstText() << loggedLines().toStdString();
  const ConfigValue connected = runningConfig();
  EXPECT_EQ(connected["proxies"].size(), 2u) << connected.dump();
  EXPECT_TRUE(handler.runState().lastStartHadRealNodes);
}

// No built-in proxy at all, or one given as a SOCKS address (the other form): no node to run.
class CompositionNoBuiltInNodeTest : public CompositionSignedOutCoreTest,
                                     public ::testing::WithParamInterface<const char*> {};

TEST_P(CompositionNoBuiltInNodeTest, NoCoreStarts) {
  startSignedOut(nlohmann::json::parse(GetParam()));
  EXPECT_TRUE(waitFor(
      [&] {
        return logged(
            "[bootstrap] OSS 里没有节点格式的内置代理(没配或配的是 socks5 地址),未登录时不起内核");
      },
      10000))
      << loggedLines().toStdString();
  EXPECT_FALSE(composition->graph().handler().runState().coreRunning);
  EXPECT_FALSE(QFile::exists(runningConfigPath()));
  EXPECT_EQ(test::awaitTask(prefs->prefsGetString(kBootstrapAttemptKey)), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Contacts, CompositionNoBuiltInNodeTest,
                         ::testing::Values("null",
                                           R"({"api_proxy_url": "socks5://127.0.0.1:1080"})"));

TEST_F(CompositionPanelStartTest, WithNoPanelAddressAnywhereTheStartUpWritesTheDiagnosticFile) {
  board::BuildSettings settings = board::BuildSettings::compiledDefaults();
  settings.ossUrls = {storageUrl("/also-missing.json"), {}, {}, {}};
  board::setBuildSettingsForTest(settings);
  buildOver(storageUrl("/missing.json"));
  const QString file = QDir(QString::fromStdString(appDirectories().appSupportPath().string()))
                           .filePath(QString::fromLatin1(screens::tools::kPanelDiagnosticFileName));
  QFile::remove(file);
  try {
    test::awaitTask(composition->initialization().initializePanelConnection(), 60s);
  } catch (...) {
    // The start-up fails without a panel address; the file is what this test looks at.
  }
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << file.toStdString();
  const QString text = QString::fromUtf8(written.readAll());
  EXPECT_TRUE(text.startsWith(QStringLiteral("=== XBoard 诊断日志 ===\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("  HTTP 状态码: 404\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("[面板URL] 数量: 0\n"))) << text.toStdString();
  written.close();
  QFile::remove(file);
}

// The settings document as the preference file on disk holds it now (a fresh read of it).
Config storedConfig(const std::filesystem::path& file) {
  const auto text = SharedPreferences::load(file)->getString(QStringLiteral("config"));
  if (!text) return Config{};
  return configFromDocument(QJsonDocument::fromJson(text->toUtf8()).object());
}

QGuiApplication& guiApplication() {
  return *qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

// The composition follows the application's state: the way to the background stores the
// settings file, and every return checks the remote configuration: fetched when it is older
// than 600 s, once, and not while it is fresh.
TEST_F(CompositionPanelStartTest, TheWayToTheBackgroundSavesAndAReturnChecksTheRemoteConfiguration) {
  storage.putPlain("/config.json",
                   testbed::StorageServer::remoteConfig("xboard", {panelListener.baseUrl()}));
  // On a clock of the test's own: the start's fetch is fresh for 600 s.
  compositionClock = &virtualClock;
  buildOver(storageUrl("/config.json"));
  test::awaitTask(composition->initialization().initializePanelConnection(), virtualClock, 60s,
                  50ms, 30s);
  // What the start fetched in the background has ended.
  const auto settled = [&] {
    const auto& running = composition->remoteConfig().state().inFlight;
    return !running || running->done;
  };
  ASSERT_TRUE(waitFor(settled, 10000));
  test::AppLogCapture log;

  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.windowProps.width = 1234;
    return next;
  });
  ASSERT_NE(storedConfig(tempPath("prefs.json")).windowProps.width, 1234);
  emit guiApplication().applicationStateChanged(Qt::ApplicationSuspended);
  EXPECT_TRUE(waitFor([&] { return storedConfig(tempPath("prefs.json")).windowProps.width == 1234; },
                      10000));
  EXPECT_TRUE(log.contains(QStringLiteral("[lifecycle] paused"))) << log.joined().toStdString();

  // Back while the start's configuration is fresh: checked, not fetched.
  const std::size_t fetched = storage.log().count("/config.json");
  emit guiApplication().applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(settled());
  EXPECT_EQ(storage.log().count("/config.json"), fetched);
  // Away and back once it is older than 600 s: fetched once.
  emit guiApplication().applicationStateChanged(Qt::ApplicationInactive);
  virtualClock.advance(601s);
  emit guiApplication().applicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(
      waitFor([&] { return storage.log().count("/config.json") == fetched + 1 && settled(); }, 10000));
  EXPECT_TRUE(composition->remoteConfig().state().lastSuccessAt.has_value());
  // Back again at once: checked, not due, so nothing is asked (a fetch would be in flight now).
  emit guiApplication().applicationStateChanged(Qt::ApplicationInactive);
  emit guiApplication().applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(settled());
  EXPECT_EQ(storage.log().count("/config.json"), fetched + 1);
  EXPECT_EQ(log.count(QStringLiteral("[lifecycle] resumed")), 3);
}

// Inactive and back after 29 s re-probes no provider of the running core; after 30 s every one.
TEST_F(AppCompositionTest, AReturnAfterThirtySecondsAwayReprobesTheRunningCoresProviders) {
  VirtualClock& clock = virtualClock;
  compositionClock = &clock;
  build();
  useProfile(
      "proxies:\n"
      "  - {name: HK 01, type: socks5, server: 127.0.0.1, port: 1080}\n"
      "proxy-providers:\n"
      "  alpha: {type: inline, payload: [{name: pa, type: socks5, server: 127.0.0.1, port: 1081}]}\n"
      "proxy-groups:\n"
      "  - {name: Proxy, type: select, proxies: [HK 01], use: [alpha]}\n");
  test::AppLogCapture log;
  // The core is a real process: its clock moves at the pace of the real one meanwhile.
  const auto paced = [&](auto done, int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 moved = 0;
    while (!done() && elapsed.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
      const qint64 now = elapsed.elapsed();
      clock.advance(Millis(now - moved));
      moved = now;
    }
    return done();
  };
  auto connecting = startTask(composition->controller().updateStatus(true, false));
  ASSERT_TRUE(paced([&] { return connecting->done; }, 40000));
  ASSERT_TRUE(composition->graph().handler().runState().coreRunning) << toasts.firstText();
  const QString reprobed = QStringLiteral("[health-check] 睡醒重探 1 个 provider");
  // Every request to the core has ended: what follows is the lifecycle's alone.
  const auto quiet = [&] { return tcpExchangesInFlight() == 0; };
  ASSERT_TRUE(waitFor(quiet, 20000));
  ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("[health-check] 连接后主动测了 1 个 provider")); }, 20000))
      << log.joined().toStdString();

  emit guiApplication().applicationStateChanged(Qt::ApplicationInactive);
  clock.advance(29s);
  emit guiApplication().applicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(waitFor(quiet, 20000));
  EXPECT_EQ(log.count(reprobed), 0) << log.joined().toStdString();

  emit guiApplication().applicationStateChanged(Qt::ApplicationInactive);
  clock.advance(30s);
  emit guiApplication().applicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(waitFor([&] { return log.count(reprobed) == 1; }, 20000)) << log.joined().toStdString();
  ASSERT_TRUE(waitFor(quiet, 20000));
  EXPECT_EQ(log.count(reprobed), 1);
  // The core stops on the clock it runs on.
  test::awaitTask(composition->stop(), clock, 60s, 50ms, 30s);
  composition.reset();
}

// A quit ends with the application root's disposal: the root's links, timers and subscriptions
// end, the panel SDK is released while the core still runs, then the core stops and the exit
// order (already begun by nobody) runs to its end.
TEST_F(AppCompositionTest, AQuitReleasesThePanelSdkBeforeTheCoreStops) {
  build();
  useProfile(kOneNodeProfile);
  HeldFrames frames;
  composition->start(frames);
  ASSERT_EQ(frames.queued.size(), 1u);
  frames.queued[0]();
  ASSERT_TRUE(waitFor([&] { return container.read(holders::appStateHolder).isInit; }, 20000));
  ASSERT_TRUE(waitFor([&] { return links.listens == 1; }, 5000));
  test::awaitTask(composition->controller().updateStatus(true, false), 40s);
  ASSERT_TRUE(waitFor([&] { return composition->graph().session().connected(); }, 30000))
      << toasts.firstText();
  ASSERT_TRUE(composition->graph().handler().runState().coreRunning);
  ASSERT_TRUE(board::boardSdk().isInitialized());
  EXPECT_TRUE(composition->applicationState().appTimerArmed());

  // Whether the SDK was still there when the core was seen to stop.
  std::optional<bool> sdkAtCoreStop;
  QObject watch;
  QObject::connect(&composition->graph().handler(), &ExternalCoreHandler::runStateChanged, &watch,
                   [&](const CoreRunState& state) {
                     if (!state.coreRunning && !sdkAtCoreStop)
                       sdkAtCoreStop = board::boardSdk().isInitialized();
                   });
  test::awaitTask(composition->graph().lifecycle().requestQuit(QuitSource::tray), 60s);
  ASSERT_TRUE(sdkAtCoreStop) << "the core stopped";
  EXPECT_FALSE(*sdkAtCoreStop) << "the SDK goes before the core";
  EXPECT_FALSE(board::boardSdk().isInitialized());
  EXPECT_FALSE(composition->graph().handler().runState().coreRunning);
  EXPECT_TRUE(composition->graph().lifecycle().exitHandler().inProgress()) << "the exit order ran";
  EXPECT_FALSE(composition->applicationState().appTimerArmed());
  EXPECT_EQ(links.cancels, 1);
  EXPECT_FALSE(links.handler) << "links go nowhere now";
}

// The login item follows the auto-launch switch while the client runs, from the settings and
// from the tray alike: a burst of changes writes it once the last has settled 600 ms.
TEST_F(AppCompositionTest, TheLoginItemFollowsTheAutoLaunchSwitchFromTheSettingsAndTheTray) {
  // The tray's icon picture loads, so its menu is made.
  tray.loadable << QString::fromLatin1(kTrayIconAsset);
  build();
  HeldFrames frames;
  composition->start(frames);
  ASSERT_EQ(frames.queued.size(), 1u);
  frames.queued[0]();
  ASSERT_TRUE(waitFor([&] { return container.read(holders::appStateHolder).isInit; }, 20000));
  ASSERT_TRUE(waitFor([&] { return tray.last && tray.last->menu; }, 5000));
  const std::filesystem::path entry = platform::autostartEntryFile();
  const auto written = [&] { return std::filesystem::exists(entry); };
  ASSERT_FALSE(written());
  const auto setAutoLaunch = [&](bool on) {
    updateAppConfig(container, [on](const Config& c) {
      Config next = c;
      next.appSetting.autoLaunch = on;
      return next;
    });
  };
  setAutoLaunch(true);
  setAutoLaunch(false);
  setAutoLaunch(true);
  EXPECT_FALSE(written()) << "not before the burst has settled";
  EXPECT_TRUE(waitFor(written, 5000)) << entry.string();
  // The tray's item turns it off again: the login item goes.
  const int item = tray.last->indexOf(QStringLiteral("Auto launch"));
  ASSERT_GE(item, 0) << tray.last->lines().join(u'|').toStdString();
  tray.last->click(QStringLiteral("Auto launch"));
  EXPECT_TRUE(
      waitFor([&] { return !container.read(holders::appSettingProvider).autoLaunch; }, 5000));
  EXPECT_TRUE(waitFor([&] { return !written(); }, 5000));
}

// The subscription download and the payload codec read the build's shared key, client flag and
// flag switch and the app's user agent from the composition, and no longer once it is gone.
TEST_F(AppCompositionTest, TheSubscriptionSettingsAreTheBuildsAndTheAppsUserAgent) {
  const board::BuildSettings original = board::buildSettings();
  struct Case {
    const char* name;
    QString xorKey;
    QString subscriptionFlag;
    QString sharedKey;
    QString flag;
  };
  const std::vector<Case> cases = {
      {"a key and the flag on", QStringLiteral("k3y-of-the-build"), QStringLiteral("yes"),
       QStringLiteral("k3y-of-the-build"), QStringLiteral("acme")},
      {"the placeholder and the flag off", QString::fromLatin1(board::kXorKeyPlaceholder),
       QStringLiteral("no"), QString(), QStringLiteral("meta")},
  };
  globalAppState().packageInfo.version = "3.2.1";
  for (const Case& c : cases) {
    board::BuildSettings settings = original;
    settings.xorKey = c.xorKey;
    settings.clientFlag = QStringLiteral("acme");
    settings.subscriptionFlag = c.subscriptionFlag;
    board::setBuildSettingsForTest(settings);
    build();
    const SubscriptionSettings& installed = subscriptionSettings();
    EXPECT_EQ(installed.buildKey, c.sharedKey) << c.name;
    EXPECT_EQ(flagValue(), c.flag) << c.name;
    EXPECT_EQ(printableSubscriptionUserAgent(), QStringLiteral("TolviClient/v3.2.1")) << c.name;
    if (!c.sharedKey.isEmpty()) {
      // A payload the panel's extension enciphered with the build's key opens.
      const std::string yaml = "proxies: []\nproxy-groups: []\nrules: []\n";
      const DecryptionResult opened = decryptPanelSubscription(
          QString::fromStdString(testbed::encipherSubscription(yaml, c.sharedKey.toStdString())));
      EXPECT_TRUE(opened.success) << opened.message.toStdString();
    }
    test::awaitTask(composition->stop(), 30s);
    composition.reset();
  }
  // The user's global user agent of the patch wins while a composition stands.
  build();
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.patchClashConfig.globalUa = "Custom-UA/7";
    return next;
  });
  EXPECT_EQ(printableSubscriptionUserAgent(), QStringLiteral("Custom-UA/7"));
  test::awaitTask(composition->stop(), 30s);
  composition.reset();
  EXPECT_FALSE(subscriptionSettings().userAgent) << "nothing reads a gone container";
  EXPECT_TRUE(subscriptionSettings().buildKey.isEmpty());
  board::setBuildSettingsForTest(original);
}

TEST_F(AppCompositionTest, TheSinkTellsUnsolicitedAnswersByTheCompositionsDataPath) {
  test::IssueCapture issues(systemClock());
  build();
  composition->graph().dataPath().enter();
  reportUncaughtError(std::make_exception_ptr(std::runtime_error(
                          "HttpClientError: unsolicited response without request")),
                      std::nullopt);
  QCoreApplication::processEvents();
  composition->graph().dataPath().leave();
  EXPECT_EQ(issues.titles(),
            QStringList{QStringLiteral("http_unsolicited_response: after_transition")});
  composition.reset();
  issues.events.clear();
  reportUncaughtError(std::make_exception_ptr(std::runtime_error(
                          "HttpClientError: unsolicited response without request")),
                      std::nullopt);
  QCoreApplication::processEvents();
  EXPECT_EQ(issues.titles(), QStringList{QStringLiteral("http_unsolicited_response: idle")});
}

// The composition tells the user of a settings save the disk refused, once for the cause, and
// stops telling when it goes. The core's running configuration meeting the same full disk first
// is the same one message.
TEST_F(AppCompositionTest, ASettingsSaveTheDiskRefusesIsToldOnceNamingTheFolder) {
  build();
  toasts.shown.clear();
  {
    test::FullDisk full(64);
    const QString runningConfig =
        QString::fromStdString((tempPath() / "running_config.yaml").string());
    EXPECT_THROW(writeRunningConfig(runningConfig, Json{{"pad", std::string(4000, 'p')}}),
                 RunningConfigRefused);
    EXPECT_FALSE(sharedPrefs->setString(QStringLiteral("big"), QString(4000, u'x')));
    EXPECT_FALSE(sharedPrefs->setString(QStringLiteral("big"), QString(5000, u'y')));
  }
  QCoreApplication::processEvents();
  const QString folder = QString::fromStdString(tempPath().string());
  ASSERT_EQ(toasts.shown.size(), 1u) << toasts.firstText();
  EXPECT_EQ(toasts.shown[0].text, settingsNotSavedText(SaveFailureCause::diskFull, folder));
  composition.reset();
  toasts.shown.clear();
  {
    test::FullDisk full(64);
    EXPECT_FALSE(sharedPrefs->setString(QStringLiteral("big"), QString(4000, u'x')));
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(toasts.shown.empty()) << toasts.firstText();
}

}  // namespace
}  // namespace vusk::shell
