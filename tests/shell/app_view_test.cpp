// The application view: its look and language decisions, the logger in step with the
// settings, the router refreshed on sign-in changes, the QML stacks following the router, and
// the root view switching from the splash to the application after a real start-up.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "core/controller_client.h"
#include "core/core_streams.h"
#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "net/download_backoff.h"
#include "net/http_exchange.h"
#include "panel/account_holders.h"
#include "panel/build_constants.h"
#include "panel/panel_startup.h"
#include "panel/single_instance_lock.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_store.h"
#include "panel_api/user_centre/notices.h"
#include "platform/credential_store.h"
#include "platform/method_channel.h"
#include "recording_tray.h"
#include "screens/account/sign_in/entry_pages.h"
#include "screens/home/cards/node_selection.h"
#include "screens/home/page/home_page_model.h"
#include "screens/nodes/cards/node_card_services.h"
#include "screens/tools/diagnostics/connectivity_probe.h"
#include "screens/tools/dns/dns_query_page.h"
#include "settings_actions/settings_holders.h"
#include "shell/app/application_state.h"
#include "shell/boot/application_assembly.h"
#include "shell/boot/crash_reporting.h"
#include "shell/boot/root_view.h"
#include "shell/boot/startup.h"
#include "shell/composition/account_pages_binding.h"
#include "shell/composition/app_composition.h"
#include "shell/composition/home_page_binding.h"
#include "shell/composition/mine_page_binding.h"
#include "shell/composition/node_cards_binding.h"
#include "shell/composition/root_listeners_binding.h"
#include "shell/composition/root_overlays.h"
#include "shell/composition/settings_page_binding.h"
#include "shell/composition/shell_wiring.h"
#include "shell/listeners/root_listeners.h"
#include "shell/listeners/token_expired_dialog.h"
#include "shell/power/power_events.h"
#include "shell/router/app_router.h"
#include "shell/view/app_view.h"
#include "shell/view/shell_pages.h"
#include "startup_fixture.h"
#include "subscription/subscription_guard_service.h"
#include "subscription/profile_import_service.h"
#include "subscription/logged_out_bootstrap.h"
#include "subscription/app_link_profile.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "support/await.h"
#include "support/fake_window_manager.h"
#include "support/free_port.h"
#include "support/hook_fields.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "testbed/geoip/geoip_server.h"
#include "testbed/panel/panel_server.h"
#include "testbed/storage/storage_server.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/theme/skin.h"

namespace vusk::shell {
namespace {

using vusk::test::itemsNamed;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Collects every QML warning while it lives (later ones too, not only those of the load).
class QmlWarnings {
 public:
  explicit QmlWarnings(QQmlEngine& engine) {
    engine.setOutputWarningsToStandardError(false);
    conn_ = QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& w) {
      for (const auto& e : w) seen << e.toString();
    });
  }
  ~QmlWarnings() { QObject::disconnect(conn_); }
  QStringList seen;

 private:
  QMetaObject::Connection conn_;
};

// The items of that name in the visual tree below `item` (delegates have no QObject parent).
void collectItems(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
  if (!item) return;
  if (item->objectName() == name) out << item;
  for (QQuickItem* c : item->childItems()) collectItems(c, name, out);
}

// The screen of the route that is on screen (itself and every ancestor visible): its
// placeholder, or the home page once the home route has its model.
QQuickItem* shownPlaceholder(QObject* root, const QString& route) {
  QList<QQuickItem*> screens = itemsNamed(root, QStringLiteral("placeholder_") + route);
  if (route == QLatin1String("home")) screens << itemsNamed(root, QStringLiteral("homePage"));
  if (route == QLatin1String("login")) screens << itemsNamed(root, QStringLiteral("signInPage"));
  for (QQuickItem* item : screens) {
    bool shown = true;
    for (QQuickItem* p = item; p; p = p->parentItem())
      if (!p->isVisible() || p->opacity() == 0) shown = false;
    if (shown) return item;
  }
  return nullptr;
}

// Every warning that names a QML file while it lives (the root view's engine reports there).
class QmlMessages {
 public:
  QmlMessages() {
    sink() = &seen;
    previous_ = qInstallMessageHandler(&QmlMessages::collect);
  }
  ~QmlMessages() {
    qInstallMessageHandler(previous_);
    sink() = nullptr;
  }
  QStringList seen;

 private:
  static QStringList*& sink() {
    static QStringList* s = nullptr;
    return s;
  }
  static void collect(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type != QtDebugMsg && type != QtInfoMsg && msg.contains(QLatin1String(".qml")) && sink())
      sink()->append(msg);
  }
  QtMessageHandler previous_ = nullptr;
};

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// ---- decisions ----

TEST(AppViewDecisions, KeyModeSnackBarAndLocale) {
  EXPECT_EQ(appViewKey(true, std::nullopt), QStringLiteral("brightness-true-brand-null"));
  EXPECT_EQ(appViewKey(false, 0xFF2563EB), QStringLiteral("brightness-false-brand-4280640491"));
  EXPECT_EQ(toolkitThemeMode(ThemeMode::light, true), ThemeMode::dark);
  EXPECT_EQ(toolkitThemeMode(ThemeMode::system, false), ThemeMode::system);
  EXPECT_EQ(snackBarWidth(600), 360);
  EXPECT_EQ(snackBarWidth(599), std::nullopt);

  struct Case {
    std::optional<QString> setting;
    QString want;
  };
  const Case cases[] = {
      {std::nullopt, "zh_CN"},
      {QStringLiteral(""), "zh_CN"},
      {QStringLiteral("a_b_c_d"), "zh_CN"},  // does not parse
      {QStringLiteral("xx"), "zh_CN"},       // no such catalogue
      {QStringLiteral("en"), "en"},
      {QStringLiteral("en_US"), "en"},
      {QStringLiteral("ja-JP"), "ja"},
      {QStringLiteral("ru"), "ru"},
      {QStringLiteral("zh"), "zh_CN"},
      {QStringLiteral("zh_CN"), "zh_CN"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(appViewLocale(c.setting).textForm(), c.want)
        << c.setting.value_or("<none>").toStdString();
  EXPECT_EQ(supportedAppLocales(), (QStringList{"en", "ja", "ru", "zh_CN"}));
}

// ---- the model over the app-wide state ----

struct CountingStream : CoreLogStreamLevel {
  std::vector<LogLevel> switched;
  void switchCoreLogStreamLevel(LogLevel level) override { switched.push_back(level); }
};

class AppViewModelTest : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    container.overrideValue(panel_api::hasStoredTokenHolder, true);
    container.overrideValue(
        panel_api::storageProvider,
        std::shared_ptr<panel_api::AccountStorage>(std::make_shared<panel_api::SharedPrefsStorage>(
            SharedPreferences::load(tempPath("prefs.json")))));
    container.overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
    router = makeAppRouter(signIn, QStringLiteral("/"));
  }
  void TearDown() override {
    ui::setBuildTimeSkinId(ui::kBuildTimeSkinId);
    setProcessLogger(std::make_unique<ConsoleLogger>(LogLevel::info));
  }
  state::Container container;
  AccountSignInState signIn{container};
  std::unique_ptr<AppRouter> router;
  CountingStream stream;
};

