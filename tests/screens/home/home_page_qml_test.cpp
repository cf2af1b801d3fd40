// The home page loads offscreen without a warning, draws at both window sizes in both
// brightnesses with nothing outside the window, shows its slots' pieces, opens its TUN panel
// from the header and wakes the renderer on a press; the grouped lists' mode tile opens the
// mode sheet that changes the mode.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "connect_rig.h"
#include "core/controller_seams.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/state/state_container.h"
#include "foundation/task_registry.h"
#include "foundation/toasts.h"
#include "panel_api/screen_actions/home_connect.h"
#include "screens/home/connect/connect_control.h"
#include "screens/home/connect/first_connect_hint.h"
#include "screens/home/mode/outbound_mode.h"
#include "screens/home/page/home_page_model.h"
#include "screens/home/page/home_qml_types.h"
#include "panel_api/account/account_notifier.h"
#include "screens/home/page/home_screen.h"
#include "screens/home/shells/skin_home_shells.h"
#include "ui_kit/skins/skin_components.h"
#include "state/app_holders.h"
#include "subscription/subscription_guard_service.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/screen_teardown.h"
#include "support/settings_control.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

using test::visualChild;

// Drives the home page offscreen through two fixtures. The first gives the page a bare model and
// writes the app state straight into the container, to check layout, skins and the header. The
// second builds the whole home screen with recording controls, so that clicks and presses can be
// followed to the control they end in. Time comes from a virtual clock that moves when a test
// advances it. The skin, the brightness and the registered skin shells are shared by the whole
// process, so whatever changes them has to put them back.
struct PageQuietNotices final : panel_api::NoticesSource {
  panel_api::NoticesSnapshot noticesState() override { return {}; }
  QCoro::Task<void> refreshNotices(bool) override { co_return; }
};

// Constant answers for the page: no node lines are offered, notices are visible so the bell has a
// place, and the empty subscription means no change is ever announced.
struct FixedSources final : HomePageSources {
  QString displayedNodeName() override { return QStringLiteral("Tokyo 01"); }
  std::optional<QString> chosenNodeLine() override { return std::nullopt; }
  bool nodeLinesOffered() override { return false; }
  bool noticesVisible() override { return true; }
  state::Subscription watch(std::function<void()>) override { return {}; }
};

// The page in a window the way the shell shows it, with a banner in the notice slot.
const QByteArray kHomePageScene = R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
import Vusk.Screens.Home
Window {
  id: win
  required property QtObject model
  visible: true
  width: 900
  height: 680
  HomePage {
    objectName: "page"
    anchors.fill: parent
    model: win.model
    noticeBanner: Rectangle { objectName: "bannerInSlot"; height: 40; color: "#3366CC" }
  }
})";

// Holds a page model without the connect, hint or mode pieces. Skin and brightness are
// process-wide, so their values are kept on the way in and restored on the way out; a test may
// then set them freely, even if it stops early at a failed assertion.
class HomePageQmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useHomeQmlTypes();
    // Read before the test body can change them, as TearDown writes these two values back and then
    // refreshes the theme.
    skinBefore_ = std::string(ui::buildTimeSkinId());
    darkBefore_ = ui::isDarkActive();
    model = std::make_unique<HomePageModel>(
        HomePageModel::Parts{.notices = notices, .navigator = navigator, .sources = sources});
    model->setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
  }
  void TearDown() override {
    model->tearDown();
    // The app state's process-wide copy goes back to not connected for the tests after this.
    setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>());
    ui::setBuildTimeSkinId(skinBefore_);
    ui::setDarkActive(darkBefore_);
    ui::ThemeSingleton::refreshAll();
  }
  // Fills the caller's result, which owns the window; the returned pointer is borrowed and ends
  // with r.object. The expectations here do not stop the test, and the cast gives null when the
  // root is not a window, so each caller asserts on the pointer. Callers declare the engine before
  // the result, which makes the window go first when both leave scope.
  QQuickWindow* load(QQmlEngine& engine, test::QmlLoadResult& r) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    r = test::loadQmlText(engine, kHomePageScene,
                          {{"model", QVariant::fromValue<QObject*>(model.get())}});
    EXPECT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    return qobject_cast<QQuickWindow*>(r.object.get());
  }
  // Puts the app state into the connected form without a real connection: a run time with a value
  // means connected, an empty one means not connected. It also adds one traffic sample, 2048 up
  // and 5 * 1024 * 1024 = 5242880 down, so the speed pill has figures to show.
  void connect() {
    setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(307'000));
    updateRuntimeState(container, [](const AppState& s) {
      // The current state arrives as const, so the change is made on a copy and returned as the
      // next state; added() likewise returns the extended traffic, which has to be assigned back.
      AppState next = s;
      next.traffics = next.traffics.added({.time = 1, .up = {2048}, .down = {5 * 1024 * 1024}});
      return next;
    });
  }

  // Declared ahead of the model because the model is given references or pointers to these;
  // reverse destruction then removes the model first.
  state::Container container;
  VirtualClock clock;
  test::ManualAfterFrame frames;
  GlobalNavigator navigator;
  PageQuietNotices notices;
  FixedSources sources;
  std::unique_ptr<HomePageModel> model;

 private:
  std::string skinBefore_;
  bool darkBefore_ = false;
};

