// The settings page without a scene: which entries each section shows under each skin and flag,
// the language, theme-mode and custom-rules tiles, the flush tile with no core and the loopback
// tool's existence check.

#include "screens/settings/general/settings_page.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QCoreApplication>
#include <fstream>

#include "foundation/shared_preferences.h"
#include "foundation/task_registry.h"
#include "settings_actions/settings_holders.h"
#include "state/app_holders.h"
#include "state/tun_switch.h"
#include "support/await.h"
#include "support/dialog_recorder.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"
#include "support/settings_control.h"
#include "support/temp_root.h"
#include "support/test_language.h"
#include "ui_kit/skins/icon_remap.h"
#include "ui_kit/theme/skin.h"

namespace vusk::screens::settings {
namespace {

using QuietControl = test::RecordingSettingsControl;

// Runs the event loop in real time until `done`, for at most `ms`.
bool spinFor(const std::function<bool()>& done, int ms) {
  // The condition is asked once more after the wait, so the result tells the state at return,
  // whether the wait ended early or ran out of time.
  vusk::test::waitUntil(done, ms);
  return done();
}

// Returns the first built-in skin other than classic whose forcesDark matches, or an empty string
// when none does. Tests choose skins by this trait, so they don't depend on particular ids.
std::string skinWhere(bool forcesDark) {
  for (const ui::Skin* s : ui::builtInSkins())
    if (s->id != "classic" && s->forcesDark == forcesDark) return std::string(s->id);
  return {};
}

// Holds the model's surroundings as members, so a test can prepare them, tap a row and then read
// what was opened, launched, shown or stored.
class SettingsPage : public test::TempDirFixture {
 protected:
  // The base runs first because tempPath is needed for the preferences file. The current skin id
  // is saved before classic replaces it, so TearDown can put it back.
  void SetUp() override {
    TempDirFixture::SetUp();
    test::useTestLanguage("en");
    globalAppState() = GlobalAppState{};
    SharedPreferences::forgetInstances();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
    developerModeNotifier(*prefs).set(false);
    previousSkin = std::string(ui::buildTimeSkinId());
    ui::setBuildTimeSkinId("classic");
  }
  void TearDown() override {
    // The page is dropped first, while the skin, the preferences and the temporary directory it
    // was built on are still in place.
    page_.reset();
    ui::setBuildTimeSkinId(previousSkin);
    developerModeNotifier(*prefs).set(false);
    test::resetTestLanguage();
    TempDirFixture::TearDown();
  }
  // Builds the page on first use and keeps it afterwards. A test must therefore set hooks,
  // loopbackOffered and the skin before its first call to page(), keys(), row() or tap(). exeDir
  // is different: its lambda reads the member at each call, so a later change still counts.
  SettingsPageModel& page() {
    if (!page_) {
      SettingsPageOpeners o;
      o.openPage = [this](QString page, QString) { opened << page; };
      o.openOverrideEditor = [this](std::string id) { editorFor.push_back(id); };
      o.executableDir = [this] { return exeDir; };
      // Only records the path and reports success, so no process is started.
      o.launch = [this](std::filesystem::path p) {
        launched.push_back(p);
        return true;
      };
      o.offersLoopbackTool = loopbackOffered;
      page_ = std::make_unique<SettingsPageModel>(SettingsPageParts{
          container, *prefs, clock, control, [] { return nullptr; }, hooks, o, "1.2.3"});
    }
    return *page_;
  }
  QStringList keys(const char* section) { return page().rowKeys(QString::fromLatin1(section)); }
  // A missing key fails the test but yields an empty row, so the checks that follow still run
  // instead of dereferencing null.
  const NetworkRow& row(const char* key) {
    const NetworkRow* r = page().row(QString::fromLatin1(key));
    EXPECT_NE(r, nullptr) << key;
    static const NetworkRow none;
    return r ? *r : none;
  }
  // Waits for the whole action, dialog answer included, so the next line of a test can check the
  // result. An answer must be queued before the tap.
  void tap(const char* key) { test::awaitTask(page().tapRowAndWait(QString::fromLatin1(key))); }
  void app(const std::function<void(AppSettingProps&)>& change) {
    updateAppSettings(container, change);
  }
  const AppSettingProps& appNow() { return container.read(holders::appSettingProvider); }

  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
  QuietControl control;
  SettingsActionHooks hooks;
  test::DialogRecorder dialogs;
  test::ToastCapture toasts;
  std::filesystem::path exeDir;
  QStringList opened;
  std::vector<std::string> editorFor;
  std::vector<std::filesystem::path> launched;
  // As on Windows, where the loopback tool exists.
  bool loopbackOffered = true;
  std::string previousSkin;
  std::unique_ptr<SettingsPageModel> page_;
};

TEST_F(SettingsPage, SectionsFollowTheSkinAndTheFlags) {
  const std::string darkSkin = skinWhere(true);
  const std::string lightSkin = skinWhere(false);
  ASSERT_FALSE(darkSkin.empty());
  ASSERT_FALSE(lightSkin.empty());
  // coreTail is compared with the end of its section only, while general and about are compared
  // whole.
  struct Case {
    std::string skin;
    bool autoLaunch, developer, logCapture;
    QStringList general, coreTail, about;
  };
  const QStringList plainTail = {"flushFakeIp", "updateGeoDatabase"};
  const QStringList devTail = {"updateGeoDatabase", "logCapture", "logLevel", "exportLogs",
                               "disableDevMode"};
  // Read together, the cases show what each row depends on. themeColor is absent under classic and
  // themeMode under a skin that forces dark. silentLaunch appears only with autoLaunch on. logs
  // needs both flags: the second case has logCapture without developer mode and shows none, while
  // the fourth has both and shows it first.
  const std::vector<Case> cases = {
      {"classic",
       false,
       false,
       false,
       {"themeMode", "language", "autoLaunch", "autoRun"},
       plainTail,
       {"about", "checkForUpdate"}},
      {lightSkin,
       true,
       false,
       true,
       {"themeMode", "themeColor", "language", "autoLaunch", "silentLaunch", "autoRun"},
       plainTail,
       {"about", "checkForUpdate"}},
      {darkSkin,
       false,
       true,
       false,
       {"themeColor", "language", "autoLaunch", "autoRun"},
       devTail,
       {"about", "checkForUpdate"}},
      {darkSkin,
       false,
       true,
       true,
       {"themeColor", "language", "autoLaunch", "autoRun"},
       devTail,
       {"logs", "about", "checkForUpdate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    // Without the reset, keys() would go on using the page built for the previous case; now the
    // next call builds one under the new skin.
    page_.reset();
    ui::setBuildTimeSkinId(c.skin);
    developerModeNotifier(*prefs).set(c.developer);
    app([&](AppSettingProps& s) {
      s.autoLaunch = c.autoLaunch;
      s.logCapture = c.logCapture;
    });
    EXPECT_EQ(keys("general"), c.general);
    EXPECT_EQ(keys("network"),
              (QStringList{"basicConfig", "proxyChain", "appRouting", "customRules", "loopback"}));
    const QStringList core = keys("coreAndDiagnostics");
    EXPECT_EQ(core.mid(0, 5), (QStringList{"realtimeMonitor", "connections", "dnsQuery",
                                           "ruleMatch", "unlockCheck"}));
    // Takes as many rows from the end as the tail has: with 11 rows and the 5 of devTail, mid(6)
    // gives the last 5. Rows between the head and the tail are not compared.
    EXPECT_EQ(core.mid(core.size() - c.coreTail.size()), c.coreTail);
    EXPECT_EQ(keys("about"), c.about);
  }
  EXPECT_EQ(row("about").subtitle, "Tolvi v1.2.3");
}

// One page serves the whole test, with no reset, so each changed list comes from a model that was
// already built.
TEST_F(SettingsPage, WatchedFlagsChangeTheListAtOnce) {
  developerModeNotifier(*prefs).set(true);
  EXPECT_FALSE(keys("general").contains("silentLaunch"));
  app([](AppSettingProps& s) { s.autoLaunch = true; });
  EXPECT_EQ(keys("general").indexOf("silentLaunch"), keys("general").indexOf("autoLaunch") + 1);
  // The logCapture row is listed only in developer mode, which is why the flag is turned on first.
  // The tap then supplies the second condition for the logs row.
  tap("logCapture");
  EXPECT_TRUE(appNow().logCapture);
  EXPECT_EQ(keys("about").first(), "logs");
  app([](AppSettingProps& s) { s.autoLaunch = false; });
  EXPECT_FALSE(keys("general").contains("silentLaunch"));
  EXPECT_FALSE(appNow().silentLaunch);
  // logCapture is still on here, so the logs row goes away through the developer flag alone.
  developerModeNotifier(*prefs).set(false);
  EXPECT_EQ(keys("about"), (QStringList{"about", "checkForUpdate"}));
  // Above the main shell no bar takes room: 20 below the last section.
  EXPECT_EQ(page().bottomSpace(), 20);
}

// Each language shows by its own name, in the tile and in the dialog, whatever the language in
// force; a stored tag of no catalogue language shows as it is.
TEST_F(SettingsPage, LanguageDefaultStoresNullAndADismissalKeepsTheLocale) {
  app([](AppSettingProps& s) { s.locale = "zh-CN"; });
  EXPECT_EQ(row("language").subtitle, "中文");
  // Answers are queued ahead of the tap; an empty optional stands for a dialog closed without a
  // choice.
  dialogs.answers.push_back(std::nullopt);  // dismissed
  tap("language");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  const QVariantMap d = dialogs.shown[0].properties;
  EXPECT_EQ(d.value("options").toStringList(),
            (QStringList{"Default", "English", "日本語", "Русский", "中文"}));
  EXPECT_EQ(d.value("currentIndex").toInt(), 4);  // "zh-CN" and "zh_CN" parse alike
  EXPECT_EQ(appNow().locale, std::optional<std::string>("zh-CN"));

  // The answer is an index into the options: 0 clears the stored locale to null, and 1 stores
  // "en".
  dialogs.answers.push_back(QVariant(0));  // "Default"
  tap("language");
  EXPECT_EQ(appNow().locale, std::nullopt);
  EXPECT_EQ(row("language").subtitle, "Default");
  dialogs.answers.push_back(QVariant(1));
  tap("language");
  EXPECT_EQ(appNow().locale, std::optional<std::string>("en"));
  EXPECT_EQ(row("language").subtitle, "English");
  app([](AppSettingProps& s) { s.locale = "ja"; });
  EXPECT_EQ(row("language").subtitle, "日本語");
  app([](AppSettingProps& s) { s.locale = "de_DE"; });
  EXPECT_EQ(row("language").subtitle, "de_DE");
}

TEST_F(SettingsPage, StoredSystemThemeReadsDarkAndAPickStoresTheMode) {
  // The callback gets the config as const, so it changes a copy and returns that as the new state.
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.themeProps.themeMode = ThemeMode::system;
    return next;
  });
  EXPECT_EQ(row("themeMode").subtitle, "Dark");
  dialogs.answers.push_back(std::nullopt);
  tap("themeMode");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].properties.value("options").toStringList(),
            (QStringList{"Light", "Dark"}));
  // The options have no entry for system, so the stored value preselects Dark at index 1, in line
  // with the subtitle.
  EXPECT_EQ(dialogs.shown[0].properties.value("currentIndex").toInt(), 1);
  // Closing the dialog must leave system stored; writing back the preselected Dark would lose it.
  EXPECT_EQ(container.read(holders::themeSettingProvider).themeMode, ThemeMode::system);
  dialogs.answers.push_back(QVariant(0));
  tap("themeMode");
  EXPECT_EQ(container.read(holders::themeSettingProvider).themeMode, ThemeMode::light);
  EXPECT_EQ(row("themeMode").subtitle, "Light");
}