TEST_F(AppViewModelTest, DarkByModePlatformAndSkinAndANewKeyForABrandColour) {
  ui::setBuildTimeSkinId("classic");
  AppViewModel model(container, *router, &stream);
  EXPECT_FALSE(model.isDark());
  container.holder(holders::themeSettingProvider).set(ThemeProps{.themeMode = ThemeMode::system});
  container.holder(holders::appBrightnessProvider).set(Brightness::dark);
  EXPECT_TRUE(model.isDark()) << "system mode on a dark platform";
  EXPECT_TRUE(ui::isDarkActive());
  container.holder(holders::appBrightnessProvider).set(Brightness::light);
  EXPECT_FALSE(model.isDark());

  ui::setBuildTimeSkinId("shield");
  container.holder(holders::themeSettingProvider).set(ThemeProps{.themeMode = ThemeMode::light});
  EXPECT_TRUE(model.isDark()) << "light mode under a dark skin";
  EXPECT_EQ(model.toolkitMode(), ThemeMode::dark);

  const QString key = model.viewKey();
  container.holder(holders::brandColorHolder).set(std::int64_t{0xFF112233});
  EXPECT_NE(model.viewKey(), key);
  EXPECT_TRUE(model.viewKey().endsWith(QString::number(0xFF112233)));

  container.holder(holders::viewSizeProvider).set(ViewSize{600, 500});
  EXPECT_EQ(model.snackBarWidthValue(), 360);
  container.holder(holders::viewSizeProvider).set(ViewSize{599, 500});
  EXPECT_EQ(model.snackBarWidthValue(), 0);
}

TEST_F(AppViewModelTest, SignOutRefreshesTheRouterOnceAndAChangeKeepingTheTokenDoesNot) {
  AppViewModel model(container, *router, &stream);
  auto notifier = container.read(panel_api::accountProvider).notifier;
  ASSERT_TRUE(notifier);
  EXPECT_EQ(router->location(), QStringLiteral("/"));
  notifier->publish({.isLoading = true});
  EXPECT_EQ(router->refreshCount(), 0) << "the token stayed";
  notifier->replaceState(panel_api::AccountState{});  // signed out
  EXPECT_EQ(router->refreshCount(), 1);
  EXPECT_EQ(router->location(), QStringLiteral("/login"));
  notifier->publish({.isLoading = false});
  EXPECT_EQ(router->refreshCount(), 1);
  model.onAccountStateChanged(std::nullopt, false);
  EXPECT_EQ(router->refreshCount(), 2) << "no previous state";
}

TEST_F(AppViewModelTest, LocaleRebuildsAndTheLoggerFollowsTheSettings) {
  AppViewModel model(container, *router, &stream);
  EXPECT_EQ(model.localeText(), QStringLiteral("zh_CN"));
  AppSettingProps settings = container.read(holders::appSettingProvider);
  settings.locale = "ru";
  container.holder(holders::appSettingProvider).set(settings);
  EXPECT_EQ(model.localeText(), QStringLiteral("ru"));
  settings.locale = "not_a_locale_tag";
  container.holder(holders::appSettingProvider).set(settings);
  EXPECT_EQ(model.localeText(), QStringLiteral("zh_CN"));

  installAppLogger(LogLevel::info, false);
  AppLogger* logger = installedAppLogger();
  settings.logCapture = true;
  container.holder(holders::appSettingProvider).set(settings);
  EXPECT_EQ(installedAppLogger(), logger) << "only the capture flag changes";
  EXPECT_TRUE(logger->logCapture());

  ClashConfig clash = container.read(holders::patchClashConfigProvider);
  clash.logLevel = LogLevel::debug;
  container.holder(holders::patchClashConfigProvider).set(clash);
  EXPECT_EQ(logger->console().minimumLevel(), LogLevel::debug);
  ASSERT_EQ(stream.switched.size(), 1u);
  EXPECT_EQ(stream.switched[0], LogLevel::debug);
}

TEST(CoreLogStreamSwitch, AnOpenStreamReopensAtTheNewLevelOnly) {
  VirtualClock clock;
  ControllerClientOptions o;
  o.port = vusk::test::freePort();
  ControllerClient client(systemClock(), o);
  CoreStreamHooks h;
  h.client = [&]() -> ControllerClient* { return &client; };
  CoreStreams streams(clock, h);
  CoreStreamsLogLevel level(streams);
  level.switchCoreLogStreamLevel(LogLevel::debug);
  EXPECT_FALSE(streams.logStream()) << "without an open stream nothing happens";
  streams.restartStreams();
  ASSERT_TRUE(streams.logStream());
  const ControllerStream* first = streams.logStream();
  level.switchCoreLogStreamLevel(LogLevel::warning);
  EXPECT_EQ(streams.logStream(), first) << "still info";
  level.switchCoreLogStreamLevel(LogLevel::debug);
  ASSERT_TRUE(streams.logStream());
  EXPECT_EQ(streams.logStream()->path(), QStringLiteral("/logs?level=debug"));
  level.switchCoreLogStreamLevel(LogLevel::silent);
  EXPECT_EQ(streams.logStream()->path(), QStringLiteral("/logs?level=info"));
  streams.cancelAll();
}

// ---- the QML view over the router ----

