// The tray: the two menu shapes in the table's order, the status line's node walk, the light
// updates that keep the menu, the rebuild on a language change, the speed line under a fixed
// tooltip, the item actions on zero-delay timers, the connectivity test and the catch-all rule
// read against the stand-in core, the failure log, and the close that minimises without a
// notification area.

#include "shell/tray/tray_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fstream>

#include "core/controller_client.h"
#include "core/rule_pages.h"
#include "core/rules_view.h"
#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "l10n/catalogue_message_source.h"
#include "l10n/message_lookup.h"
#include "recording_tray.h"
#include "settings_actions/window_listener.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "support/await.h"
#include "support/fake_window_manager.h"
#include "support/issue_capture.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "support/test_language.h"
#include "testbed/core/testbed_core.h"

namespace vusk {
namespace {

using shell::TrayManager;
using TrayJson = nlohmann::json;

// Every action the menu asks for, by name.
struct RecordingActions final : shell::TrayActions {
  // Each override appends one string here, so a test can check which actions ran, with what value
  // and in what order. Tests clear the list between steps, while the settings objects below keep
  // their changes for the whole test.
  QStringList calls;
  ClashConfig clash;
  NetworkProps network;
  AppSettingProps app;
  QString clipboard;
  void showMainWindow() override { calls << "showMainWindow"; }
  void recoverTunHelperOnConnect() override { calls << "recoverTunHelper"; }
  void updateStatus(bool connect) override {
    calls << QStringLiteral("updateStatus:%1").arg(connect ? "true" : "false");
  }
  void changeOutboundMode(Mode mode) override {
    calls << QStringLiteral("mode:") + name(enumName(mode));
  }
  void clearTunPending() override { calls << "clearTunPending"; }
  // The patch runs against the stored config before the entry is made, so the recorded value is
  // the one after the change. A click on TUN over a fresh ClashConfig therefore gives "tun:true".
  // The network and application settings overrides record their results the same way.
  void updatePatchClashConfig(const std::function<void(ClashConfig&)>& patch) override {
    patch(clash);
    calls << QStringLiteral("tun:%1").arg(clash.tun.enable ? "true" : "false");
  }
  void scheduleSavePreferences() override { calls << "save"; }
  void updateNetworkSettings(const std::function<void(NetworkProps&)>& patch) override {
    patch(network);
    calls << QStringLiteral("systemProxy:%1").arg(network.systemProxy ? "true" : "false");
  }
  void updateAppSettings(const std::function<void(AppSettingProps&)>& patch) override {
    patch(app);
    calls << QStringLiteral("autoLaunch:%1").arg(app.autoLaunch ? "true" : "false");
  }
  void copyProxyEnvironment(int port) override {
    // The vusk:: prefix is needed: inside this member the bare name would find the member itself,
    // which takes only a port. The callback puts the text in a field, so the test can read it
    // there.
    vusk::copyProxyEnvironment(port, [this](const QString& t) { clipboard = t; });
    calls << QStringLiteral("copy:%1").arg(port);
  }
  // The length is passed along because a string_view need not end in a zero byte.
  static QString name(std::string_view v) {
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
  }
  void requestQuit(QuitSource source) override {
    calls << QStringLiteral("quit:") + name(enumName(source));
  }
};

// Builds a group whose members all share one type. Without a choice in now, the node walk has
// nowhere to go on from this group, which the Smart group case relies on. The choice is not
// checked against the members, so a test can name a node outside the list.
Group group(std::string name, GroupType type, std::vector<std::string> members,
            std::optional<std::string> now = std::nullopt, std::string memberType = "ss") {
  Group g;
  g.name = std::move(name);
  g.type = type;
  for (auto& m : members) g.all.push_back(Proxy{m, memberType, std::nullopt});
  g.now = std::move(now);
  return g;
}

// In global mode the walk goes from GLOBAL to Proxy and ends at "HK & 01". The ampersand is
// deliberate: the status line has to show it doubled. The locale is part of the state because a
// change of it makes the manager rebuild its menu.
TrayState connectedState(Mode mode = Mode::global) {
  TrayState s;
  s.isStart = true;
  s.mode = mode;
  s.port = 7890;
  s.locale = "en";
  s.groups = {group("GLOBAL", GroupType::Selector, {"Proxy", "DIRECT"}, "Proxy"),
              group("Proxy", GroupType::Selector, {"HK & 01", "JP 01"}, "HK & 01")};
  return s;
}

// The English catalogue, or another language, as the running app has it.
void useLanguage(const char* tag) { loadAppMessages(*parseLocaleTag(QString::fromLatin1(tag))); }

class TrayTest : public test::TempDirFixture {
 protected:
  // The application state and configuration are global and outlive a test, so each one starts by
  // replacing them. The English catalogue is loaded before any menu is built, since the expected
  // labels are its texts.
  void SetUp() override {
    TempDirFixture::SetUp();
    globalAppState().appState = AppState{};
    globalAppState().config = defaultConfig();
    installCatalogueMessageSource();
    useLanguage("en");
    assets = QString::fromStdString(tempPath("data/flutter_assets").string());
    // The recording platform loads only the image paths listed here. Just the absolute path under
    // the asset folder is listed, so a manager that asked for another path first would show up in
    // iconLoads.
    platform.loadable = {assets + QStringLiteral("/assets/images/icon.ico")};
  }
  // The tray goes first, while the language and the objects it was built over are still in place.
  void TearDown() override {
    tray.reset();
    test::resetTestLanguage();
    TempDirFixture::TearDown();
  }
  // The manager is made on the first call and kept. The core argument counts only in that call, so
  // a test that needs a core passes it the first time and may leave it out later without losing
  // it.
  TrayManager& manager(ControllerSource core = nullptr) {
    if (!tray)
      tray = std::make_unique<TrayManager>(clock, container, platform, actions, core, assets);
    return *tray;
  }
  // Usable only after an update has made an icon, since it dereferences the last one the platform
  // created.
  test::RecordingTrayIcon& icon() { return *platform.last; }
  QStringList lines() { return icon().lines(); }
  // Connected means that runTime holds a value, here 1; an empty optional means disconnected. This
  // sets the container's side only, and the TrayState given to updateTray carries its own isStart.
  void setConnected(bool on) {
    setAppStateField(container, &AppState::runTime,
                     on ? std::optional<std::int64_t>(1) : std::optional<std::int64_t>());
  }