// Loads the component with no window around it and no banner in its slot, so a warning here
// belongs to the page and not to the scene text.
TEST_F(HomePageQmlTest, ThePageFileLoadsCleanOnItsOwn) {
  test::expectQmlLoadsClean(QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/HomePage.qml")),
                            {{"model", QVariant::fromValue<QObject*>(model.get())}});
}

// Goes through three skins, two brightnesses and two connection states, which makes 3 * 2 * 2 = 12
// fresh engines and windows, and draws each window at every listed size. A fresh engine per round
// means that no item carries over from one look to the next.
TEST_F(HomePageQmlTest, DrawsEveryPartInsideTheWindowAtBothSizesAndBrightnesses) {
  for (const char* skin : {"shield", "classic", "plain"}) {
    for (const bool dark : {false, true}) {
      // Skin, brightness and theme are settled before the window is loaded, so the page is built
      // under the look being checked and not switched to it afterwards.
      ui::setBuildTimeSkinId(skin);
      ui::setDarkActive(dark);
      ui::ThemeSingleton::refreshAll();
      for (const bool connected : {false, true}) {
        if (connected)
          connect();
        else
          setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>());
        // The run time is written in both branches above because the container outlives the round:
        // after the connected round of the light look, the dark look would otherwise start out
        // connected.
        QQmlEngine engine;
        test::QmlLoadResult r;
        QQuickWindow* window = load(engine, r);
        ASSERT_TRUE(window);
        for (const QSize size : test::kWindowSizes) {
          // The app state's view size and the window's real size are two separate values, and no
          // shell is here to keep them equal. The state is set first, so the picture is taken with
          // both at the same size.
          setAppStateField(
              container, &AppState::viewSize,
              ViewSize{.width = double(size.width()), .height = double(size.height())});
          const QImage picture = test::grabAtSize(*window, size);
          std::vector<const char*> parts = {"homeNoticeTile", "homeStatusTitle",
                                            "homeStatusSubtitle", "bannerInSlot"};
          // The pill and the TUN tile are checked only when they are due: the pill needs a
          // connection, and the model decides whether the current look has a TUN tile.
          if (connected) parts.push_back("trafficSpeedPill");
          if (model->tunActionShown()) parts.push_back("homeTunTile");
          for (const char* name : parts) {
            QQuickItem* item = visualChild(window->contentItem(), QLatin1String(name));
            ASSERT_TRUE(item) << name;
            // The item's own rectangle is mapped to scene coordinates, so offsets and scaling of
            // its parents count. A box that touches the window's edge still passes; one that
            // reaches a pixel past it, or has no width or height, fails.
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(box))
                << name << " at " << size.width() << "x" << size.height() << " " << skin;
          }
          QQuickItem* title = visualChild(window->contentItem(), QStringLiteral("homeStatusTitle"));
          // A title that was cut short would still lie inside the window, so the box check alone
          // would miss it.
          EXPECT_FALSE(title->property("truncated").toBool());
          // The connected title is not the node's name as such: the sources say "Tokyo 01" and the
          // page shows the flag and the country.
          EXPECT_EQ(title->property("text").toString(),
                    connected ? QStringLiteral("🇯🇵 Japan") : QStringLiteral("Disconnected"));
          QQuickItem* pill = visualChild(window->contentItem(), QStringLiteral("trafficSpeedPill"));
          EXPECT_DOUBLE_EQ(pill->opacity(), connected ? 1.0 : 0.0)
              << "the pill keeps its place while hidden";
          // Checked in the idle rounds too: the hidden pill has opacity 0 but keeps a height, so
          // connecting does not shift the layout.
          EXPECT_GT(pill->height(), 0);
          test::saveViewShot(
              picture, QStringLiteral("home-page-%1-%2-%3")
                           .arg(skin, dark ? "dark" : "light", connected ? "connected" : "idle"));
        }
        EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
      }
    }
  }
}