TEST_F(AppViewModelTest, AppViewFollowsTheRouterAndRebuildsScreensOnALanguageChange) {
  AppViewModel model(container, *router, &stream);
  QQmlEngine engine;
  QmlWarnings warnings(engine);
  auto r = vusk::test::loadQml(engine, QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/AppView.qml")),
                               {{"router", QVariant::fromValue<QObject*>(router.get())},
                                {"viewModel", QVariant::fromValue<QObject*>(&model)},
                                {"width", 900},
                                {"height", 680}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  QObject* view = r.object.get();
  // A branch's screen is made the first time the branch shows, then kept.
  EXPECT_EQ(itemsNamed(view, QStringLiteral("frameSlot")).size(), 1)
      << "only the shown branch has its screen";
  QQuickItem* home = shownPlaceholder(view, "home");
  ASSERT_TRUE(home);

  router->go(QStringLiteral("/plans"));
  settle();
  EXPECT_FALSE(shownPlaceholder(view, "home"));
  EXPECT_TRUE(shownPlaceholder(view, "plans"));
  EXPECT_EQ(itemsNamed(view, QStringLiteral("frameSlot")).size(), 2);
  EXPECT_TRUE(itemsNamed(view, QStringLiteral("glassPageTheme_docs")).isEmpty())
      << "the docs branch has not shown yet";
  router->go(QStringLiteral("/"));
  settle();
  EXPECT_EQ(shownPlaceholder(view, "home"), home) << "a branch keeps its screen";
  router->go(QStringLiteral("/docs"));
  settle();
  EXPECT_TRUE(shownPlaceholder(view, "docs"));
  router->go(QStringLiteral("/mine"));
  settle();
  // The plans, docs and user-centre pages sit in the glass page wrapper; the others do not.
  for (const char* route : {"plans", "docs", "mine"})
    EXPECT_EQ(itemsNamed(view, QStringLiteral("glassPageTheme_") + route).size(), 1) << route;
  router->push(QStringLiteral("/subscription"));
  router->push(QStringLiteral("/mine/invite"));
  settle();
  EXPECT_TRUE(shownPlaceholder(view, "invite"));
  EXPECT_EQ(view->findChild<QObject*>("pages")->property("depth").toInt(), 2);
  router->pop();
  settle();
  EXPECT_TRUE(shownPlaceholder(view, "subscription"));
  router->go(QStringLiteral("/logs"));
  settle();
  EXPECT_EQ(view->findChild<QObject*>("pages")->property("depth").toInt(), 0);
  EXPECT_TRUE(shownPlaceholder(view, "logs"));
  EXPECT_TRUE(itemsNamed(view, QStringLiteral("glassPageTheme_logs")).isEmpty());

  // The language keys every screen: a change makes new ones; the layout does not.
  QQuickItem* before = shownPlaceholder(view, "logs");
  container.holder(holders::viewSizeProvider).set(ViewSize{400, 820});
  container.holder(holders::themeSettingProvider).set(ThemeProps{.primaryColor = 0xFF112233});
  settle();
  EXPECT_EQ(shownPlaceholder(view, "logs"), before);
  AppSettingProps settings = container.read(holders::appSettingProvider);
  settings.locale = "en";
  container.holder(holders::appSettingProvider).set(settings);
  settle();
  QQuickItem* after = shownPlaceholder(view, "logs");
  ASSERT_TRUE(after);
  EXPECT_NE(before, after);
  EXPECT_TRUE(warnings.seen.isEmpty()) << warnings.seen.join('\n').toStdString();
}

// ---- the root view after a real start-up ----

class RootAppViewTest : public vusk::shell::test::LocalStartupFixture {
 protected:
  void SetUp() override {
    LocalStartupFixture::SetUp();
    demo.email = "demo@vusk.test";
    demo.password = "vusk-demo-pass";
    panel.addUser(demo);
    panelHttp = panel.addHttp("a", "127.0.0.1");
    storageHttp = storage.addHttp();
    storage.putPlain("/vusk/config.json",
                     testbed::StorageServer::remoteConfig("xboard", {panelHttp.baseUrl()}));
    board::BuildSettings build = board::BuildSettings::compiledDefaults();
    build.ossUrls = {
        QString::fromStdString(storageHttp.baseUrl() + "/vusk/config.json"), {}, {}, {}};
    board::setBuildSettingsForTest(build);
    screens.displays = {vusk::test::screenDisplay({0, 0}, {1366, 768}, QRectF(0, 0, 1366, 728))};
  }
  void TearDown() override {
    stopAndRelease();
    if (qml) {
      EXPECT_TRUE(qml->seen.isEmpty()) << qml->seen.join(u'\n').toStdString();
    }
    qml.reset();
    board::setBuildSettingsForTest(board::BuildSettings::compiledDefaults());
    LocalStartupFixture::TearDown();
  }

  // The core stops; the window goes before the objects it shows. A signed-in start still
  // imports the account's subscription from the stand-in panel and starts the core: its network
  // waits are real, its timers virtual. What is left of that work would run on into the
  // objects after they went (and a core started then would outlive the test).
  void stopAndRelease() {
    if (ApplicationAssembly* a = applicationAssembly()) {
      // A stop that does not end fails the test; the client still goes here, while this
      // test's clock and stores stand (at the process's end they would be gone).
      try {
        vusk::test::awaitTask(a->stop(), clock, 600s, 50ms, 60s);
      } catch (const vusk::test::TaskTimeout&) {
        releaseApplication();
        return;
      }
      // The controller's requests still out to the stopped core end now, on this test's clock:
      // the app's process ends after its stop, this one runs the next test.
      for (int i = 0; i < 2000 && tcpExchangesInFlight() > 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        clock.advance(50ms);
      }
      EXPECT_EQ(tcpExchangesInFlight(), 0) << "a controller request outlived the stop";
    }
    releaseApplication();
  }

  StartupParts parts() {
    StartupParts p = localParts();
    p.boot.exitProcess = [](int) {};
    p.boot.installHttpOverride = [] {};
    // The application view as the app assembles it, over the stand-in core and without a
    // privileged helper; the disclaimer counts as accepted unless a test says otherwise.
    p.assemble = [this](RootView& view, const QStringList& args) {
      const bool accepted = acceptDisclaimer;
      const int port = mixedPort;
      updateAppConfig(view.container(), [accepted, port](const Config& c) {
        Config next = c;
        next.appSetting.disclaimerAccepted = accepted;
        if (port > 0) next.patchClashConfig.mixedPort = port;
        return next;
      });
      ApplicationAssemblyParts a{
          .clock = clock,
          .view = view,
          .prefs = preferencesStore(),
          .credentials = credentials,
          .windows = windows,
          .screens = &screens,
          .appDataDir = QString::fromStdString(tempPath("appdata").string()),
          .coreExecutable = QStringLiteral(VUSK_CORE_EXE),
          .assetFolder = QString::fromStdString(tempPath("assets").string()),
          .arguments = args,
          // The exit line asks nobody outside the machine.
          .exitIpSources = std::vector<ExitIpService>{},
      };
      auto assembly = std::make_unique<ApplicationAssembly>(std::move(a));
      ApplicationAssembly* started = assembly.get();
      setApplicationAssembly(std::move(assembly));
      started->start();
    };
    return p;
  }

  // The panel reads the session end set off (the notices' and the account's refreshes, each
  // answered 401 now) end before the test's stores go: their answers are real, so the loop
  // gives them real time as well as virtual.
  void settlePanelReads() {
    for (int i = 0; i < 150; ++i) {
      settle();
      clock.advance(10ms);
      QThread::msleep(2);
    }
  }

  AppRouter* router() const {
    ApplicationAssembly* a = applicationAssembly();
    return a && a->composition().initResult() ? a->composition().initResult()->router : nullptr;
  }

  // Runs the start-up with the runner's default assembly (what it was handed: the tray, the
  // exit lookups), the disclaimer accepted.
  void startDefaultAssembly() {
    StartupParts p = parts();
    p.assemble = [this](RootView& view, const QStringList& args) {
      updateAppConfig(view.container(), [](const Config& c) {
        Config next = c;
        next.appSetting.disclaimerAccepted = true;
        return next;
      });
      assembleApplication(view, args, clock, credentials, windows);
    };
    qml = std::make_unique<QmlMessages>();
    vusk::test::awaitTask(runMain({}, std::move(p)), clock, 30s, 10ms);
  }

  // Runs the start-up to the application view, whose router opens at the platform's default
  // route.
  RootView* startToApplicationView() {
    qml = std::make_unique<QmlMessages>();
    vusk::test::awaitTask(runMain({}, parts()), clock, 30s, 10ms);
    RootView* view = rootView();
    if (!view) return nullptr;
    for (int i = 0; i < 200 && !(*view->bootDone() && router()); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      clock.advance(10ms);
    }
    settle();
    return view;
  }

  // At both window sizes the route's page fills the window and its texts lie inside it; with
  // VUSK_VIEW_SHOTS set to a folder the pictures are written there.
  void checkBothSizes(RootView& view, const QString& route) {
    const QString dir = qEnvironmentVariable("VUSK_VIEW_SHOTS");
    QQuickWindow* window = view.window();
    for (const QSize size : {QSize(900, 680), QSize(400, 820)}) {
      window->resize(size);
      settle();
      QQuickItem* page = shownPlaceholder(view.root(), route);
      ASSERT_TRUE(page) << route.toStdString();
      const QRectF whole(QPointF(0, 0), QSizeF(size));
      // The window has its own frame: the page fills what the title-bar band leaves.
      const QRectF below(QPointF(0, 40), QSizeF(size.width(), size.height() - 40));
      EXPECT_EQ(page->mapRectToScene(QRectF(0, 0, page->width(), page->height())), below);
      EXPECT_FALSE(itemsNamed(view.root(), QStringLiteral("titleBar")).isEmpty());
      QList<QQuickItem*> texts;
      collectItems(page, QString(), texts);
      for (QQuickItem* t : texts) {
        // Hidden texts (a header tile the skin leaves out) are not drawn.
        if (!t->inherits("QQuickText") || !t->isVisible()) continue;
        const QRectF box = t->mapRectToScene(QRectF(0, 0, t->width(), t->height()));
        // The sign-in form scrolls: what lies below the fold is not drawn.
        if (route == QLatin1String("login") && box.top() >= size.height()) continue;
        EXPECT_TRUE(whole.contains(box))
            << t->property("text").toString().toStdString() << " at " << box.x() << "," << box.y()
            << " " << box.width() << "x" << box.height();
        EXPECT_FALSE(t->property("truncated").toBool())
            << t->property("text").toString().toStdString();
      }
      const QImage picture = window->grabWindow();
      EXPECT_EQ(picture.size(), size);
      if (!dir.isEmpty())
        picture.save(QDir(dir).filePath(
            QStringLiteral("%1-%2x%3.png").arg(route).arg(size.width()).arg(size.height())));
    }
  }

  testbed::PanelServer panel;
  testbed::UserSeed demo;
  testbed::StorageServer storage{"vusk-testbed-shared-key"};
  testbed::ListenerInfo panelHttp, storageHttp;
  std::unique_ptr<QmlMessages> qml;
  bool acceptDisclaimer = true;
  // A test that needs its core to start gives it a port of its own: the profile's fixed one
  // may be taken by another program on the machine.
  int mixedPort = 0;
};

TEST_F(RootAppViewTest, WithoutATokenTheSignInPageShows) {
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  ASSERT_TRUE(view->state().ready());
  EXPECT_FALSE(view->root()->findChild<QObject*>("bootSplash"));
  EXPECT_TRUE(shownPlaceholder(view->root(), "login"));
  EXPECT_FALSE(shownPlaceholder(view->root(), "home"));
  // Nothing of the signed-in pages is made behind the sign-in page: no branch screen, no shell.
  EXPECT_TRUE(itemsNamed(view->root(), QStringLiteral("homePage")).isEmpty());
  EXPECT_FALSE(view->root()->findChild<QObject*>("mainShell"));
  EXPECT_TRUE(view->root()->findChild<QObject*>("overlaySlot"));
  checkBothSizes(*view, QStringLiteral("login"));
  // The page starts the panel connection after its first frame, and a failed start runs the
  // card's probe; both ask real peers and end before the services go.
  QQuickItem* page = shownPlaceholder(view->root(), "login");
  ASSERT_TRUE(page);
  QObject* model = page->property("model").value<QObject*>();
  ASSERT_TRUE(model);
  board::InitializationNotifier& init = applicationAssembly()->composition().initialization();
  auto settled = [&] {
    const board::InitializationStatus s = init.state().status;
    return (s == board::InitializationStatus::ready || s == board::InitializationStatus::failed) &&
           !model->property("probing").toBool();
  };
  for (int i = 0; i < 2000 && !settled(); ++i) {
    settle();
    clock.advance(10ms);
    QThread::msleep(2);
  }
  EXPECT_TRUE(settled());
  settlePanelReads();
}

// The sign-in page's registration and password-reset links open their pages on the root
// navigator; closing a page leaves the sign-in page where it was.
TEST_F(RootAppViewTest, TheSignInLinksOpenTheRegistrationAndResetPages) {
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  QQuickItem* page = shownPlaceholder(view->root(), "login");
  ASSERT_TRUE(page);
  QObject* model = page->property("model").value<QObject*>();
  ASSERT_TRUE(model);
  ui::RootNavigatorState& navigator = applicationAssembly()->wiring().overlays().navigator();
  const std::pair<const char*, QString> links[] = {
      {"openRegister", screens::account::kRegisterPageKind},
      {"openForgotPassword", screens::account::kResetPasswordPageKind},
  };
  for (const auto& [method, kind] : links) {
    SCOPED_TRACE(method);
    ASSERT_TRUE(QMetaObject::invokeMethod(model, method));
    for (int i = 0; i < 200 && navigator.dialogKind() != kind; ++i) {
      settle();
      clock.advance(10ms);
    }
    ASSERT_EQ(navigator.dialogKind(), kind);
    EXPECT_TRUE(navigator.open());
    navigator.finish(QVariant());
    for (int i = 0; i < 200 && navigator.open(); ++i) settle();
    EXPECT_FALSE(navigator.open());
    EXPECT_EQ(router()->location(), QStringLiteral("/login"));
  }
  settlePanelReads();
}

TEST_F(RootAppViewTest, WithTheDemoAccountsStoredTokenTheHomeBranchShows) {
  credentials.write("xboard_token", panel.issueAuth(demo.email));
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  ASSERT_TRUE(shownPlaceholder(view->root(), "home"));
  EXPECT_EQ(shownPlaceholder(view->root(), "home")->objectName(), QStringLiteral("homePage"))
      << "the home route shows the home page, not its placeholder";
  EXPECT_FALSE(shownPlaceholder(view->root(), "login"));
  EXPECT_EQ(router()->location(), QStringLiteral("/"));
  // The main shell frames the branches with its floating glass bar (the shipped glass mode).
  const QList<QQuickItem*> bars = itemsNamed(view->root(), QStringLiteral("glassTabBar"));
  ASSERT_EQ(bars.size(), 1);
  EXPECT_TRUE(bars.front()->isVisible());
  EXPECT_DOUBLE_EQ(bars.front()->height(), 91);
  // The home shell's backdrop reaches the window's bottom edge, under the floating control, and
  // its layout ends above the control: nothing of it lies under the bar.
  const QList<QQuickItem*> bodies = itemsNamed(view->root(), QStringLiteral("homeBody"));
  const QList<QQuickItem*> layouts = itemsNamed(view->root(), QStringLiteral("homeShellLayout"));
  const QList<QQuickItem*> controls = itemsNamed(view->root(), QStringLiteral("glassTabControl"));
  ASSERT_EQ(bodies.size(), 1);
  ASSERT_EQ(layouts.size(), 1);
  ASSERT_EQ(controls.size(), 1);
  const QPointF bodyBottom = bodies.front()->mapToScene(QPointF(0, bodies.front()->height()));
  const QPointF layoutBottom = layouts.front()->mapToScene(QPointF(0, layouts.front()->height()));
  const QPointF controlTop = controls.front()->mapToScene(QPointF(0, 0));
  EXPECT_DOUBLE_EQ(bodyBottom.y(), bodies.front()->window()->height());
  EXPECT_LE(layoutBottom.y(), controlTop.y() + 0.5);
  // A new brand colour rebuilds the whole application view.
  const QList<QQuickItem*> before = itemsNamed(view->root(), QStringLiteral("appView"));
  ASSERT_EQ(before.size(), 1);
  view->container().holder(holders::brandColorHolder).set(std::int64_t{0xFF7C5CFF});
  settle();
  const QList<QQuickItem*> after = itemsNamed(view->root(), QStringLiteral("appView"));
  ASSERT_EQ(after.size(), 1);
  EXPECT_NE(after.front(), before.front());
  EXPECT_TRUE(shownPlaceholder(view->root(), "home"));
  checkBothSizes(*view, QStringLiteral("home"));
}

// The runner's assembly leaves no seam of the hook bags it fills unwired, once its post-frame
// start has run: each field of each bag is named with what it expects, and one left empty is
// named with the reason it stays so.
TEST_F(RootAppViewTest, EveryHookBagTheAssemblyFillsHasEverySeamBound) {
  using vusk::test::bound;
  using vusk::test::data;
  using vusk::test::emptyOnPurpose;
  using vusk::test::HookField;
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  for (int i = 0; i < 3000 && !view->container().read(holders::appStateHolder).isInit; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    clock.advance(10ms);
  }
  ASSERT_TRUE(view->container().read(holders::appStateHolder).isInit);
  AppComposition& c = applicationAssembly()->composition();
  // The helper's seams are bound where the assembly was given the helper's places.
  const auto helperSeam = [&c](const char* name) {
    return c.helperClient() != nullptr
               ? bound(name)
               : emptyOnPurpose(name, "no privileged helper here: every core runs as the user");
  };

  const HookField core[] = {
      helperSeam("probeHelper"),
      bound("machineHasIpv6"),
      bound("applyProfileSilently"),
      bound("sessionConnected"),
      bound("disconnectQuietly"),
      bound("mixedPortHook"),
      bound("tunFallbackHook"),
      bound("killStrayCores"),
      helperSeam("helperVersionMismatch"),
      helperSeam("stopHelperCore"),
      bound("appLogLevelIsDebug"),
      bound("postControllerEvent"),
  };
  vusk::test::expectHookFields("ExternalCoreHandler::Hooks", c.graph().handler().hooks(), core);
  // The instance factory: left to the graph, which makes each start's instance over its own
  // parts (the helper's launcher for the starts that want it, else the user's).
  vusk::test::expectHookField(
      "ControllerGraphParts", c.graph().parts().coreInstances,
      emptyOnPurpose("coreInstances", "the graph's coreInstanceFactory over its own parts"));

  const HookField lifecycle[] = {
      bound("askQuitChoice"),
      bound("savePreferences"),
      emptyOnPurpose("applyAutoSystemDns",
                     "replaces the lifecycle's own serialised switch, which is the one in force"),
      emptyOnPurpose("systemDnsStep",
                     "the automatic system-DNS switch changes nothing on this platform"),
      bound("destroyWindow"),
      bound("disposeApplicationRoot"),
      bound("clearLookupCaches"),
      emptyOnPurpose("interfaces",
                     "the machine's own interfaces unless the runner states its adapters"),
      // Issue tags go to the crash reports the boot started; this process started none.
      crashReportClient() != nullptr
          ? bound("setIssueTag")
          : emptyOnPurpose("setIssueTag", "no crash reporting runs to take the tags"),
      bound("toast"),
      emptyOnPurpose("runningInServiceMode", "the app-wide holder's flag tells it"),
      emptyOnPurpose("setCoreIpv6", "the native method channel \"vpn\" answers it"),
  };
  vusk::test::expectHookFields("ControllerLifecycle::Hooks", c.graph().lifecycle().hooks(),
                               lifecycle);

  const GeneratorEnv& generator = c.generatorEnv();
  const HookField builder[] = {
      bound("getProfileConfig"),
      bound("detectIpv6Route"),
      data("ipv6"),
      bound("quicMode"),
      bound("fakeIpExclusions"),
      bound("useLocalDns"),
      bound("dnsUpstream"),
      bound("readStoredNodeLine"),
      bound("remote"),
      bound("ensureUniqueApiInboundPort"),
      bound("apiInboundCredentials"),
      bound("loadProxyChainForBuild"),
      data("profilesDirectory"),
      data("coreHome"),
      bound("publishRulesSummary"),
      data("ownExecutableName"),
      bound("log"),
  };
  vusk::test::expectHookFields("GeneratorEnv", generator, builder);
  const HookField ipv6[] = {
      bound("prefs"),
      emptyOnPurpose("switchOn", "registered by the app controller when it is built"),
      bound("isSessionConnected"),
      bound("lookupHasFamily"),
      bound("setUserChoiceState"),
      bound("log"),
  };
  vusk::test::expectHookFields("GeneratorEnv::ipv6", generator.ipv6, ipv6);

  const HookField import[] = {
      bound("container"),
      bound("files"),
      bound("core"),
      bound("favorites"),
      bound("downloadSubscription"),
      bound("customOrigins"),
      bound("prefs"),
      bound("fetchSubscribeUrl"),
      bound("guardBlocks"),
      bound("reportIssue"),
  };
  vusk::test::expectHookFields("ImportEnvironment", c.importService().environment(), import);

  const HookField guard[] = {
      bound("isConnected"),
      bound("disconnect"),
      bound("showBlockedDialog"),
      emptyOnPurpose("showErrorToast", "the app's toast host shows the guard's errors"),
      bound("refreshViaPool"),
      bound("panelClockOffset"),
      bound("repullOnNodeFailure"),
  };
  vusk::test::expectHookFields("GuardHooks", c.guard().hooks(), guard);

  const HookField bootstrap[] = {
      bound("hasCurrentProfile"),   bound("isConnected"),         bound("lastStartHadUserNodes"),
      bound("remoteConfigReady"),   bound("haveLoggedOutConfig"), bound("setupCore"),
      bound("requestApplyProfile"), bound("disconnect"),          bound("deleteRunningConfig"),
  };
  vusk::test::expectHookFields("BootstrapHooks", c.loggedOutBootstrap().hooks(), bootstrap);

  const HookField appLifecycle[] = {
      bound("savePreferences"),
      bound("resumeRendering"),
      bound("reprobeProvidersAfterWake"),
      bound("autoRefreshRemoteConfig"),
      bound("log"),
  };
  vusk::test::expectHookFields("AppLifecycleObserver::Hooks", c.appLifecycle().hooks(),
                               appLifecycle);

  const HookField links[] = {
      bound("isOwnPanelHost"),  bound("confirm"),   bound("hasScreenContext"),
      bound("downloadProfile"), bound("showError"),
  };
  vusk::test::expectHookFields("AppLinkHooks", c.appLinkProfiles().hooks(), links);
}

// In the running app the home header's TUN panel shows the DNS-tools view, over a model made
// for each opening that goes when the panel closes.
TEST_F(RootAppViewTest, TheHeadersTunPanelShowsTheDnsToolsViewAnewOnEachOpening) {
  credentials.write("xboard_token", panel.issueAuth(demo.email));
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  QQuickItem* home = shownPlaceholder(view->root(), "home");
  ASSERT_TRUE(home);
  QObject* panelObject = home->findChild<QObject*>(QStringLiteral("headerMenuPanel"));
  ASSERT_TRUE(panelObject);
  auto toolsShown = [&]() -> QQuickItem* {
    for (QQuickItem* item : itemsNamed(view->root(), QStringLiteral("dnsToolsView")))
      if (item->isVisible() && item->window()) return item;
    return nullptr;
  };
  EXPECT_FALSE(toolsShown()) << "made only when the panel opens";

  QPointer<QObject> models[2];
  for (QPointer<QObject>& model : models) {
    ASSERT_TRUE(QMetaObject::invokeMethod(home, "openTunQuickPanel"));
    for (int i = 0; i < 100 && !(panelObject->property("opened").toBool() && toolsShown()); ++i)
      settle();
    QQuickItem* tools = toolsShown();
    ASSERT_TRUE(tools);
    model = tools->property("model").value<QObject*>();
    ASSERT_TRUE(qobject_cast<screens::tools::DnsQueryPage*>(model.data()));
    EXPECT_TRUE(vusk::test::visualChild(tools, QStringLiteral("dnsQueryField")));
    // The panel's content is the view as a whole, inside the window.
    const QRectF box = tools->mapRectToScene(QRectF(0, 0, tools->width(), tools->height()));
    EXPECT_DOUBLE_EQ(box.width(), 260);
    EXPECT_DOUBLE_EQ(box.left(), 900 - 260 - 8);
    ASSERT_TRUE(QMetaObject::invokeMethod(panelObject, "close"));
    for (int i = 0; i < 100 && panelObject->property("visible").toBool(); ++i) settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_TRUE(model.isNull()) << "the model went with the closed panel's view";
  }
}

// In the running app the user centre's entry pushes the settings page above the branches; a
// switch on it reaches the settings document, its network tile pushes that page, and the back
// key closes both.
TEST_F(RootAppViewTest, TheSettingsPageOpensAboveTheBranchesAndItsSwitchesReachTheSettings) {
  credentials.write("xboard_token", panel.issueAuth(demo.email));
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  ASSERT_TRUE(shownPlaceholder(view->root(), "home"));
  auto visibleNamed = [&](const char* name) -> QQuickItem* {
    for (QQuickItem* item : itemsNamed(view->root(), QString::fromLatin1(name))) {
      bool visible = true;
      for (QQuickItem* p = item; p; p = p->parentItem()) visible = visible && p->isVisible();
      if (visible) return item;
    }
    return nullptr;
  };
  const bool autoLaunchBefore = view->container().read(holders::appSettingProvider).autoLaunch;
  applicationAssembly()->settingsPage().openSettingsPage();
  settle();
  ASSERT_TRUE(visibleNamed("settingsSections"));
  EXPECT_FALSE(visibleNamed("homePage")) << "covered by the pushed page";
  QQuickItem* row = visibleNamed("networkRow_autoLaunch");
  ASSERT_TRUE(row);
  QMetaObject::invokeMethod(row, "activate");
  settle();
  EXPECT_NE(view->container().read(holders::appSettingProvider).autoLaunch, autoLaunchBefore);

  EXPECT_TRUE(applicationAssembly()->settingsPage().openToolPage(
      QStringLiteral("basicConfig"), QStringLiteral("Network settings")));
  settle();
  EXPECT_TRUE(visibleNamed("networkSections"));
  ShellPageStack& stack = applicationAssembly()->accountPages().pages();
  EXPECT_EQ(stack.depth(), 2);
  stack.pop();
  stack.pop();
  settle();
  EXPECT_TRUE(shownPlaceholder(view->root(), "home"));
}

// In the running app the user centre, covered by a pushed page for 25 s and shown again, reads
// its panel data again (its notices, asked for anew on every refresh of the page).
TEST_F(RootAppViewTest, TheUserCentreShownAgainAfterAWhileReadsThePanelAgain) {
  credentials.write("xboard_token", panel.issueAuth(demo.email));
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  ASSERT_TRUE(router()->go(QStringLiteral("/mine")));
  settle();
  ASSERT_FALSE(itemsNamed(view->root(), QStringLiteral("minePage")).isEmpty());
  applicationAssembly()->minePage().openOrderHistory();
  settle();
  ASSERT_EQ(applicationAssembly()->accountPages().pages().depth(), 1);
  for (int i = 0; i < 250; ++i) {
    settle();
    clock.advance(100ms);
  }
  settlePanelReads();
  const std::size_t covered = panel.log().count("/user/notice/fetch");
  applicationAssembly()->accountPages().pages().pop();
  settle();
  clock.runDue();
  for (int i = 0; i < 200 && panel.log().count("/user/notice/fetch") == covered; ++i) {
    settle();
    clock.advance(10ms);
    QThread::msleep(2);
  }
  EXPECT_GT(panel.log().count("/user/notice/fetch"), covered);
  settlePanelReads();
}

// The home screen's node roads in the running app: the node list's tiles get the app's node
// card services, the node card's page is pushed above the branches (and closes once after a
// pick), the proxy-chain action opens the chain page, and Update Nodes and the load retry
// download the subscription from the panel again.
TEST_F(RootAppViewTest, TheHomeNodeRoadsReachTheAppsServicesPagesAndTheImport) {
  credentials.write("xboard_token", panel.issueAuth(demo.email));
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  ApplicationAssembly& app = *applicationAssembly();
  screens::home::HomePageModel& home = app.homePage().model();
  EXPECT_EQ(home.nodeServices(), static_cast<QObject*>(&app.nodeCards().services()));
  ShellPageStack& stack = app.accountPages().pages();
  // The sign-in's import has made the profile.
  const auto imported = [&] {
    return !view->container().read(holders::profilesProvider).empty() &&
           !app.composition().importNotifier().state().isImporting;
  };
  for (int i = 0; i < 100 && !imported(); ++i) settlePanelReads();
  ASSERT_TRUE(imported());

  screens::home::NodeSelectionPageModel* page = app.homePage().openNodeSelectionPage();
  ASSERT_TRUE(page);
  settle();
  ASSERT_EQ(stack.depth(), 1);
  EXPECT_TRUE(vusk::test::shown(view->root(), QStringLiteral("nodeSelectionPage")));
  EXPECT_EQ(page->services(), static_cast<QObject*>(&app.nodeCards().services()));
  EXPECT_TRUE(page->currentRoute());
  QSignalSpy closes(page, &screens::home::NodeSelectionPageModel::closeRequested);
  // A pick: the profile's selection changes, the page asks once to close and goes.
  auto pick = [&](const char* node) {
    updateAppConfig(view->container(), [node](const Config& c) {
      Config next = c;
      for (Profile& p : next.profiles)
        if (p.id == next.currentProfileId) p.selectedMap["Proxy"] = node;
      return next;
    });
  };
  pick("Demo JP 01");
  settle();
  EXPECT_EQ(closes.count(), 1);
  EXPECT_EQ(stack.depth(), 0);

  // The quick actions' proxy-chain button pushes the chain page.
  QObject* quick = home.quickActions();
  ASSERT_TRUE(quick);
  QMetaObject::invokeMethod(quick, "openProxyChain");
  settle();
  EXPECT_EQ(stack.depth(), 1);
  EXPECT_TRUE(vusk::test::shown(view->root(), QStringLiteral("proxyChainPage")));
  stack.pop();
  settle();

  // Update Nodes and the retry download the subscription again.
  const auto downloads = [&] {
    size_t n = 0;
    for (const auto& r : panel.log().all())
      if (r.path.find("/client/subscribe") != std::string::npos ||
          r.path.find("/vusk/subscribe") != std::string::npos)
        ++n;
    return n;
  };
  for (int i = 0; i < 300 && !view->container().read(board::domainSubscriptionProvider); ++i)
    settlePanelReads();
  ASSERT_TRUE(view->container().read(board::domainSubscriptionProvider));
  const size_t before = downloads();
  QMetaObject::invokeMethod(quick, "updateNodes");
  for (int i = 0; i < 20 && downloads() == before; ++i) settlePanelReads();
  EXPECT_GT(downloads(), before) << "Update Nodes";
  for (int i = 0; i < 20 && app.composition().importNotifier().state().isImporting; ++i)
    settlePanelReads();
  const size_t afterUpdate = downloads();
  startDetached(retryImportOrRefresh(view->container(), &app.composition().importNotifier(),
                                     &app.composition().accountRefresh()));
  for (int i = 0; i < 20 && downloads() == afterUpdate; ++i) settlePanelReads();
  EXPECT_GT(downloads(), afterUpdate) << "the retry";
  for (int i = 0; i < 20 && app.composition().importNotifier().state().isImporting; ++i)
    settlePanelReads();
}

// Leaving the client with a page pushed (the order history): the page leaves while its view
// still exists, so telling its model it left reaches nothing that went with the window.
TEST_F(RootAppViewTest, LeavingWithAPushedPageClosesItBeforeTheWindowGoes) {
  credentials.write("xboard_token", panel.issueAuth(demo.email));
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  applicationAssembly()->minePage().openOrderHistory();
  settlePanelReads();
  ASSERT_EQ(applicationAssembly()->accountPages().pages().depth(), 1);
  ASSERT_TRUE(vusk::test::shown(view->root(), QStringLiteral("orderHistoryPage")));
  stopAndRelease();
  EXPECT_FALSE(rootView());
  EXPECT_FALSE(applicationAssembly());
}

// The compact tab sits on the frame's right edge of the running app; a click shrinks the window
// to the compact width fitted to the display, centres, shows and focuses it, and a second click
// gives it back the size it had. Escape on a pushed page is the account pages' nested back.
TEST_F(RootAppViewTest, TheCompactTabTogglesTheWindowAndEscapeClosesThePushedPage) {
  credentials.write("xboard_token", panel.issueAuth(demo.email));
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  ASSERT_TRUE(shownPlaceholder(view->root(), "home"));
  QQuickItem* tab = vusk::test::shown(view->root(), QStringLiteral("compactToggleTab"));
  ASSERT_TRUE(tab) << "the tab is on the home screen's frame";
  QQuickWindow* window = view->window();
  const QRectF box = tab->mapRectToScene(QRectF(0, 0, tab->width(), tab->height()));
  EXPECT_DOUBLE_EQ(box.right(), window->width()) << "flush with the window's right edge";
  const WindowBounds wide = windows.bounds;
  ASSERT_GT(wide.width, 600);

  const auto clickTab = [&] {
    QQuickItem* shown = vusk::test::shown(view->root(), QStringLiteral("compactToggleTab"));
    ASSERT_TRUE(shown);
    const QPointF centre = shown->mapToScene(QPointF(shown->width() / 2, shown->height() / 2));
    windows.calls.clear();
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    for (int i = 0; i < 100 && !windows.calls.contains(QStringLiteral("focus")); ++i) settle();
  };
  clickTab();
  // 400 by 820 fitted into the 1366 by 728 work area, centred on it.
  EXPECT_EQ(windows.calls, QStringList({"isMaximized", "setBounds:size=400x648",
                                        "setBounds:pos=483,40", "show", "focus"}))
      << windows.calls.join(" | ").toStdString();
  clickTab();
  EXPECT_EQ(windows.bounds.width, wide.width);
  EXPECT_EQ(windows.bounds.height, wide.height);
  EXPECT_TRUE(windows.calls.contains(
      QStringLiteral("setBounds:size=%1x%2").arg(wide.width).arg(wide.height)));

  applicationAssembly()->minePage().openOrderHistory();
  settlePanelReads();
  ShellPageStack& stack = applicationAssembly()->accountPages().pages();
  ASSERT_EQ(stack.depth(), 1);
  QTest::keyClick(window, Qt::Key_Escape);
  settle();
  EXPECT_EQ(stack.depth(), 0);
  EXPECT_FALSE(stack.handleBack()) << "no page left: the press is the outer navigator's";
  EXPECT_TRUE(shownPlaceholder(view->root(), "home"));
}

// A stored token the panel no longer accepts ends the session (the panel's refusal reaches the
// token expiry, which is wired now) and the user lands on the sign-in page.
TEST_F(RootAppViewTest, ARefusedStoredTokenEndsTheSessionOnTheSignInPage) {
  credentials.write("xboard_token", "Bearer no-longer-valid");
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  // Small steps: the panel's answers are real, and its reads must not time out first.
  const auto signedIn = [view] {
    return view->container().read(panel_api::accountProvider).state.isAuthenticated;
  };
  for (int i = 0; i < 2000 && (signedIn() || router()->location() != QStringLiteral("/login"));
       ++i) {
    settle();
    clock.advance(5ms);
  }
  EXPECT_FALSE(signedIn());
  EXPECT_EQ(router()->location(), QStringLiteral("/login"));
  settlePanelReads();
}

// The expired-token marker puts up the one "Login Expired" dialog over the home branch; its
// button ends the session and takes the user to the sign-in page.
TEST_F(RootAppViewTest, TheExpiredMarkerBringsUpTheLoginExpiredDialogWhoseButtonSignsIn) {
  credentials.write("xboard_token", panel.issueAuth(demo.email));
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  ASSERT_EQ(router()->location(), QStringLiteral("/"));
  RootListenersState& listeners = applicationAssembly()->rootListeners().listeners();
  auto notifier = view->container().read(panel_api::accountProvider).notifier;
  ASSERT_TRUE(notifier);
  notifier->markTokenExpired();
  QObject* navigator = nullptr;
  // The dialog opens after the window's next frame, which the window draws on a real-time
  // timer: each turn gives it real time too.
  for (int i = 0; i < 400 && !navigator; ++i) {
    settle();
    clock.advance(10ms);
    QThread::msleep(1);
    auto* current = dynamic_cast<QObject*>(GlobalNavigator::instance().current());
    if (current && current->property("open").toBool() &&
        current->property("dialogKind").toString() == kTokenExpiredDialogKind)
      navigator = current;
  }
  ASSERT_TRUE(navigator) << "no Login Expired dialog";
  ASSERT_TRUE(listeners.tokenDialog());
  // A second marker puts up no second dialog.
  notifier->markTokenExpired();
  settle();
  listeners.tokenDialog()->relogin();
  for (int i = 0; i < 1000 && router()->location() != QStringLiteral("/login"); ++i) {
    settle();
    clock.advance(10ms);
  }
  EXPECT_EQ(router()->location(), QStringLiteral("/login"));
  EXPECT_FALSE(listeners.tokenDialogShown());
  EXPECT_FALSE(view->container().read(panel_api::accountProvider).state.isAuthenticated);
  settlePanelReads();
}

// The runner's side reaches the running client: its window events move the stored window
// props, its power channel is answered, and its termination request takes the quit road (the
// window is destroyed through the window manager). Released, nothing of it stays bound.
TEST_F(RootAppViewTest, TheRunnersWindowEventsAndTerminateRequestReachTheClient) {
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  platform::MethodChannelHub& hub = platform::methodChannels();
  for (int i = 0; i < 200 && !hub.hasHandler(platform::channels::kPower); ++i) {
    settle();
    clock.advance(10ms);
  }
  EXPECT_TRUE(hub.hasHandler(platform::channels::kPower));
  EXPECT_TRUE(hub.hasHandler(platform::channels::kWindowManagerEvents));
  EXPECT_TRUE(hub.hasHandler(kWindowExtChannel));

  const auto send = [&hub](const nlohmann::json& args) {
    std::optional<platform::MethodResult> answer;
    hub.invoke(platform::channels::kWindowManagerEvents, "onEvent", args,
               [&answer](platform::MethodResult r) { answer = std::move(r); });
    EXPECT_TRUE(answer && answer->ok());
  };
  windows.bounds = WindowBounds{30, 40, 1000, 700};
  send({{"eventName", "resized"}});
  send({{"eventName", "moved"}});
  // What is no event is answered and ignored.
  send({{"eventName", 5}});
  send(nullptr);
  settle();
  const WindowProps props = view->container().read(holders::configHolder).windowProps;
  EXPECT_EQ(props.width, 1000);
  EXPECT_EQ(props.height, 700);
  EXPECT_EQ(props.left, 30);
  EXPECT_EQ(props.top, 40);

  std::optional<platform::MethodResult> answer;
  hub.invoke(kWindowExtChannel, "shouldTerminate", nullptr,
             [&answer](platform::MethodResult r) { answer = std::move(r); });
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok());  // answered: the runner's own fallback stays out of it
  for (int i = 0; i < 600 && !windows.calls.contains(QStringLiteral("destroy")); ++i) {
    settle();
    clock.advance(50ms);
  }
  EXPECT_TRUE(windows.calls.contains(QStringLiteral("destroy")));

  // The user centre's first refresh went out with the start: its answer comes before the view
  // goes.
  settlePanelReads();
  stopAndRelease();
  EXPECT_FALSE(hub.hasHandler(platform::channels::kWindowManagerEvents));
  EXPECT_FALSE(hub.hasHandler(kWindowExtChannel));
}

// Ctrl+W over the running app takes the title bar's close rule: with no notification area (this
// assembly has none) it quits the client, the window destroyed and never hidden.
TEST_F(RootAppViewTest, CtrlWWithoutATrayQuitsTheClient) {
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  QQuickWindow* window = view->window();
  ASSERT_TRUE(window);
  window->show();
  window->requestActivate();
  settle();
  windows.calls.clear();
  QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
  for (int i = 0; i < 600 && !windows.calls.contains(QStringLiteral("destroy")); ++i) {
    settle();
    clock.advance(50ms);
  }
  EXPECT_TRUE(windows.calls.contains(QStringLiteral("destroy")))
      << windows.calls.join(' ').toStdString();
  EXPECT_FALSE(windows.calls.contains(QStringLiteral("hide")));
  settlePanelReads();
  stopAndRelease();
}

// The default assembly takes the notification area the runner handed over: the shell's tray
// makes its icon there.
TEST_F(RootAppViewTest, TheDefaultAssemblyTakesTheHandedOverTray) {
  vusk::test::RecordingTrayPlatform tray;
  setDesktopTrayPlatform(&tray);
  startDefaultAssembly();
  ASSERT_TRUE(rootView());
  for (int i = 0; i < 300 && tray.creates == 0; ++i) {
    settle();
    clock.advance(10ms);
  }
  ASSERT_TRUE(applicationAssembly());
  EXPECT_GT(tray.creates, 0);
  EXPECT_TRUE(tray.last);
  // The start's panel reads answer before the view goes (a later case in this process would
  // otherwise get their answers on this case's clock).
  settlePanelReads();
  stopAndRelease();
  setDesktopTrayPlatform(nullptr);
}

// The default assembly's egress lookups (the exit line's and the egress probe's) ask the sources
// the runner handed over: here the one stand-in geo-IP service on loopback.
TEST_F(RootAppViewTest, TheDefaultAssemblyLooksTheExitUpAtTheHandedOverSources) {
  testbed::GeoIpServer geo;
  geo.setAnswer("203.0.113.7", "DE");
  geo.addHttp("geo", "127.0.0.1");
  setDesktopExitIpSources(std::vector<ExitIpService>{
      {QString::fromStdString(geo.routeUrl("geo")), parseGeoIpCountryCode}});
  startDefaultAssembly();
  for (int i = 0; i < 300 && !applicationAssembly(); ++i) {
    settle();
    clock.advance(10ms);
  }
  setDesktopExitIpSources(std::nullopt);
  ApplicationAssembly* a = applicationAssembly();
  ASSERT_TRUE(a);
  CheckIpService& checkIp = a->rootListeners().checkIp();
  for (int i = 0; i < 1500 && !checkIp.state().ipInfo; ++i) {
    settle();
    clock.advance(10ms);
    QThread::msleep(2);
  }
  EXPECT_EQ(checkIp.state().ipInfo, (IpInfo{"203.0.113.7", "DE"}));
  EXPECT_GE(geo.log().count(testbed::GeoIpServer::kRoute), 1u);
  settlePanelReads();
  stopAndRelease();
  geo.stop();
}

// The client released (its quit) while work is still out at its peers: a connectivity probe
// whose panel check the panel holds, an account refresh whose read the panel holds, and a delay
// test the core never answers. The work ends by itself afterwards (the held answers come, the
// core's connection breaks) and touches nothing of what went: the address checks watch it.
TEST_F(RootAppViewTest, ReleasingTheClientWithWorkStillOutLeavesThatWorkTouchingNothingOfIt) {
  credentials.write("xboard_token", panel.issueAuth(demo.email));
  mixedPort = vusk::test::freePort();
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  ApplicationAssembly& app = *applicationAssembly();
  AppComposition& composition = app.composition();
  const auto coreUp = [&] {
    return composition.graph().handler().runState().coreRunning &&
           composition.graph().handler().runningClient() != nullptr &&
           !view->container().read(holders::groupsProvider).empty();
  };
  for (int i = 0; i < 300 && !coreUp(); ++i) settlePanelReads();
  ASSERT_TRUE(coreUp());

  // The core never answers the node's delay test; the panel holds its answers for a while.
  vusk::shell::test::writeText(tempPath("appdata") / "testbed-core-faults.json",
                               R"({"delays": {"Demo HK 01": "hang"}})");
  QThread::msleep(300);  // the core reads its fault file again every 100 ms
  testbed::Fault held;
  held.delay = 2s;
  panel.setFault("/guest/comm/config", held);
  panel.setFault("/user/info", held);

  auto probe = startTask<panel_api::ConnectivityReport>(
      composition.connectivityProbe().connectivityReport());
  auto refresh = startTask(composition.accountRefresh().refreshAccountData(
      panel_api::RefreshFlags{.silent = false, .reimportProfile = false}));
  auto delay = startTask(composition.controller().latency().traceDelayTap(
      Proxy{.name = "Demo HK 01", .type = "Shadowsocks"}, std::nullopt));
  const auto asked = [&](const char* path) { return !panel.log().forPath(path).empty(); };
  for (int i = 0; i < 200 && !(asked("/guest/comm/config") && asked("/user/info") &&
                               tcpExchangesInFlight() > 0);
       ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
  }
  ASSERT_TRUE(asked("/guest/comm/config")) << "the probe's panel check";
  ASSERT_TRUE(asked("/user/info")) << "the refresh's read";
  ASSERT_GT(tcpExchangesInFlight(), 0) << "the delay test";
  EXPECT_FALSE(probe->done);
  EXPECT_FALSE(refresh->done);
  EXPECT_FALSE(delay->done);

  releaseApplication();
  EXPECT_FALSE(rootView());
  // The held answers come after the client went; the delay test's connection broke with its
  // core. Each piece of work resumes on a later turn and ends there.
  QElapsedTimer sinceRelease;
  sinceRelease.start();
  while (sinceRelease.elapsed() < 3000 ||
         (!(probe->done && refresh->done && delay->done && tcpExchangesInFlight() == 0) &&
          sinceRelease.elapsed() < 20000)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    clock.advance(10ms);
    QThread::msleep(5);
  }
  EXPECT_TRUE(probe->done);
  EXPECT_TRUE(refresh->done);
  EXPECT_TRUE(delay->done);
  EXPECT_EQ(tcpExchangesInFlight(), 0);
  panel.clearFaults();
}

// On a first run the disclaimer waits for the user over the sign-in page; a window closed
// while it waits ends the start where it is (it used to run on into the taken-down view).
TEST_F(RootAppViewTest, TheDisclaimerWaitsOverTheFirstRunAndLeavingEndsTheStart) {
  acceptDisclaimer = false;
  RootView* view = startToApplicationView();
  ASSERT_TRUE(view);
  QObject* navigator = nullptr;
  for (int i = 0; i < 200 && !navigator; ++i) {
    settle();
    clock.advance(50ms);
    auto* current = dynamic_cast<QObject*>(GlobalNavigator::instance().current());
    if (current && current->property("open").toBool()) navigator = current;
  }
  ASSERT_TRUE(navigator);
  EXPECT_EQ(navigator->property("dialogKind").toString(), QStringLiteral("confirm"));
  EXPECT_FALSE(view->container().read(holders::initProvider));
  EXPECT_TRUE(shownPlaceholder(view->root(), "login"));
  settlePanelReads();
  releaseApplication();
  settle();
  EXPECT_FALSE(rootView());
}

}  // namespace
}  // namespace vusk::shell