  VirtualClock clock;
  state::Container container;
  test::RecordingTrayPlatform platform;
  RecordingActions actions;
  QString assets;
  // Declared last so that it is destroyed before the clock, container, platform and actions passed
  // to its constructor.
  std::unique_ptr<TrayManager> tray;
};

TEST_F(TrayTest, DisconnectedMenuHasNineItemsAndFourSeparators) {
  TrayState s;
  s.locale = "en";
  manager().updateTray(s);
  EXPECT_EQ(lines(),
            (QStringList{"Disconnected", "-", "Show", "Start", "-", "Rule", "Global", "Direct", "-",
                         "Auto launch", "Copying environment variables", "-", "Exit"}));
  EXPECT_EQ(icon().tooltip, QStringLiteral("Tolvi Tolvi"));
  EXPECT_TRUE(icon().visible);
  // The info line is disabled; Start is a check item that never shows a mark.
  EXPECT_FALSE(icon().menu->entry(0).enabled);
  const auto& start = icon().menu->entry(icon().indexOf("Start"));
  EXPECT_EQ(start.kind, shell::TrayMenuEntry::Kind::checkItem);
  EXPECT_FALSE(start.checked);
  EXPECT_TRUE(icon().menu->entry(icon().indexOf("Rule")).checked);
  // The image comes from the asset folder beside the executable, once.
  manager().updateTray(s);
  // Two updates with the same state give one image load, one tooltip set and one icon, so repeated
  // states do not reach the native tray again.
  EXPECT_EQ(icon().iconLoads, QStringList{assets + "/assets/images/icon.ico"});
  EXPECT_EQ(icon().tooltipSets, 1);
  EXPECT_EQ(platform.creates, 1);
}

TEST_F(TrayTest, ConnectedMenuHasThirteenItemsAndFiveSeparatorsInTheTablesOrder) {
  TrayState s = connectedState();
  s.tunEnable = true;
  s.autoLaunch = true;
  manager().updateTray(s);
  EXPECT_EQ(lines(), (QStringList{"Connected: HK && 01", "↓ 0 B/s    ↑ 0 B/s", "Connectivity Test",
                                  "-", "Show", "Stop", "-", "Rule", "Global", "Direct", "-", "TUN",
                                  "System proxy", "-", "Auto launch",
                                  "Copying environment variables", "-", "Exit"}));
  const auto& menu = *icon().menu;
  // Fixed positions work here because a connected menu always opens with the status line, the
  // speed line and the connectivity test, at 0, 1 and 2. Their labels change with the state, so
  // looking them up by text would be fragile.
  EXPECT_FALSE(menu.entry(1).enabled);  // speed line
  EXPECT_TRUE(menu.entry(2).enabled);   // connectivity test
  EXPECT_TRUE(menu.entry(icon().indexOf("Global")).checked);
  EXPECT_FALSE(menu.entry(icon().indexOf("Rule")).checked);
  EXPECT_TRUE(menu.entry(icon().indexOf("TUN")).checked);
  EXPECT_FALSE(menu.entry(icon().indexOf("System proxy")).checked);
  EXPECT_TRUE(menu.entry(icon().indexOf("Auto launch")).checked);
  // Each ampersand is doubled on its own, without treating an existing pair as already escaped:
  // the three in the input become six.
  EXPECT_EQ(shell::escapeMenuLabel("R&D && Co"), QStringLiteral("R&&D &&&& Co"));
}

TEST_F(TrayTest, DirectModeShowsDirectAndTestsDirect) {
  TrayState s = connectedState(Mode::direct);
  manager().updateTray(s);
  EXPECT_EQ(lines().first(), QStringLiteral("Connected: Direct"));
  // The test measures DIRECT itself (no core here: "core not running").
  manager().runTrayConnectivityTest();
  EXPECT_EQ(lines()[2], QStringLiteral("Connectivity Test: core not running"));
  // No result: the delay map gains nothing (an absent entry and no value are the same).
  const auto& delays = container.read(holders::delayDataSourceProvider);
  const std::string url = container.read(holders::appSettingProvider).testUrl;
  EXPECT_FALSE(delays.contains(url));
}

TEST(TrayNodeWalk, FollowsGroupsAndGivesUpOnLongChainsAndCycles) {
  const TextMap<std::string> none;
  std::vector<Group> chain;
  // GLOBAL -> C1 -> ... -> C<n> -> node: n + 1 groups walked.
  auto makeChain = [](int groups) {
    // makeChain(n) returns exactly n groups: GLOBAL and C1 to C(n-1). For n = 3 the choices run
    // GLOBAL to C1, C1 to C2, and C2 to "node", because i + 1 < 3 fails at i = 2.
    std::vector<Group> out;
    out.push_back(group("GLOBAL", GroupType::Selector, {"C1"}, "C1"));
    for (int i = 1; i < groups; ++i) {
      const std::string next = i + 1 < groups ? "C" + std::to_string(i + 1) : "node";
      out.push_back(group("C" + std::to_string(i), GroupType::Selector, {next}, next));
    }
    return out;
  };
  // These two lines pin the limit from both sides: 16 groups, GLOBAL with C1 to C15, still reach
  // the node, while one group more gives no result. The cycle below ends by giving no result as
  // well.
  EXPECT_EQ(shell::resolveTrayNode(makeChain(16), none, Mode::global, std::nullopt),
            std::optional<std::string>("node"));
  EXPECT_EQ(shell::resolveTrayNode(makeChain(17), none, Mode::global, std::nullopt), std::nullopt);
  const std::vector<Group> cycle{group("GLOBAL", GroupType::Selector, {"A"}, "A"),
                                 group("A", GroupType::Selector, {"B"}, "B"),
                                 group("B", GroupType::Selector, {"A"}, "A")};
  EXPECT_EQ(shell::resolveTrayNode(cycle, none, Mode::global, std::nullopt), std::nullopt);

  // GLOBAL chooses Pick and Pick chooses n1, so a walk that starts at GLOBAL ends at n1 unless a
  // saved choice steps in. Auto has members but no current choice, which is what makes it end at
  // its own name.
  const std::vector<Group> groups{group("GLOBAL", GroupType::Selector, {"Auto", "Pick"}, "Pick"),
                                  group("Pick", GroupType::Selector, {"n1", "n2"}, "n1"),
                                  group("Auto", GroupType::Smart, {"n1", "n2"})};
  struct Case {
    const char* what;
    Mode mode;
    std::optional<QString> target;
    TextMap<std::string> saved;
    std::optional<std::string> node;
  };
  // The saved choice wins over the group's own: with Pick saved as n2, the walk gives n2 although
  // Pick reports n1. In the fourth case n2 is a node and not a group, so the walk falls back to
  // GLOBAL, then Pick, then n1. Direct mode gives no node whatever the groups say.
  const std::vector<Case> cases{
      {"direct mode", Mode::direct, std::nullopt, {}, std::nullopt},
      {"global through the saved choice", Mode::global, std::nullopt, {{"Pick", "n2"}}, "n2"},
      {"rule mode from the catch-all target", Mode::rule, QString("Pick"), {}, "n1"},
      {"a target that is no group starts at GLOBAL", Mode::rule, QString("n2"), {}, "n1"},
      {"no target starts at GLOBAL", Mode::rule, std::nullopt, {}, "n1"},
      {"a Smart group with no member stands for itself", Mode::rule, QString("Auto"), {}, "Auto"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::resolveTrayNode(groups, c.saved, c.mode, c.target), c.node) << c.what;
  // With neither a group named by the target nor a GLOBAL group to fall back on, there is no start
  // for the walk and the result is empty.
  EXPECT_EQ(shell::resolveTrayNode({group("Pick", GroupType::Selector, {"n1"}, "n1")}, none,
                                   Mode::rule, QString("x")),
            std::nullopt);
}

TEST_F(TrayTest, TooLongAChainOrACycleReadsConnected) {
  TrayState s = connectedState();
  // GLOBAL and A choose each other, so no node is found. The status line then drops the name and
  // still says that the connection is up.
  s.groups = {group("GLOBAL", GroupType::Selector, {"A"}, "A"),
              group("A", GroupType::Selector, {"GLOBAL"}, "GLOBAL")};
  manager().updateTray(s);
  EXPECT_EQ(lines().first(), QStringLiteral("Connected"));
}

TEST(TrayConnectivity, LabelsOfTheDelayValues) {
  struct Case {
    std::optional<std::int64_t> value;
    const char* text;
  };
  // Only -2 reads as failed; zero and the other negative values read as timed out. An empty value
  // is a case of its own, meaning that there was no core to ask.
  for (const auto& c : std::vector<Case>{{std::nullopt, "Connectivity Test: core not running"},
                                         {120, "Connectivity Test: 120 ms"},
                                         {-2, "Connectivity Test: failed"},
                                         {0, "Connectivity Test: timed out"},
                                         {-1, "Connectivity Test: timed out"},
                                         {-7, "Connectivity Test: timed out"}})
    EXPECT_EQ(shell::trayConnectivityLabel(c.value), QString::fromUtf8(c.text));
}

TEST_F(TrayTest, ModeAndTogglesKeepTheMenuALanguageChangeRebuildsIt) {
  TrayState s = connectedState();
  manager().updateTray(s);
  // This is a second owner of the menu, not just a look at it. It allows the pointer comparisons
  // below and keeps the old menu alive, so that its use count can be read after the manager has
  // let go.
  const auto first = icon().menu;
  ASSERT_EQ(manager().menuBuilds(), 1);
  s.mode = Mode::rule;
  s.systemProxy = true;
  manager().updateTray(s);
  EXPECT_EQ(manager().menuBuilds(), 1);
  EXPECT_EQ(icon().menu, first);
  EXPECT_TRUE(first->entry(icon().indexOf("Rule")).checked);
  EXPECT_FALSE(first->entry(icon().indexOf("Global")).checked);
  EXPECT_TRUE(first->entry(icon().indexOf("System proxy")).checked);

  // A kept test result survives nothing but a language change or a disconnect.
  manager().runTrayConnectivityTest();  // no core: "core not running"
  EXPECT_EQ(lines()[2], QStringLiteral("Connectivity Test: core not running"));
  useLanguage("zh_CN");
  s.locale = "zh_CN";
  manager().updateTray(s);
  EXPECT_EQ(manager().menuBuilds(), 2);
  EXPECT_NE(icon().menu, first);
  EXPECT_EQ(lines()[2], QStringLiteral("连通性测试"));
  EXPECT_TRUE(lines().contains(QStringLiteral("退出")));
  // The old menu is released after the new one is in place, on a zero-delay timer.
  EXPECT_GE(first.use_count(), 2);
  // Before the timers run, the count is at least two: this test's pointer and one still held on
  // the tray's side. Running the due timer drops the latter and leaves 1. Releasing the menu at
  // once would fail the check above this line.
  clock.runDue();
  EXPECT_EQ(first.use_count(), 1);
}

TEST_F(TrayTest, TheTooltipStaysTheNameWhileTheSpeedLineFollowsTheTraffic) {
  manager().updateTray(connectedState());
  // The hooks are taken once and used across the rebuild and the disconnect below, so they must
  // keep working when the menu behind them is replaced.
  const TrayUpdateHooks hooks = manager().updateHooks();
  TrafficSample sample;
  // Units step by 1024: 1536 / 1024 gives 1.5 KB/s, and 3 * 1024 * 1024 gives 3 MB/s with no
  // trailing decimals.
  sample.down.value = 1536;
  sample.up.value = 3 * 1024 * 1024;
  updateTrayState(sample, hooks);
  EXPECT_EQ(lines()[1], QStringLiteral("↓ 1.5 KB/s    ↑ 3 MB/s"));
  sample.down.value = 0;
  updateTrayState(sample, hooks);
  EXPECT_EQ(lines()[1], QStringLiteral("↓ 0 B/s    ↑ 3 MB/s"));
  EXPECT_EQ(icon().tooltip, QStringLiteral("Tolvi Tolvi"));
  EXPECT_EQ(icon().tooltipSets, 1);
  // A rebuild while connected shows the stored sample; a disconnect forgets it.
  useLanguage("ru");
  TrayState s = connectedState();
  s.locale = "ru";
  manager().updateTray(s);
  EXPECT_EQ(lines()[1], QStringLiteral("↓ 0 B/s    ↑ 3 MB/s"));
  // The last sample still has 3 MB/s going up. After the disconnect and the empty update, the next
  // connected menu has to start from zero on both sides, or it would show the speed of the
  // connection before.
  s.isStart = false;
  manager().updateTray(s);
  updateTrayState(std::nullopt, hooks);  // what the app passes while disconnected
  s.isStart = true;
  manager().updateTray(s);
  EXPECT_EQ(lines()[1], QStringLiteral("↓ 0 B/s    ↑ 0 B/s"));
  EXPECT_EQ(icon().tooltip, QStringLiteral("Tolvi Tolvi"));
}

TEST_F(TrayTest, ItemActionsRunOnAZeroDelayTimer) {
  TrayState s;
  s.locale = "en";
  s.port = 7890;
  manager().updateTray(s);
  // Only a timer is queued by the click. The action runs in runDue, and until then neither the
  // calls nor the menu's marks have changed.
  icon().click("Start");
  EXPECT_TRUE(actions.calls.isEmpty());  // never inside the native callback
  EXPECT_FALSE(icon().menu->entry(icon().indexOf("Start")).checked);
  clock.runDue();
  EXPECT_EQ(actions.calls, (QStringList{"updateStatus:true", "recoverTunHelper"}));
  actions.calls.clear();

  // The five clicks and the activation queue up together and then run in the order they were made.
  // The info line adds no call, while activating the icon adds two: showing the window and
  // recovering the helper.
  icon().click("Copying environment variables");
  icon().click("Global");
  icon().click("Auto launch");
  icon().click("Exit");
  icon().click("Disconnected");  // an info line does nothing
  // An empty std::function throws when called, so the handler is tested first; if it were unset,
  // the missing calls would fail the comparison below.
  if (icon().onActivated) icon().onActivated();
  clock.runDue();
  EXPECT_EQ(actions.calls, (QStringList{"copy:7890", "mode:global", "autoLaunch:true", "quit:tray",
                                        "showMainWindow", "recoverTunHelper"}));
  // the line for this machine's terminal
  EXPECT_EQ(actions.clipboard, proxyEnvironmentText(7890, nativeShellSyntax()));
  EXPECT_TRUE(actions.clipboard.contains(QStringLiteral("https_proxy=\"http://127.0.0.1:7890\"")));
  // The state, not the native toggle, decides the mark.
  EXPECT_FALSE(icon().menu->entry(icon().indexOf("Global")).checked);
  EXPECT_TRUE(icon().menu->entry(icon().indexOf("Rule")).checked);

  // Connected: stop disconnects; TUN off clears the pending flag before it flips.
  setConnected(true);
  manager().updateTray(connectedState());
  actions.calls.clear();
  // The item flips the stored value, so starting from false fixes the expected "systemProxy:true".
  // The TUN click makes three calls in a fixed order: clear the pending flag, change the
  // configuration, then schedule the save.
  actions.network.systemProxy = false;
  icon().click("Stop");
  icon().click("TUN");
  icon().click("System proxy");
  clock.runDue();
  EXPECT_EQ(actions.calls, (QStringList{"updateStatus:false", "clearTunPending", "tun:true", "save",
                                        "systemProxy:true"}));
}

TEST_F(TrayTest, FailuresAreLoggedAndReportedOnceAndTheNextStateTriesAgain) {
  test::AppLogCapture log;
  test::IssueCapture issues(clock);
  platform.failCreate = true;
  TrayState s;
  // Both updates fail to create an icon. Each is logged, but together they give a single issue
  // report, so a lasting fault does not send one for every state change.
  manager().updateTray(s);
  manager().updateTray(s);
  EXPECT_EQ(log.count(QStringLiteral("[tray] 更新失败: TrayIcon.create 返回 null")), 2);
  clock.runDue();
  EXPECT_EQ(issues.events.size(), 1u);
  // EXPECT_EQ lets the test go on after a mismatch, so the list is checked again before its first
  // element is read.
  if (!issues.events.empty()) {
    EXPECT_TRUE(issues.events[0].title.startsWith(QStringLiteral("tray_update_failed")))
        << issues.events[0].title.toStdString();
  }

  platform.failCreate = false;
  // Now the icon can be created but no image loads. This failure must not stop the rest of the
  // update: menu and tooltip are still set, and only the image is left for the next state to
  // retry.
  platform.loadable.clear();  // neither icon path loads
  manager().updateTray(s);
  EXPECT_EQ(log.count(QStringLiteral("[tray] 更新失败: 托盘图标加载失败")), 1);
  EXPECT_EQ(icon().iconLoads,
            (QStringList{assets + "/assets/images/icon.ico", "assets/images/icon.ico"}));
  // The menu is there all the same: its Show and Exit are the user's way back and out.
  ASSERT_TRUE(icon().menu);
  EXPECT_EQ(icon().lines().last(), QStringLiteral("Exit"));
  EXPECT_EQ(icon().tooltip, QStringLiteral("Tolvi Tolvi"));
  const auto built = icon().menu;
  // The next state tries the image again, from the bare relative path as the fall-back, and
  // keeps the menu it built.
  platform.last->iconLoads.clear();
  platform.last->loadable = {QStringLiteral("assets/images/icon.ico")};
  // Kept to compare identity: a retry of the image must reuse this icon and not create another
  // beside it.
  auto* first = platform.last;
  manager().updateTray(s);
  EXPECT_EQ(platform.last, first);  // the icon made before is kept
  EXPECT_EQ(icon().iconLoads,
            (QStringList{assets + "/assets/images/icon.ico", "assets/images/icon.ico"}));
  EXPECT_EQ(icon().menu, built);
  EXPECT_EQ(log.count(QStringLiteral("[tray] 更新失败: 托盘图标加载失败")), 1);
  // Once loaded, the image is not loaded again.
  platform.last->iconLoads.clear();
  manager().updateTray(s);
  EXPECT_TRUE(icon().iconLoads.isEmpty());
  clock.runDue();
  // Still the one report from the failed creation: the image failure was written to the log but
  // added no second issue.
  EXPECT_EQ(issues.events.size(), 1u);
}

// Hidden or minimised with no notification area, the window would leave the user no way to end
// the client: the close quits instead.
TEST_F(TrayTest, WithoutANotificationAreaTheCloseButtonQuits) {
  test::AppLogCapture log;
  Throttler throttler{clock};
  Debouncer debouncer{clock};
  // The smallest scheduler the RenderPauser can be built on. It hands back the callbacks it was
  // given and never produces a frame.
  struct Frames final : FrameScheduler {
    FrameCallbacks cb;
    FrameCallbacks callbacks() const override { return cb; }
    void setCallbacks(FrameCallbacks c) override { cb = std::move(c); }
    void scheduleFrame() override {}
  } frames;
  RenderPauser pauser{frames, throttler};
  test::FakeWindowManager wm;
  WindowController controller{wm, pauser};
  // Counts the requests in place of ending the process, which would take the test run with it. The
  // co_return makes the body a coroutine, as its Task return type needs.
  struct NoQuit final : QuitRequests {
    int quits = 0;
    QCoro::Task<void> requestQuit(QuitSource) override {
      ++quits;
      co_return;
    }
  } quit;
  platform.available = false;
  WindowListener listener(container, controller, debouncer, quit, platform, {});
  // Two closes show the difference between acting and logging: each one asks to quit, while the
  // tray message is logged once.
  test::awaitTask(listener.onWindowEvent(QStringLiteral("close")));
  test::awaitTask(listener.onWindowEvent(QStringLiteral("close")));
  EXPECT_FALSE(wm.calls.contains("minimize"));
  EXPECT_FALSE(wm.calls.contains("hide"));
  EXPECT_EQ(quit.quits, 2);
  EXPECT_EQ(log.count(QStringLiteral("[tray] ")), 1);
  // With a tray, the same close hides to it.
  platform.available = true;
  // The same listener now hides the window, so availability is asked at each close and not
  // remembered from the first.
  test::awaitTask(listener.onWindowEvent(QStringLiteral("close")));
  EXPECT_TRUE(wm.calls.contains("hide"));
}

// ------------------------------------------------------------------ against the stand-in core

class TrayOnStandInCore : public TrayTest {
 protected:
  // Both files must be complete before the core starts. Each ofstream is a temporary that is
  // closed at the end of its own statement, so the contents are on disk by then. The faults
  // argument lets a test set delays or errors for each node.
  void startCore(const TrayJson& faults) {
    const auto home = tempPath("core");
    std::filesystem::create_directories(home);
    TrayJson cfg = TrayJson::parse(R"({
      "mixed-port": 0, "mode": "rule", "log-level": "info",
      "proxies": [
        {"name": "n0", "type": "ss", "server": "192.0.2.1", "port": 443, "cipher": "aes-128-gcm", "password": "p"},
        {"name": "t0", "type": "tuic", "server": "192.0.2.2", "port": 443, "uuid": "u", "password": "p"}
      ],
      "proxy-groups": [{"name": "Proxy", "type": "select", "proxies": ["n0", "t0"]}],
      "rules": ["MATCH,Proxy"]
    })");
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The client
    // therefore asks the running core for the real one, and it must use the same secret as this
    // configuration.
    cfg["external-controller"] = "127.0.0.1:0";
    cfg["secret"] = "Abcdefghijklmnopqrstuvwx";
    std::ofstream(home / "config.json") << cfg.dump();
    std::ofstream(home / "testbed-core-faults.json") << faults.dump();
    testbed::CoreOptions o;
    o.home = home;
    o.configFile = home / "config.json";
    o.ephemeralMixedPort = true;
    o.faultPollMs = 20;
    core = std::make_unique<testbed::TestbedCore>(o);
    ASSERT_TRUE(core->start()) << core->error();
    ControllerClientOptions co;
    co.port = core->controllerPort();
    co.secret = "Abcdefghijklmnopqrstuvwx";
    // The client runs on the system clock because it talks to a real listener, while the tray's
    // own timers stay on the virtual clock and move only when the test runs them.
    client = std::make_unique<ControllerClient>(systemClock(), std::move(co));
  }
  ControllerSource source() {
    // The pointer is read at each call and not when the source is made, so the manager sees
    // whatever client exists at that moment, or null if there is none.
    return [this]() -> ControllerClient* { return client.get(); };
  }
  // The state a rule-mode connection reports: GLOBAL and Proxy, the TUIC node typed as the
  // core names it.
  TrayState ruleState(const std::string& now) {
    TrayState s = connectedState(Mode::rule);
    s.groups = {group("GLOBAL", GroupType::Selector, {"Proxy"}, "Proxy"),
                group("Proxy", GroupType::Selector, {"n0"}, now)};
    // The group helper gives all members one type, so the list is replaced here. The types matter:
    // the connectivity test picks its time limit from the type of the node the walk ends at.
    s.groups[1].all = {Proxy{"n0", "Shadowsocks", {}}, Proxy{"t0", "TUIC", {}}};
    return s;
  }
  // Waits on real work up to a limit and returns nothing, so the expectations after a call have to
  // show whether the condition was reached.
  void spin(const std::function<bool()>& done) { vusk::test::waitUntil(done, 10000); }
  // The order follows use: the tray may still ask for the client, and the client talks to the
  // core. The base TearDown resets the tray again, which does nothing on an empty pointer.
  void TearDown() override {
    tray.reset();
    client.reset();
    if (core) core->stop();
    TrayTest::TearDown();
  }
  std::unique_ptr<testbed::TestbedCore> core;
  std::unique_ptr<ControllerClient> client;
};

TEST_F(TrayOnStandInCore, TheCatchAllRulesTargetStartsTheWalkInRuleMode) {
  startCore(TrayJson::object());
  TrayState s = ruleState("n0");
  s.groups[0].now = "DIRECT";  // from GLOBAL the walk would end elsewhere
  s.groups[0].all.push_back(Proxy{"DIRECT", "Direct", {}});
  manager(source()).updateTray(s);
  // The rule is read in the background, so the update returns with loading set, and the target
  // counts only once the wait below is over.
  ASSERT_TRUE(manager().finalRule()->loading);
  spin([&] { return !manager().finalRule()->loading; });
  EXPECT_EQ(manager().finalRule()->target, std::optional<QString>("Proxy"));
  EXPECT_EQ(lines().first(), QStringLiteral("Connected: n0"));
  // The same groups again: no second read.
  manager().updateTray(s);
  EXPECT_FALSE(manager().finalRule()->loading);
  // A disconnect drops the target and voids a read still on its way.
  s.isStart = false;
  manager().updateTray(s);
  EXPECT_EQ(manager().finalRule()->target, std::nullopt);
  EXPECT_EQ(manager().finalRule()->requestCounter, 1u);
}

TEST_F(TrayOnStandInCore, ConnectivityTestWaitsFiveSecondsOrTwelveForTuic) {
  // The stand-in answers 8 s: beyond the 5 s limit of an ordinary node, within TUIC's 12 s.
  startCore(TrayJson{{"delays", {{"n0", 8000}, {"t0", 8000}}}});
  manager(source()).updateTray(ruleState("n0"));
  // The walk in rule mode starts from the catch-all target, so the rule read is left to finish
  // before a test is started.
  spin([&] { return !manager().finalRule()->loading; });
  const int test = 2;
  // The item is found by its present label. That works twice because the label changes only when
  // the queued actions run, so both clicks land before a test has begun.
  icon().click(lines()[test]);
  icon().click(lines()[test]);  // a second quick click starts no second test
  clock.runDue();
  EXPECT_TRUE(manager().connectivityTestRunning());
  EXPECT_EQ(lines()[test], QStringLiteral("Connectivity Test: testing…"));
  spin([&] { return !manager().connectivityTestRunning(); });
  EXPECT_EQ(lines()[test], QStringLiteral("Connectivity Test: timed out"));

  // Only Proxy's current choice changes, from n0 to t0, yet the same 8000 ms answer now counts as
  // a result, since it is under the 12 s limit.
  manager().updateTray(ruleState("t0"));
  manager().runTrayConnectivityTest();
  spin([&] { return !manager().connectivityTestRunning(); });
  EXPECT_EQ(lines()[test], QStringLiteral("Connectivity Test: 8000 ms"));
  // The result is recorded as the node's delay.
  const auto& delays = container.read(holders::delayDataSourceProvider);
  const std::string url = container.read(holders::appSettingProvider).testUrl;
  ASSERT_TRUE(delays.contains(url));
  // Delays are kept by test URL first and node name second. The entry is under t0, the node at the
  // end of the walk, and not under the Proxy group.
  EXPECT_EQ(delays.at(url).at("t0"), std::optional<std::int64_t>(8000));
}

TEST_F(TrayOnStandInCore, AFailedServiceReadsFailedAndADisconnectLeavesNoResult) {
  startCore(TrayJson{{"delays", {{"n0", "error"}}}});
  TrayState s = ruleState("n0");
  manager(source()).updateTray(s);
  spin([&] { return !manager().finalRule()->loading; });
  manager().runTrayConnectivityTest();
  spin([&] { return !manager().connectivityTestRunning(); });
  EXPECT_EQ(lines()[2], QStringLiteral("Connectivity Test: failed"));

  // A test under way when the connection ends: its answer is dropped.
  manager().runTrayConnectivityTest();
  ASSERT_TRUE(manager().connectivityTestRunning());
  // The connection ends and comes back before the answer arrives. n0 still has its error fault, so
  // an answer that was wrongly accepted would turn the label into "failed"; the bare label shows
  // that it was dropped.
  s.isStart = false;
  manager().updateTray(s);
  s.isStart = true;
  manager().updateTray(s);
  spin([&] { return !manager().connectivityTestRunning(); });
  spin([&] { return !manager().finalRule()->loading; });
  EXPECT_EQ(lines()[2], QStringLiteral("Connectivity Test"));
}

}  // namespace
}  // namespace vusk
