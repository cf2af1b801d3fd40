// The home page's small controls without a scene: the shown TUN state and its tile, the node
// lists' sort and filter menu, the recommended apps (their list, the
// panel readiness that rebuilds the strip on the stand-in panel's start-up, the strip's
// threshold, and one tile's letter avatar, logo load and link).

#include <gtest/gtest.h>

#include <httplib.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QThread>
#include <thread>

#include "foundation/clock.h"
#include "l10n/message_catalogue.h"
#include "net/download_backoff.h"
#include "panel/app_http.h"
#include "panel/board_config.h"
#include "panel/domain_status.h"
#include "panel/panel_startup.h"
#include "panel_api/commerce/plan_list.h"
#include "screens/home/controls/panel_controls.h"
#include "screens/home/controls/recommended_apps.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "state/tun_switch.h"
#include "support/await.h"
#include "support/settings_control.h"
#include "testbed/panel/panel_server.h"

namespace vusk::screens::home {
namespace {

using board::InitializationStatus;
using board::RecommendedApp;

// Starts every test from the default settings document and runtime state.
class HomeControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globalAppState().appState = AppState{};
    globalAppState().config = defaultConfig();
  }
  // Sets the user's wish for TUN in the settings, which says nothing yet about whether the core
  // runs with it.
  void setPatchTun(bool on) {
    updateAppConfig(container, [on](const Config& c) {
      Config next = c;
      next.patchClashConfig.tun.enable = on;
      return next;
    });
  }
  // Sets the core's side. A run time that holds a value counts as connected, and `coreTun` says
  // whether the core really took TUN. Both go into one update, so listeners don't see a
  // half-changed state.
  void setConnected(std::optional<std::int64_t> runTime, bool coreTun) {
    updateRuntimeState(container, [&](const AppState& s) {
      AppState next = s;
      next.runTime = runTime;
      next.realTunEnable = coreTun;
      return next;
    });
  }
  state::Container container;
};

// Records what the tile asks of the controller.
using RecordingControl = test::RecordingSettingsControl;

// Checks the rule as plain functions, without a container. No wish or a fallback always gives off.
// Otherwise the switch shows the wish while not connected, and what the core reports once
// connected.
TEST(HomeControlsTunRule, Table) {
  // `working`: asked for while connected and not yet in force, the one case the switch would
  // otherwise show off right after the user turned it on.
  struct Case {
    // The first four are inputs, the last two expected results. For example wish on, no fallback,
    // connected and no core TUN gives shown false and working true. No row expects both results to
    // be true.
    bool patch, fellBack, connected, coreTun, shown, working;
  } cases[] = {
      {false, false, false, false, false, false}, {false, false, true, true, false, false},
      {true, true, false, false, false, false},   {true, true, true, true, false, false},
      {true, false, false, false, true, false},   {true, false, true, false, false, true},
      {true, false, true, true, true, false},     {true, true, true, false, false, false},
  };
  // Both functions get the same four inputs, and a failure prints these as digits so the row can
  // be found.
  for (const Case& c : cases) {
    EXPECT_EQ(tunSwitchOn(c.patch, c.fellBack, c.connected, c.coreTun), c.shown)
        << c.patch << c.fellBack << c.connected << c.coreTun;
    EXPECT_EQ(tunSwitchWorking(c.patch, c.fellBack, c.connected, c.coreTun), c.working)
        << c.patch << c.fellBack << c.connected << c.coreTun;
  }
}