// Registers the skins' shells, then loads the page once for each of three skins and looks for that
// skin's shell by object name. The default column shell must be absent, which shows that the
// registered one replaced it and was not merely added.
TEST_F(HomePageQmlTest, TheActiveSkinsRegisteredShellLaysTheBodyOut) {
  registerSkinHomeShells();
  struct Case {
    const char* skin;
    const char* shell;
    // Whether the body starts at the window's top and runs beneath the header, or starts below it.
    bool underHeader;
  };
  for (const Case& c : {Case{"shield", "shieldHomeShell", true}, Case{"orb", "orbHomeShell", true},
                        Case{"plain", "plainHomeShell", false}}) {
    ui::setBuildTimeSkinId(c.skin);
    ui::ThemeSingleton::refreshAll();
    QQmlEngine engine;
    test::QmlLoadResult r;
    QQuickWindow* window = load(engine, r);
    ASSERT_TRUE(window) << c.skin;
    // Drawing a frame first lets the layout settle before positions are read.
    test::grabAtSize(*window, test::kWindowSizes[0]);
    QQuickItem* shell = visualChild(window->contentItem(), QLatin1String(c.shell));
    ASSERT_TRUE(shell) << c.skin;
    EXPECT_FALSE(visualChild(window->contentItem(), QStringLiteral("homeColumnShell")));
    QQuickItem* body = visualChild(window->contentItem(), QStringLiteral("homeBody"));
    ASSERT_TRUE(body);
    // Shield and orb expect the body at y = 0, beneath the header; plain expects it at y = 64,
    // just below.
    EXPECT_DOUBLE_EQ(body->y(), c.underHeader ? 0.0 : 64.0) << c.skin;
    // The banner given to the page is among the shell's header items.
    EXPECT_TRUE(visualChild(shell, QStringLiteral("bannerInSlot"))) << c.skin;
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  }
  // The registrations outlive the test, so each id is set back to an empty URL. Otherwise later
  // tests in this process would get the skins' shells where they expect the column shell.
  for (const char* id : {"shield", "aurora", "brand", "classic", "ios", "orb", "plain"})
    ui::registerSkinComponent(id, ui::SkinScreenPart::homeShell, QUrl());
}