TEST_F(SettingsPage, CustomRulesNeedAProfile) {
  // No profile is current yet, so the tap ends in a toast and never reaches openOverrideEditor.
  tap("customRules");
  EXPECT_TRUE(editorFor.empty());
  EXPECT_EQ(toasts.texts(), QStringList{"Please import a subscription before setting rules"});
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.currentProfileId = "p1";
    return next;
  });
  tap("customRules");
  // Exactly one entry: the earlier tap added nothing, and this one passes on the id of the current
  // profile.
  EXPECT_EQ(editorFor, std::vector<std::string>{"p1"});
  tap("basicConfig");
  EXPECT_EQ(opened, QStringList{"basicConfig"});
}

TEST_F(SettingsPage, FlushWithoutACoreFails) {
  tap("flushFakeIp");
  // Asserted because back() on an empty list is undefined.
  ASSERT_FALSE(toasts.toasts.empty());
  EXPECT_EQ(toasts.toasts.back().text, "Flush failed (core not running?)");
  EXPECT_EQ(toasts.toasts.back().kind, ToastKind::error);
}

// The loopback exemption tool exists only on Windows: elsewhere its tile is not offered.
TEST_F(SettingsPage, LoopbackToolIsOfferedOnlyWhereItExists) {
#ifdef Q_OS_WIN
  // Checks a default-constructed value, since the fixture always overwrites this flag with
  // loopbackOffered.
  EXPECT_TRUE(SettingsPageOpeners{}.offersLoopbackTool);
#else
  EXPECT_FALSE(SettingsPageOpeners{}.offersLoopbackTool);
#endif
  // Must come before the first keys() call, which copies the flag into the page's openers.
  loopbackOffered = false;
  EXPECT_EQ(keys("network"),
            (QStringList{"basicConfig", "proxyChain", "appRouting", "customRules"}));
  EXPECT_EQ(page().row(QStringLiteral("loopback")), nullptr);
}