TEST_F(HomeControlsTest, TheShownTunStateFollowsEachSourceAndTheOtherNameIsTheSameHolder) {
  auto& shown = container.holder(holders::tunSwitchOnProvider);
  // Compares addresses and not values: two holders that merely agree at the moment would not pass.
  EXPECT_EQ(&shown, &container.holder(holders::tunSwitchValueProvider));
  std::vector<bool> seen;
  // Collects each new value the holder reports. The false it starts with is not reported, so the
  // list below begins with true.
  auto watch = shown.listen([&](bool, bool next) { seen.push_back(next); });
  EXPECT_FALSE(shown.get());
  setPatchTun(true);  // not connected: the wish
  EXPECT_TRUE(shown.get());
  // The wish is still on, yet the shown state turns off, since the core's report outranks the wish
  // once connected.
  setConnected(307000, false);  // connected, the core fell back to the system proxy
  EXPECT_FALSE(shown.get());
  setConnected(308000, true);
  EXPECT_TRUE(shown.get());
  // The fallback flag outranks the core's report as well: the core still says TUN is on, and the
  // switch goes off.
  container.holder(holders::tunFallbackFlagHolder).set(true);
  EXPECT_FALSE(shown.get());
  // Four changes from four updates, each reported once and in order.
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

TEST_F(HomeControlsTest, TunTileIsOffWhileConnectedWithoutTunAndATapAsksForTunAgain) {
  RecordingControl control;
  // The wish is on while the core runs without TUN, so the settings and the shown state disagree
  // from the start.
  setPatchTun(true);
  setConnected(1000, false);
  TunTileModel tile(container, control);
  EXPECT_FALSE(tile.on());
  EXPECT_EQ(tile.label(), QStringLiteral("TUN"));
  // A tap asks for the opposite of what is shown, not of what the settings say. The settings
  // already hold true here, and the request is still true.
  tile.toggle();
  EXPECT_EQ(control.tunRequests, (std::vector<bool>{true}));
  EXPECT_FALSE(tile.on()) << "the tile waits for the holder";
  EXPECT_TRUE(tile.working()) << "asked for and not yet in force";

  // The spies are made after the first tap, so their counts cover only the updates that follow.
  QSignalSpy changed(&tile, &TunTileModel::onChanged);
  QSignalSpy workingChanged(&tile, &TunTileModel::workingChanged);
  setConnected(2000, true);  // the core took TUN
  EXPECT_TRUE(tile.on());
  EXPECT_FALSE(tile.working());
  // One runtime update changes both values, and each has its own signal that fires once.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(workingChanged.count(), 1);
  setConnected(3000, true);  // a new run time alone changes nothing shown
  EXPECT_EQ(changed.count(), 1);
  // Now the tile shows on, so the same call asks for off.
  tile.toggle();
  EXPECT_EQ(control.tunRequests, (std::vector<bool>{true, false}));
}

TEST_F(HomeControlsTest, TunTileBeforeConnectingShowsTheWishUnlessAStartFellBack) {
  RecordingControl control;
  // No run time has been set, so the state counts as not connected and the wish alone decides.
  setPatchTun(true);
  TunTileModel tile(container, control);
  EXPECT_TRUE(tile.on());
  container.holder(holders::tunFallbackFlagHolder).set(true);
  EXPECT_FALSE(tile.on());
  // The wish is still true in the settings, but the tile shows off after the fallback, so the tap
  // asks for TUN once more instead of turning it off.
  tile.toggle();
  EXPECT_EQ(control.tunRequests, (std::vector<bool>{true}));
}

TEST_F(HomeControlsTest, SortByLatencyTwiceRestoresTheSettingAndEachChoiceCommitsOnce) {
  NodeListOptionsModel menu(container);
  int commits = 0;
  // Counts every change of the whole settings document, so an extra commit hidden behind a correct
  // final value would show up.
  auto watch = container.holder(holders::configHolder).listen([&](const Config&, const Config&) {
    ++commits;
  });
  EXPECT_EQ(menu.tooltip(), QStringLiteral("Sort & filter"));
  ASSERT_EQ(menu.entries().size(), 2);
  EXPECT_EQ(menu.entries()[0].toMap()["label"].toString(), QStringLiteral("Sort by latency"));
  EXPECT_EQ(menu.entries()[1].toMap()["label"].toString(), QStringLiteral("Hide timed-out nodes"));

  // A choice flips the current value instead of setting one, which is why making it twice ends
  // where it began.
  menu.choose(NodeListOptionsModel::kSortByDelay);
  EXPECT_TRUE(menu.sortByDelay());
  EXPECT_TRUE(menu.entries()[0].toMap()["checked"].toBool());
  // Read from the container as well as from the menu, to show that the choice reached the settings
  // and not just the menu's own state.
  EXPECT_TRUE(container.read(holders::appSettingProvider).nodeSortByDelay);
  menu.choose(NodeListOptionsModel::kSortByDelay);
  EXPECT_FALSE(menu.sortByDelay());
  EXPECT_FALSE(container.read(holders::appSettingProvider).nodeSortByDelay);
  EXPECT_EQ(commits, 2);

  // Any other value flips hiding timed-out nodes.
  menu.choose(7);
  EXPECT_TRUE(menu.hideTimeout());
  EXPECT_FALSE(menu.sortByDelay());
  EXPECT_TRUE(menu.entries()[1].toMap()["checked"].toBool());
  // Two commits from the sort choices and one from this flip. The sort setting stayed as it was.
  EXPECT_EQ(commits, 3);
}

TEST_F(HomeControlsTest, AnUnchangedSettingsUpdateNotifiesNobody) {
  int commits = 0;
  auto watch = container.holder(holders::configHolder).listen([&](const Config&, const Config&) {
    ++commits;
  });
  // The callback leaves the settings as they are, so the result equals the old document and the
  // listener is not called.
  updateAppSettings(container, [](AppSettingProps&) {});
  EXPECT_EQ(commits, 0);
  // A real change through the same function, to show that the zero above does not come from a
  // listener that hears nothing.
  updateAppSettings(container, [](AppSettingProps& s) { s.nodeHideTimeout = true; });
  EXPECT_EQ(commits, 1);
}

// ---- recommended apps ----

board::Json appsDocument(const std::vector<board::Json>& apps, const QString& panel = {}) {
  // Builds the smallest remote configuration these tests need. Entries go in unchecked and in
  // order, so a test can slip in malformed ones.
  board::Json list = board::Json::array();
  for (const auto& a : apps) list.push_back(a);
  board::Json panels = board::Json::array();
  // Without a panel address the "xboard" list stays in the document but is empty.
  if (!panel.isEmpty()) panels.push_back({{"url", panel.toStdString()}, {"description", "p"}});
  return board::Json{
      {"panelType", "xboard"}, {"panels", {{"xboard", panels}}}, {"recommend_apps", list}};
}

// With a null logo the key is left out altogether, which is how an entry without a logo reaches
// the parser.
board::Json app(const char* name, const char* url, const char* logo = nullptr) {
  board::Json a{{"name", name}, {"url", url}};
  if (logo) a["logo"] = logo;
  return a;
}

TEST_F(HomeControlsTest, RecommendedAppsAreACopyInOrderAndEmptyWithoutAConfiguration) {
  // Without an argument recommendedApps reads the process-wide configuration, so that is cleared
  // first, whatever ran before.
  board::setProcessBoardConfig(nullptr);
  EXPECT_TRUE(recommendedApps().empty());

  VirtualClock clock;
  board::BoardConfig config{nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1")};
  EXPECT_TRUE(recommendedApps(&config).empty()) << "nothing applied yet";
  // Two of the four entries are unusable: a plain string and an object without a link. They are
  // skipped one by one, and the good entry between them still comes through in its place.
  config.applyRemoteConfigJson(
      appsDocument({app("Mail", "https://mail.example"), board::Json("not an app"),
                    app("Notes", "https://notes.example", "https://x/l.png"),
                    board::Json{{"name", "No link"}}}),
      QStringLiteral("live"));
  const auto apps = recommendedApps(&config);
  ASSERT_EQ(apps.size(), 2u);
  // The logo key was missing here, and it comes back as an empty string.
  EXPECT_EQ(apps[0], (RecommendedApp{"Mail", "", "https://mail.example"}));
  EXPECT_EQ(apps[1], (RecommendedApp{"Notes", "https://x/l.png", "https://notes.example"}));
  // From here the process points at a local object, so the pointer must be cleared before this
  // test returns. The fatal size check stands earlier, where an early return would leave nothing
  // behind.
  board::setProcessBoardConfig(&config);
  EXPECT_EQ(recommendedApps(), apps);
  board::setProcessBoardConfig(nullptr);
}

TEST_F(HomeControlsTest, PanelReadinessIsTrueExactlyForTheReadyStatus) {
  auto& ready = container.holder(isPanelReady);
  auto& status = container.holder(panel_api::panelStartupStatusProvider);
  // The order matters too: failed comes after ready, so the readiness is also seen to fall back to
  // false.
  for (auto [s, expected] : {std::pair{InitializationStatus::idle, false},
                             {InitializationStatus::checkingDomain, false},
                             {InitializationStatus::initializingSDK, false},
                             {InitializationStatus::ready, true},
                             {InitializationStatus::failed, false}}) {
    // Only the status is set. The readiness is derived from it and is read again after each step.
    status.set(s);
    EXPECT_EQ(ready.get(), expected) << toString(s).toStdString();
  }
}

TEST_F(HomeControlsTest, OneRecommendedAppGivesNoStripAndTwoGiveTwoTilesSpacedTwelveApart) {
  std::vector<RecommendedApp> apps{{"Mail", "", "https://mail.example"}};
  RecommendedAppsStripModel strip(
      container, nullptr, [&] { return apps; }, [](const QString&) { return true; });
  // One app is below the threshold, so the count is 0 and not 1 although the list has an entry.
  EXPECT_FALSE(strip.shown());
  EXPECT_EQ(strip.count(), 0);
  EXPECT_EQ(strip.tileAt(0), nullptr) << "no tile is built for a single app";

  // The configuration arrives with the panel start-up.
  apps.push_back({"Notes", "", "https://notes.example"});
  // Made after the strip, so the build in its constructor is not counted.
  QSignalSpy rebuilt(&strip, &RecommendedAppsStripModel::tilesChanged);
  container.holder(panel_api::panelStartupStatusProvider).set(InitializationStatus::ready);
  EXPECT_EQ(rebuilt.count(), 1);
  ASSERT_TRUE(strip.shown());
  ASSERT_EQ(strip.count(), 2);
  // tileAt hands out a general pointer, so the cast also checks that a tile model is behind it.
  auto* second = qobject_cast<RecommendedAppTileModel*>(strip.tileAt(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->name(), QStringLiteral("Notes"));
  // With two tiles index 2 is one past the end, and the answer is null.
  EXPECT_EQ(strip.tileAt(2), nullptr);
  EXPECT_EQ(strip.gap(), 12) << "between two tiles";
  EXPECT_EQ(strip.stripHeight(), 96);

  // A readiness change with the same apps keeps the tiles.
  const int builds = strip.builds();
  // Going from ready to failed makes the strip look at its list again. The list is equal, so
  // neither the build count nor the tile's address may change; new tiles would start their logo
  // loads over.
  container.holder(panel_api::panelStartupStatusProvider).set(InitializationStatus::failed);
  EXPECT_EQ(strip.builds(), builds);
  EXPECT_EQ(strip.tileAt(1), second);
}

TEST(HomeControlsAvatar, TrimmedNameGivesItsUpperCaseLetterAndTheSameNameTheSameColours) {
  const LetterAvatar a = letterAvatar(QStringLiteral("  telegram "), true);
  EXPECT_TRUE(a.hasLetter);
  EXPECT_EQ(a.letter, QStringLiteral("T"));
  // The whole avatar is compared, colours included. The spaces must therefore be trimmed before
  // the colour is worked out, not just before the letter is taken.
  EXPECT_EQ(letterAvatar(QStringLiteral("telegram"), true), a);
  // The hue is a whole degree in a half-open range, so 360 itself must not appear.
  EXPECT_GE(a.hue, 0);
  EXPECT_LT(a.hue, 360);
  // Saturation and lightness are the same for every name in a look, only the hue differs. The
  // tolerance leaves room for QColor's rounding.
  EXPECT_NEAR(a.fill.hslSaturationF(), 0.45, 0.01);
  EXPECT_NEAR(a.fill.lightnessF(), 0.30, 0.01);
  EXPECT_NEAR(a.ink.hslSaturationF(), 0.65, 0.01);
  EXPECT_NEAR(a.ink.lightnessF(), 0.85, 0.01);
  const LetterAvatar light = letterAvatar(QStringLiteral("telegram"), false);
  // The look does not touch the hue. It swaps the lightness instead: a dark fill of 0.30 with ink
  // at 0.85, against a light fill of 0.86 with ink at 0.28.
  EXPECT_EQ(light.hue, a.hue);
  EXPECT_NEAR(light.fill.lightnessF(), 0.86, 0.01);
  EXPECT_NEAR(light.ink.lightnessF(), 0.28, 0.01);
  // A fixed hash: the same hue in every run, whatever the process's hash seed.
  EXPECT_EQ(stableNameHash(QStringLiteral("a")), 0xE40C292Cu);

  // The name is empty once trimmed, so there is no letter.
  EXPECT_FALSE(letterAvatar(QStringLiteral("   "), true).hasLetter);
  // The accented letter has to be upper-cased as a character; handling ASCII only would leave it
  // small.
  EXPECT_EQ(letterAvatar(QStringLiteral("éclair"), true).letter, QStringLiteral("É"));
  EXPECT_EQ(tilePlaceholderColour(true), QColor(255, 255, 255, 26));
  // 4 % of 255 is 10.2, which is stored as 10. The dark look's 26 is about 10 % in the same way.
  EXPECT_EQ(tilePlaceholderColour(false).alpha(), 10);  // 4 %
  // rgb() carries alpha in its top byte, so the mask keeps the three colour bytes, all zero for
  // black.
  EXPECT_EQ(tilePlaceholderColour(false).rgb() & 0xFFFFFF, 0u);
}

TEST(HomeControlsTile, ATapHandsTheLinkToTheOpenerAndALinkOtherThanHttpOpensNothing) {
  QStringList opened;
  // The opener is replaced by one that records the link. The tile hands the link over and passes
  // the opener's answer back from open().
  RecommendedAppTileModel tile({"Mail", "", "https://mail.example"}, nullptr,
                               [&](const QString& link) {
                                 opened << link;
                                 return true;
                               });
  EXPECT_EQ(tile.face(), QStringLiteral("letter"));
  EXPECT_TRUE(tile.open());
  EXPECT_EQ(opened, QStringList{"https://mail.example"});
  // The browser opener of the app takes http and https only: these never reach the browser.
  for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "mailto:a@b.example"}) {
    // No opener is given here, so the tile falls back on its default one, and that is where the
    // scheme is checked.
    RecommendedAppTileModel other({"X", "", QString::fromLatin1(link)}, nullptr);
    EXPECT_FALSE(other.open()) << link;
  }
}

// A loopback image host: "/logo.png" answers a 4 x 2 red PNG, "/broken.png" a text body,
// "/slow.png" the PNG after the test lets it go.
class LogoHost {
 public:
  LogoHost() {
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // The picture is encoded into `png_` before the server thread starts and is not changed
    // afterwards, so the handler can read it without a lock.
    QBuffer buffer(&png_);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    server_.Get("/logo.png", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content(png_.toStdString(), "image/png");
    });
    // The content type claims a PNG, so the failure has to come from decoding the body and not
    // from the header.
    server_.Get("/broken.png", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("not a picture", "image/png");
    });
    // The system picks a free port, so parallel runs do not collide. Binding before the thread
    // starts means the port is already known when url() is called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Listening blocks, hence a thread of its own. The wait below keeps the constructor from
    // returning before the server runs, so a test's first request finds it and the destructor's
    // stop takes effect.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~LogoHost() {
    // Stopping comes first, because the join waits for the listening call to return.
    server_.stop();
    thread_.join();
  }
  // The path must bring its own leading slash, since it is joined directly to the port.
  QString url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path));
  }

 private:
  QByteArray png_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class HomeControlsLogoTest : public ::testing::Test {
 protected:
  HomeControlsLogoTest() {
    // The fetcher gets bare pointers to fixture members. They are declared before it, so they are
    // built earlier and destroyed later than the fixture's own hold on it.
    board::ImageFetchDeps deps;
    deps.clock = &clock;
    deps.inner = &inner;
    deps.backoff = &backoff;
    fetcher = std::make_shared<board::ImageFetcher>(std::move(deps));
  }
  // Runs the loop until the tile's logo has settled.
  void settle(const RecommendedAppTileModel& tile) {
    // The bound ends a load that never settles. Each round sleeps at least a millisecond, so the
    // wait lasts 4 seconds or more, and the caller's check of the face then fails on "loading".
    for (int i = 0; i < 4000 && tile.loading(); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::usleep(1000);
      // The virtual clock stands still unless moved, so each round pushes it on by one millisecond
      // for whatever the fetcher and its back-off time by it.
      clock.advance(Millis(1));
    }
  }
  LogoHost host;
  VirtualClock clock;
  // A real network manager, so the requests truly travel over loopback to the host above.
  QNetworkAccessManager inner;
  DownloadBackoff backoff{clock};
  std::shared_ptr<board::ImageFetcher> fetcher;
};