// Checks the bell's icon and size, then sends a real mouse press at the TUN tile. That one press
// has to do two things: open the header's panel and be counted once by the item that wakes the
// renderer.
TEST_F(HomePageQmlTest, TheBellIsFilledAndTheTunTileOpensThePanelWhichWakesTheRenderer) {
  ui::setBuildTimeSkinId("plain");
  ui::ThemeSingleton::refreshAll();
  QQmlEngine engine;
  test::QmlLoadResult r;
  QQuickWindow* window = load(engine, r);
  ASSERT_TRUE(window);
  test::grabAtSize(*window, test::kWindowSizes[0]);
  QQuickItem* bell = visualChild(window->contentItem(), QStringLiteral("homeNoticeTile"));
  ASSERT_TRUE(bell);
  EXPECT_EQ(bell->property("icon").toString(), QStringLiteral("notifications"));
  // A window 900 wide: the 28 px icon on a tile 20 larger.
  EXPECT_DOUBLE_EQ(bell->width(), 48);
  EXPECT_DOUBLE_EQ(bell->height(), 48);

  QQuickItem* wake = visualChild(window->contentItem(), QStringLiteral("homePointerWake"));
  ASSERT_TRUE(wake);
  QQuickItem* tun = visualChild(window->contentItem(), QStringLiteral("homeTunTile"));
  ASSERT_TRUE(tun);
  ASSERT_TRUE(tun->isVisible()) << "the plain skin has an icon style of its own";
  // mouseClick takes window coordinates, so the tile's centre is mapped from the tile to the scene
  // first.
  const QPointF centre = tun->mapToScene(QPointF(tun->width() / 2, tun->height() / 2));
  QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
  // The panel is looked up again in each round of the wait, since it may not exist until the tile
  // is pressed. The wait itself asserts nothing; the lookup and checks after it do.
  test::waitUntil([&] {
    QObject* panel = r.object->findChild<QObject*>(QStringLiteral("headerMenuPanel"));
    return panel && panel->property("opened").toBool();
  });
  QObject* panel = r.object->findChild<QObject*>(QStringLiteral("headerMenuPanel"));
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->property("opened").toBool());
  // The press landed on the tile, yet the wake item counted it as well, so watching for presses
  // does not take them away from the controls.
  EXPECT_EQ(wake->property("wakes").toInt(), 1) << "one press, one wake";
  // The panel sits at the window's top right corner.
  auto* panelItem = qvariant_cast<QQuickItem*>(panel->property("contentItem"));
  ASSERT_TRUE(panelItem);
  // For a window 900 wide this is x = 632, and y = 64 is the same offset at which the plain skin's
  // body starts.
  EXPECT_DOUBLE_EQ(panel->property("x").toDouble(), 900 - 260 - 8);
  EXPECT_DOUBLE_EQ(panel->property("y").toDouble(), 64);
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
}

// --- the whole screen: the page with its pieces ---

struct NoImports final : SubscriptionImporter {
  QCoro::Task<bool> importSubscription(QString, bool) override { co_return false; }
};
struct CountingStatus final : panel_api::ConnectionStatusControl {
  // Goes up with every connect or disconnect request; the tests expect it to stay 0 where a click
  // or press must not reach the connection.
  int calls = 0;
  QCoro::Task<void> updateStatus(bool) override {
    ++calls;
    co_return;
  }
};
using RecordingSettings = test::RecordingSettingsControl;
// Notes each requested mode and does nothing else. The config in the container keeps its mode, so
// after a request for global the screen still has rule in force; the tests below rely on that.
struct RecordingModes final : OutboundModeControl {
  std::vector<Mode> changes;
  void changeOutboundMode(Mode mode) override { changes.push_back(mode); }
};

const QByteArray kScreenScene = R"(import QtQuick
import QtQuick.Window
import Vusk.Screens.Home
Window {
  id: win
  required property QtObject model
  visible: true
  width: 900
  height: 680
  HomePage { objectName: "page"; anchors.fill: parent; model: win.model }
})";

// (Not a temporary-folder fixture: the scenes' own folder must outlive each test.)
class HomeScreenQmlTest : public ::testing::Test {
 protected:
  // Seeds the container before the screen is built, so the screen's first reading of it is already
  // signed out, not connected, in rule mode and without TUN.
  void SetUp() override {
    useHomeQmlTypes();
    // Signed out: the plan card reads an account without records.
    container.overrideValue(panel_api::accountProvider, panel_api::AccountHandle{});
    // A fresh container starts from the process's copy of the app state: not connected.
    setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>());
    // Rule mode, TUN not asked for.
    setConfigField(container, &Config::patchClashConfig, ClashConfig{});
    // The preferences file lies in a new temporary folder, so nothing is remembered from an
    // earlier visit; the first-connect hint depends on this.
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(
        std::filesystem::path(prefsDir.filePath(QStringLiteral("prefs.json")).toStdString())));
    screen = std::make_unique<HomeScreen>(HomeScreenServices{
        .clock = clock,
        .container = container,
        .frames = frames,
        .prefs = *prefs,
        .debouncer = debouncer,
        .status = status,
        .guard = guard,
        .settings = settings,
        .outboundMode = modes,
        .notices = notices,
        .sources = sources,
    });
  }
  // The screen is dropped here, while the services it was given are all still alive.
  void TearDown() override { screen.reset(); }

  // First in the list and so destroyed last: the folder stays until the preferences and the screen
  // are gone.
  QTemporaryDir prefsDir;
  VirtualClock clock;
  state::Container container;
  test::ManualAfterFrame frames;
  // The debouncer and the guard take the clock in their initialisers, so the clock has to stay
  // declared above them; the same holds for the guard and its importer.
  Debouncer debouncer{clock};
  NoImports imports;
  SubscriptionGuardService guard{clock, imports};
  CountingStatus status;
  RecordingSettings settings;
  RecordingModes modes;
  PageQuietNotices notices;
  FixedSources sources;
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<HomeScreen> screen;
};