TEST_F(SettingsPage, LoopbackToolStartsOnlyWhenItIsThere) {
  exeDir = tempPath("bin");
  std::filesystem::create_directories(exeDir);
  // The directory exists but is empty, so the tap shows a dialog naming the file and launches
  // nothing.
  tap("loopback");
  EXPECT_TRUE(launched.empty());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].properties.value("title").toString(), "Loopback unlock tool");
  EXPECT_EQ(dialogs.shown[0].properties.value("content").toString(),
            "EnableLoopback.exe not found");
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // next tap. One byte of content is enough for the tool to count as present.
  std::ofstream(exeDir / "EnableLoopback.exe") << "x";
  tap("loopback");
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], exeDir / "EnableLoopback.exe");
  // Still one dialog, the one from the first tap: a successful launch shows none.
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

// While the update check runs its tile reads "Checking for updates…" with the ring in place
// of its icon; both go back when it ends.
TEST_F(SettingsPage, TheUpdateTileShowsTheRingWhileTheCheckRuns) {
  auto release = std::make_shared<bool>(false);
  // The hook polls the shared flag every 5 ms, which keeps the check running for as long as the
  // test wants. It is set before the page is built. A coroutine lambda reads its captures from the
  // closure object, so that object must live until the loop ends.
  hooks.checkForUpdate = [release]() -> QCoro::Task<UpdateCheckOutcome> {
    while (!*release) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return UpdateCheckOutcome{};
  };
  EXPECT_FALSE(row("checkForUpdate").busy);
  // Uses tapRow, not tap(): waiting for the action here would never return, because release is set
  // only further down.
  page().tapRow(QStringLiteral("checkForUpdate"));
  ASSERT_TRUE(spinFor([&] { return row("checkForUpdate").busy; }, 2000));
  EXPECT_EQ(row("checkForUpdate").title, "Checking for updates…");
  // The busy state belongs to the tapped row and must not spread to another one.
  EXPECT_FALSE(row("updateGeoDatabase").busy);
  *release = true;
  ASSERT_TRUE(spinFor([&] { return !row("checkForUpdate").busy; }, 2000));
  EXPECT_EQ(row("checkForUpdate").title, "Check for updates");
  // A default-constructed outcome is reported as having no newer version.
  EXPECT_EQ(toasts.texts().back(), "You're on the latest version");
}