TEST_F(HomeControlsLogoTest, TheLogoShowsOnceLoadedAndTheLetterWhenItFails) {
  RecommendedAppTileModel good({"Mail", host.url("/logo.png"), "https://mail.example"},
                               fetcher);
  EXPECT_EQ(good.face(), QStringLiteral("loading"));
  // While the logo loads the circle has the neutral placeholder colour, not the fill that belongs
  // to the letter.
  EXPECT_EQ(good.placeholderColor(), tilePlaceholderColour(true));
  // The reply can only arrive once the event loop runs, so this spy is in time for the single
  // change from loading to image.
  QSignalSpy faces(&good, &RecommendedAppTileModel::faceChanged);
  settle(good);
  EXPECT_EQ(good.face(), QStringLiteral("image"));
  // The same 4 by 2 that the host painted, so the picture shown is the one that was served.
  EXPECT_EQ(good.logoImage().size(), QSize(4, 2));
  EXPECT_EQ(faces.count(), 1);

  // Two ways to fail: "/broken.png" answers with a body that cannot be decoded, and "/missing.png"
  // has no handler, so the server answers 404. Both must end at the letter.
  for (const char* path : {"/broken.png", "/missing.png"}) {
    RecommendedAppTileModel bad({"Notes", host.url(path), "https://notes.example"}, fetcher);
    EXPECT_EQ(bad.face(), QStringLiteral("loading"));
    settle(bad);
    EXPECT_EQ(bad.face(), QStringLiteral("letter")) << path;
    EXPECT_EQ(bad.letter(), QStringLiteral("N"));
  }
  // No fetcher: the letter from the start, nothing loads.
  RecommendedAppTileModel unwired({"Mail", host.url("/logo.png"), "https://mail.example"}, nullptr);
  EXPECT_EQ(unwired.face(), QStringLiteral("letter"));
}