// Loads the full screen and checks, at each size, that its main pieces lie inside the window and
// follow one another from top to bottom.
TEST_F(HomeScreenQmlTest, ThePagePlacesItsPiecesInsideTheWindowAtBothSizes) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  auto r = test::loadQmlText(engine, kScreenScene,
                             {{"model", QVariant::fromValue<QObject*>(&screen->page())}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(r.object.get());
  ASSERT_TRUE(window);
  // The hint appears only after some virtual time, so every round of the wait moves the clock on
  // by 10 ms. Waiting in real time alone would leave the clock standing.
  test::waitUntil([&] {
    clock.advance(std::chrono::milliseconds(10));
    return screen->firstConnectHint().visible();
  });
  ASSERT_TRUE(screen->firstConnectHint().visible()) << "a first visit shows the hint";
  for (const QSize size : test::kWindowSizes) {
    setAppStateField(container, &AppState::viewSize,
                     ViewSize{.width = double(size.width()), .height = double(size.height())});
    const QImage picture = test::grabAtSize(*window, size);
    for (const char* name : {"homeGlowingButton", "firstConnectHintBubble", "homeStatusTitle",
                             "homeModeSegment_rule", "homeModeSegment_tun", "tunTileCard"}) {
      QQuickItem* item = visualChild(window->contentItem(), QLatin1String(name));
      ASSERT_TRUE(item) << name;
      const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
      EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(box))
          << name << " at " << size.width() << "x" << size.height();
    }
    // The connect button sits below the hint's bubble and above the status line.
    const auto top = [&](const char* name) {
      QQuickItem* item = visualChild(window->contentItem(), QLatin1String(name));
      return item->mapToScene(QPointF(0, 0)).y();
    };
    // Three pairwise checks fix the whole column: bubble, connect button, status title, mode
    // segments. They compare top edges, so they say nothing about overlap.
    EXPECT_LT(top("firstConnectHintBubble"), top("homeGlowingButton"));
    EXPECT_LT(top("homeGlowingButton"), top("homeStatusTitle"));
    EXPECT_LT(top("homeStatusTitle"), top("homeModeSegment_rule"));
    test::saveViewShot(picture, QStringLiteral("home-screen"));
  }
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  // The layout change released list delegates for deletion later: delete them, and what the
  // window's end releases, while the engine and the application still stand (a test has no
  // outer event loop to do it).
  r.object.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Clicks the segments in turn and reads what the recording controls received: plain modes go to
// the mode control, TUN goes to the settings as a request.
TEST_F(HomeScreenQmlTest, TheTunTileAndTheModeSegmentsReachTheirControls) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  auto r = test::loadQmlText(engine, kScreenScene,
                             {{"model", QVariant::fromValue<QObject*>(&screen->page())}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(r.object.get());
  ASSERT_TRUE(window);
  test::grabAtSize(*window, test::kWindowSizes[0]);
  // Finds the item anew for every click, presses its centre in window coordinates and lets events
  // run for a moment, so the result can be read right after the call.
  const auto click = [&](const char* name) {
    QQuickItem* item = visualChild(window->contentItem(), QLatin1String(name));
    ASSERT_TRUE(item) << name;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    test::settle(50);
  };
  click("homeModeSegment_global");
  EXPECT_EQ(modes.changes, std::vector<Mode>{Mode::global});
  click("homeModeSegment_rule");
  // The list still holds only the first request. Rule never stopped being in force, because the
  // recorder did not apply global, so a click on rule asks for nothing.
  EXPECT_EQ(modes.changes, std::vector<Mode>{Mode::global}) << "the mode in force changes nothing";
  click("homeModeSegment_tun");
  // The config starts without TUN, so a single click asks for it to be turned on: one request,
  // with the value true.
  EXPECT_EQ(settings.tunRequests, std::vector<bool>{true});
  EXPECT_EQ(status.calls, 0);
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
}

// The skins' own looks (ring, power, orb) are drawn from the screen's connect control: while
// the plan guard asks the panel they are drawn disabled and take no press.
TEST_F(HomeScreenQmlTest, TheSkinLooksAreDisabledWhileThePlanIsRechecked) {
  // This fixture does not keep the look itself, so the test saves skin and brightness here and
  // restores them at its end.
  const std::string skinBefore(ui::buildTimeSkinId());
  const bool darkBefore = ui::isDarkActive();
  registerSkinHomeShells();
  // The container is made ready, with a profile, so that a press gets as far as the plan guard.
  test_rig::setReadyWithProfile(container);
  const struct {
    const char* skin;
    const char* look;
  } cases[] = {{"aurora", "auroraLockRing"}, {"orb", "orbPowerButton"},
               {"shield", "shieldConnectOrb"}};
  for (const auto& c : cases) {
    ui::setBuildTimeSkinId(c.skin);
    ui::ThemeSingleton::refreshAll();
    // A banned account whose panel re-check the test holds open.
    auto plan = std::make_shared<test_rig::FakePlanSource>();
    // The plan is banned both in the local copy and on the panel, and its refresh is held. The
    // press therefore has to ask the panel, and the check stays open until release() is called.
    plan->banned = plan->bannedOnPanel = plan->holdRefresh = true;
    guard.setSource(plan);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto r = test::loadQmlText(engine, kScreenScene,
                               {{"model", QVariant::fromValue<QObject*>(&screen->page())}});
    ASSERT_TRUE(r.object) << c.skin << r.problems.join('\n').toStdString();
    auto* window = qobject_cast<QQuickWindow*>(r.object.get());
    ASSERT_TRUE(window);
    test::grabAtSize(*window, test::kWindowSizes[0]);
    QQuickItem* look = test::shown(window, QLatin1String(c.look));
    ASSERT_TRUE(look) << c.skin;
    // The look starts enabled although the plan is banned; it is the running check, not the ban,
    // that disables it.
    EXPECT_FALSE(look->property("isDisabled").toBool()) << c.skin;

    // The press goes straight to the shared connect control and not through the mouse, so the
    // three skins are compared on how they draw its state, whatever their shape.
    screen->connectControl().press();
    ASSERT_TRUE(screen->connectControl().guardChecking()) << c.skin;
    test::settle(20);
    EXPECT_TRUE(look->property("isDisabled").toBool()) << c.skin << ": drawn disabled";
    EXPECT_FALSE(screen->connectButton().isDisabled())
        << c.skin << ": the glowing button's own flow is not disabled by a re-check";

    plan->release();
    // Releasing the plan only lets the answer come in. The clock is then advanced and its due work
    // run, so that the check can finish before the next line reads it.
    clock.advance(std::chrono::seconds(1));
    clock.runDue();
    EXPECT_FALSE(screen->connectControl().guardChecking()) << c.skin;
    EXPECT_FALSE(look->property("isDisabled").toBool()) << c.skin;
    EXPECT_EQ(status.calls, 0) << c.skin << ": a banned plan sends no connect";
    EXPECT_TRUE(r.problems.isEmpty()) << c.skin << r.problems.join('\n').toStdString();
    // The window is destroyed and its deferred deletions are carried out while this round's engine
    // still exists. Only then is the guard's source taken away, ready for the next round's own
    // plan.
    r.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    guard.setSource(nullptr);
    // The guard asks the panel at most once in 30 s: the next look's press asks it again.
    clock.advance(std::chrono::seconds(31));
  }
  // Puts the shared shell registry back to empty URLs, then the skin and brightness, and refreshes
  // the theme last so that it picks up the restored values.
  for (const char* id : {"shield", "aurora", "brand", "classic", "ios", "orb", "plain"})
    ui::registerSkinComponent(id, ui::SkinScreenPart::homeShell, QUrl());
  ui::setBuildTimeSkinId(skinBefore);
  ui::setDarkActive(darkBefore);
  ui::ThemeSingleton::refreshAll();
}

// The grouped lists of the ios and plain skins hold the mode tile beside the node card: a tap
// opens the mode sheet, and a row of it changes the mode and closes it.
TEST_F(HomeScreenQmlTest, TheGroupedListsModeTileOpensTheSheetThatChangesTheMode) {
  const std::string skinBefore(ui::buildTimeSkinId());
  const bool darkBefore = ui::isDarkActive();
  registerSkinHomeShells();
  for (const char* skin : {"ios", "plain"}) {
    ui::setBuildTimeSkinId(skin);
    ui::ThemeSingleton::refreshAll();
    // The recorder belongs to the fixture and is shared by both skins; cleared here, each round
    // can expect exactly one change.
    modes.changes.clear();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto r = test::loadQmlText(engine, kScreenScene,
                               {{"model", QVariant::fromValue<QObject*>(&screen->page())}});
    ASSERT_TRUE(r.object) << skin << r.problems.join('\n').toStdString();
    auto* window = qobject_cast<QQuickWindow*>(r.object.get());
    ASSERT_TRUE(window);
    test::grabAtSize(*window, test::kWindowSizes[1]);
    // The section's name is built from the skin's id, for example "iosNodeSection". Searching
    // inside the section that is shown keeps a hidden one from supplying the tile.
    const QString section = QLatin1String(skin) + QStringLiteral("NodeSection");
    QQuickItem* tile =
        visualChild(test::shown(window, section), QStringLiteral("boardOutboundModeTile"));
    ASSERT_TRUE(tile) << skin;
    EXPECT_TRUE(tile->isVisible()) << skin;
    EXPECT_FALSE(visualChild(test::shown(window, section), QStringLiteral("homeModeSegment_rule")))
        << skin << ": the tile takes the segments' place";
    const auto click = [&](QQuickItem* item) {
      const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
      QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
      test::settle(50);
    };
    // The click goes to the tile's inner tap area, which is used again further down to reopen the
    // sheet.
    QQuickItem* tap = visualChild(tile, QStringLiteral("actionTileTap"));
    ASSERT_TRUE(tap) << skin;
    click(tap);
    QObject* sheet = screen->page().modeSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->property("open").toBool()) << skin;
    // The row is not there at the moment the sheet reports itself open, so the test waits until it
    // is shown before clicking it.
    test::waitUntil([&] { return test::shown(window, QStringLiteral("modeSheetRow_global")); });
    QQuickItem* global = test::shown(window, QStringLiteral("modeSheetRow_global"));
    ASSERT_TRUE(global) << skin;
    click(global);
    // Rule is in force in both rounds, since the recorder applies nothing, so choosing global
    // counts as a change for the second skin too.
    EXPECT_EQ(modes.changes, std::vector<Mode>{Mode::global}) << skin;
    EXPECT_FALSE(sheet->property("open").toBool()) << skin;
    // Without a choice it goes by Escape and by its own close button.
    for (const char* way : {"escape", "close"}) {
      click(tap);
      test::waitUntil([&] { return test::shown(window, QStringLiteral("modeSheetClose")); });
      ASSERT_TRUE(sheet->property("open").toBool()) << skin << " " << way;
      if (std::string(way) == "escape")
        QTest::keyClick(window, Qt::Key_Escape);
      else
        click(test::shown(window, QStringLiteral("modeSheetClose")));
      test::waitUntil([&] { return !sheet->property("open").toBool(); });
      EXPECT_FALSE(sheet->property("open").toBool()) << skin << " " << way;
    }
    // Still the single change from the row: neither Escape nor the close button chose a mode.
    EXPECT_EQ(modes.changes, std::vector<Mode>{Mode::global}) << skin;
    EXPECT_TRUE(r.problems.isEmpty()) << skin << r.problems.join('\n').toStdString();
    r.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  for (const char* id : {"shield", "aurora", "brand", "classic", "ios", "orb", "plain"})
    ui::registerSkinComponent(id, ui::SkinScreenPart::homeShell, QUrl());
  ui::setBuildTimeSkinId(skinBefore);
  ui::setDarkActive(darkBefore);
  ui::ThemeSingleton::refreshAll();
}

}  // namespace
}  // namespace vusk::screens::home