// Every tile leads with an icon the kit knows; the colour tile ends with the current colour.
TEST_F(SettingsPage, EveryTileHasAKnownIconAndTheColourTileItsSwatch) {
  // A skin that doesn't force dark, with all three flags on, shows both theme rows, silentLaunch,
  // logs and the developer rows, so the loop covers the optional tiles too.
  ui::setBuildTimeSkinId(skinWhere(false));
  developerModeNotifier(*prefs).set(true);
  app([](AppSettingProps& s) {
    s.autoLaunch = true;
    s.logCapture = true;
  });
  int rows = 0;
  for (const NetworkSection& s : page().builtSections())
    for (const NetworkRow& r : s.rows) {
      SCOPED_TRACE(r.key.toStdString());
      ++rows;
      ASSERT_FALSE(r.icon.isEmpty());
      EXPECT_TRUE(ui::stockIcon(r.icon.toStdString()).has_value()) << r.icon.toStdString();
      // Holds in both directions: themeColor must have a swatch and every other row must have
      // none.
      EXPECT_EQ(r.swatch.isEmpty(), r.key != QLatin1String("themeColor"));
    }
  // By section: 6 general, 5 network, 11 core and diagnostics, 3 about, so 25 in all. Adding or
  // removing a tile means changing this sum.
  EXPECT_EQ(rows, 6 + 5 + 11 + 3);
  EXPECT_EQ(row("themeColor").swatch, "#2563EB");
  // The value has eight hex digits and the tile shows the last six: 0xFFFF7A1A reads "#FF7A1A",
  // without the leading FF. It doesn't fit a signed 32-bit integer, hence the 64-bit type. The
  // same page is read before and after, so the swatch must follow the holder.
  container.holder(holders::brandColorHolder).set(std::optional<std::int64_t>(0xFFFF7A1A));
  EXPECT_EQ(row("themeColor").swatch, "#FF7A1A");
  EXPECT_EQ(row("themeColor").subtitle, "#FF7A1A");
}

}  // namespace
}  // namespace vusk::screens::settings