// The stand-in panel's start-up: its configuration names the panel and two apps; the strip
// shows them once the start-up reaches ready.
TEST_F(HomeControlsTest, PanelReadinessTurnsTrueWhenTheStandInPanelStartUpCompletes) {
  testbed::PanelServer panel;
  panel.setFlavour(testbed::Flavour::XBoard);
  const testbed::ListenerInfo listener = panel.addHttp("a", "127.0.0.1");
  // The address holds the port the listener really got, so it is read back and not written out.
  const QString panelUrl = QString::fromStdString(listener.baseUrl());

  VirtualClock clock;
  // The configuration, the clock and the domain status are locals the start-up works on by pointer
  // or reference, so they are declared before it and outlive it.
  board::BoardConfig config{nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1")};
  board::DomainStatusNotifier domains{clock};
  board::StartupDeps d;
  d.clock = &clock;
  d.board = [&config] { return &config; };
  // Replaces the remote fetch by applying a document at once. It never suspends; the co_return is
  // there to make the lambda a coroutine of the required type.
  d.refreshRemoteConfigNow = [&config, panelUrl]() -> QCoro::Task<void> {
    config.applyRemoteConfigJson(
        appsDocument({app("Mail", "https://mail.example"), app("Notes", "https://notes.example")},
                     panelUrl),
        QStringLiteral("live"));
    co_return;
  };
  d.writePanelDiagnosticLog = [](QString) -> QCoro::Task<void> { co_return; };
  d.readBoardSdk = []() -> QCoro::Task<void> { co_return; };
  d.updateSdkBaseUrl = [](QString) {};
  auto startup = std::make_unique<board::InitializationNotifier>(std::move(d), domains);
  // Links the start-up's status to the container. Without this the start-up could finish and the
  // readiness would still be false.
  panel_api::followPanelStartup(container, *startup);

  // Reads from this test's own configuration, so the process-wide one stays untouched.
  RecommendedAppsStripModel strip(
      container, nullptr, [&config] { return recommendedApps(&config); },
      [](const QString&) { return true; });
  EXPECT_FALSE(container.read(isPanelReady));
  EXPECT_FALSE(strip.shown()) << "no configuration before the start-up";

  // Real requests to the stand-in: virtual time runs at ten times the real pace meanwhile.
  test::detail::finish<void>(startup->initializePanelConnection(), std::chrono::seconds(60), [&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(1000);
    clock.advance(Millis(10));
    return true;
  });
  // Checked at three stages: the start-up itself, the readiness in the container and then the
  // strip, so a failure shows where the chain broke.
  EXPECT_EQ(startup->state().status, InitializationStatus::ready);
  EXPECT_TRUE(container.read(isPanelReady));
  ASSERT_TRUE(strip.shown());
  EXPECT_EQ(strip.count(), 2);

  // Background races still reach the stand-in; let them end before it stops.
  for (int i = 0; i < 2000 && startup->backgroundRaces() > 0; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The loop is bounded: 2000 rounds of 10 ms are at most 20 virtual seconds.
    clock.advance(Millis(10));
  }
  startup.reset();
  panel.stop();
}

}  // namespace
}  // namespace vusk::screens::home