namespace vusk::screens::settings {
namespace {

// The tiles write whole documents: every key in its order, nulls included.
TEST(SettingsJsonForms, AppSettingsAndThemeWriteEveryKeyInOrder) {
  // Keys are gathered by iteration and compared as a sequence, so a moved key fails just as a
  // missing one does. The expected order isn't alphabetical, so a JSON type that sorts its keys
  // would fail too.
  const Json app = toJson(AppSettingProps{});
  std::vector<std::string> keys;
  for (auto it = app.begin(); it != app.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{
                "locale", "onlyStatisticsProxy", "autoLaunch", "silentLaunch", "autoRun",
                "openLogs", "closeConnections", "testUrl", "isAnimateToPage", "autoCheckUpdate",
                "showLabel", "disclaimerAccepted", "minimizeOnExit", "hidden", "developerMode",
                "logCapture", "recoveryStrategy", "nodeSortByDelay", "nodeHideTimeout"}));
  // An unset locale is written as an explicit null; the key is not left out.
  EXPECT_TRUE(app["locale"].is_null());
  const Json theme = toJson(ThemeProps{});
  // The vector is reused, so the app setting keys must be cleared before the theme keys are
  // gathered.
  keys.clear();
  for (auto it = theme.begin(); it != theme.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"primaryColor", "primaryColors", "themeMode",
                                            "schemeVariant", "pureBlack"}));
}

}  // namespace
}  // namespace vusk::screens::settings
