// The settings tiles' actions against the stand-in core and the real preference store: the
// routing-data update that runs once for two taps, the flushes, the single-flight log export,
// the node line that falls back when its host vanished, and the network and general tiles.

#include "settings_actions/settings_actions.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <fstream>

#include "core/controller_client.h"
#include "fakes.h"
#include "foundation/shared_preferences.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "testbed/core/testbed_core.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// Exercises the actions behind the settings tiles and checks what each leaves in the preferences,
// the state container, the toasts and dialogs, and the requests to its collaborators. Tests get
// their SettingsActions from actions(), which builds one on demand over a virtual clock, a fresh
// container and a preference file in a temporary directory. Calls to the core go through a
// ControllerClient that exists only after startCore(); everything else goes through the hooks or a
// fake controller that counts. Hooks are handed over at construction, so a test that changes one
// later must reset actions_ first. Preferences and container outlive such a reset, so state
// carries on between rounds.
constexpr const char* kSecret = "Abcdefghijklmnopqrstuvwx";

class Actions : public test::TempDirFixture {
 protected:
  void SetUp() override {
    // The application state, the individual settings and the brand colour are process-wide, so a
    // value left by an earlier test would decide the outcome of the next one. Each is put back to
    // a known start here.
    globalAppState() = GlobalAppState{};
    SharedPreferences::forgetInstances();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
    ipv6UserChoiceSetting().set(false);
    useLocalDnsSetting().set(false);
    quicModeSetting().set(QuicBlockMode::block);
    dnsUpstreamModeSetting().set(DnsUpstreamMode::auto_);
    dnsUpstreamCustomSetting().set(QString());
    fakeIpExcludeSetting().set({});
    setAppUserBrandColor(std::nullopt);
  }
  // The order matters: the actions hold a callback that hands out client.get(), so they go before
  // the client, and the client goes before the core it talks to. Tests that never call startCore()
  // leave core null.
  void TearDown() override {
    actions_.reset();
    client.reset();
    if (core) core->stop();
  }

  void startCore() {
    const auto home = tempPath("home");
    std::filesystem::create_directories(home);
    {
      // The inner block closes the stream, which flushes the file before the core reads it.
      std::ofstream out(home / "config.json");
      out << R"({"external-controller": "127.0.0.1:0", "secret": ")" << kSecret
          << R"(", "mixed-port": 0, "mode": "rule",
        "proxies": [{"name": "a", "type": "ss", "server": "192.0.2.1", "port": 443,
                     "cipher": "aes-128-gcm", "password": "p"}],
        "proxy-groups": [{"name": "G", "type": "select", "proxies": ["a", "DIRECT"]}],
        "rules": ["MATCH,G"]})";
    }
    testbed::CoreOptions o;
    o.home = home;
    o.configFile = home / "config.json";
    o.ephemeralMixedPort = true;
    core = std::make_unique<testbed::TestbedCore>(o);
    ASSERT_TRUE(core->start()) << core->error();
    ControllerClientOptions co;
    // The config asks for controller port 0, meaning any free port, so the real number is known
    // only once the core has started.
    co.port = core->controllerPort();
    co.secret = kSecret;
    client = std::make_unique<ControllerClient>(systemClock(), std::move(co));
  }
  // Counts lines rather than testing for presence, so that a test can tell one run of an operation
  // from two.
  int coreLogCount(const std::string& text) const {
    int n = 0;
    for (const auto& l : core->logs())
      if (l.payload.find(text) != std::string::npos) ++n;
    return n;
  }

  // Built on first use so that a test can set its hooks beforehand. The client callback reads
  // coreRunning and client at each call, so both may change later, and a client not yet created
  // counts as no running core.
  SettingsActions& actions() {
    if (!actions_) {
      // Assigned on every build, so this hook counts saves in each test and a test's own value for
      // it would be overwritten.
      hooks.savePreferences = [this]() -> QCoro::Task<void> {
        ++saves;
        co_return;
      };
      actions_ = std::make_unique<SettingsActions>(
          container, *prefs, clock, controller,
          [this]() -> ControllerClient* { return coreRunning ? client.get() : nullptr; }, hooks);
    }
    return *actions_;
  }
  // A missing key gives nullopt, while a key holding empty text gives an empty string. The tests
  // need the difference: a removed brand colour is the first, the default node line the second.
  std::optional<QString> stored(const char* key) {
    return test::awaitTask(prefs->prefsGetString(QString::fromLatin1(key)));
  }

  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<testbed::TestbedCore> core;
  std::unique_ptr<ControllerClient> client;
  bool coreRunning = true;
  // The controller's side: counts the re-applications and setups asked for.
  struct FakeController final : SettingsControl {
    Actions* rig;
    bool connected = false;
    explicit FakeController(Actions* r) : rig(r) {}
    // The two ways to apply a profile have separate counters: silentApplies for this plain call,
    // reapplies for the awaited runApplyProfile. A call that is not silent is not counted, so it
    // shows up as a missing count.
    void applyProfile(bool silent) override {
      if (silent) ++rig->silentApplies;
    }
    QCoro::Task<void> runApplyProfile(bool silent) override {
      if (silent) ++rig->reapplies;
      co_return;
    }
    void setTunEnabled(bool enable) override { rig->tunRequests.push_back(enable); }
    void scheduleCoreSetup() override { ++rig->coreSetups; }
    bool isVpnConnected() override { return connected; }
  };
  FakeController controller{this};
  SettingsActionHooks hooks;
  std::unique_ptr<SettingsActions> actions_;
  test::ToastRecorder toasts;
  test::DialogRecorder dialogs;
  test::AppLines log;
  int silentApplies = 0;
  int reapplies = 0;
  int saves = 0;
  int coreSetups = 0;
  std::vector<bool> tunRequests;
};

TEST_F(Actions, TwoTapsOnRoutingDataShowTwoToastsAndStartOnePost) {
  startCore();
  // A QCoro task starts running when it is called and goes on to its first suspension, so the
  // first tap has already shown its toast and begun its request when the second arrives.
  auto first = actions().updateRoutingData();
  auto second = actions().updateRoutingData();  // while the first POST is in flight
  test::awaitTask(std::move(second));
  test::awaitTask(std::move(first));
  EXPECT_EQ(toasts.texts(), (QStringList{"Updating routing data…", "Updating routing data…",
                                         "Routing data updated"}));
  EXPECT_EQ(toasts.toasts.back().kind, ToastKind::success);
  EXPECT_TRUE(core->waitForLog("[GEO] geo data files are up to date", 2000));
  // Both taps toast, but a second POST would have left a second line in the core's log.
  EXPECT_EQ(coreLogCount("[GEO] geo data files are up to date"), 1);
  const auto ms = test::awaitTask(prefs->prefsGetInt(QString::fromLatin1(kGeoLastUpdateMsKey)));
  // The stored time comes from the virtual clock, which nobody has moved, so it can be compared
  // exactly.
  EXPECT_EQ(ms, clock.nowMs());

  // The flag was cleared: a later tap runs again.
  test::awaitTask(actions().updateRoutingData());
  // The first run's line already contains this text, so only the count below can prove that the
  // later tap reached the core.
  EXPECT_TRUE(core->waitForLog("[GEO] geo data files are up to date", 2000));
  vusk::test::waitUntil([&] { return coreLogCount("[GEO] geo data files are up to date") >= 2; },
                        2000);
  EXPECT_EQ(coreLogCount("[GEO] geo data files are up to date"), 2);
}

TEST_F(Actions, RoutingDataFailuresToastByKindAndAThrowClearsTheFlag) {
  struct Case {
    // The hook reports success as nullopt and failure as a text. One reserved text stands for a
    // core that is not running; any other is shown as the reason.
    std::optional<QString> result;
    QString toast;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("__core_not_running__"), "Update failed (core not running?)"},
      {QStringLiteral("timeout"), "Update failed: timeout"},
  };
  for (const auto& c : cases) {
    toasts.toasts.clear();
    hooks.updateGeoDatabase = [r = c.result]() -> QCoro::Task<std::optional<QString>> {
      co_return r;
    };
    // Passes the text through unchanged, so the toast can be compared with the raw reason.
    hooks.sanitizeErrorText = [](QString t) { return t; };
    actions_.reset();
    test::awaitTask(actions().updateRoutingData());
    EXPECT_EQ(toasts.texts(), (QStringList{"Updating routing data…", c.toast}));
    EXPECT_EQ(toasts.toasts.back().kind, ToastKind::error);
  }
  // Neither failure may record an update time, or the tile would claim an update that did not
  // happen.
  EXPECT_FALSE(test::awaitTask(prefs->prefsGetInt(QString::fromLatin1(kGeoLastUpdateMsKey))));

  bool fail = true;
  hooks.updateGeoDatabase = [&fail]() -> QCoro::Task<std::optional<QString>> {
    // The co_return below makes this lambda a coroutine, so the exception is kept in the task and
    // surfaces when the action awaits it, not when the hook is called.
    if (fail) throw std::runtime_error("boom");
    co_return std::nullopt;
  };
  actions_.reset();
  // The exception passes through to the caller instead of becoming a toast. The busy flag must
  // still be cleared on that path, or every later tap would do nothing but show the first toast.
  EXPECT_THROW(test::awaitTask(actions().updateRoutingData()), std::runtime_error);
  fail = false;
  toasts.toasts.clear();
  test::awaitTask(actions().updateRoutingData());  // the flag was cleared by the throw
  EXPECT_EQ(toasts.texts(), (QStringList{"Updating routing data…", "Routing data updated"}));
}

TEST_F(Actions, NoRunningCoreGivesTheCoreNotRunningToasts) {
  coreRunning = false;
  test::awaitTask(actions().updateRoutingData());
  test::awaitTask(actions().flushDnsAndFakeIp());
  EXPECT_EQ(toasts.texts(),
            (QStringList{"Updating routing data…", "Update failed (core not running?)",
                         "Flush failed (core not running?)"}));
  // Without a client the call answers false; it does not throw.
  EXPECT_FALSE(test::awaitTask(actions().core().closeAllConnections()));
}

TEST_F(Actions, FlushOnTheRunningCoreClearsBothCaches) {
  startCore();
  test::awaitTask(actions().flushDnsAndFakeIp());
  // Two caches are flushed but the user sees a single toast; the core's log lines below show that
  // both requests arrived.
  EXPECT_EQ(toasts.texts(), QStringList{"DNS / FakeIP cache cleared"});
  EXPECT_TRUE(core->waitForLog("[DNS] cache flushed", 2000));
  EXPECT_TRUE(core->waitForLog("[FakeIP] pool flushed", 2000));
}

// The guard against parallel exports is a time window, not only a busy flag: within 180 s a tap
// just toasts, after that a new export may start even though the old one has not ended.
TEST_F(Actions, ASecondExportWithin180sOnlyToasts) {
  int exports = 0;
  hooks.exportDiagnosticBundle = [this, &exports]() -> QCoro::Task<bool> {
    ++exports;
    // With 200 s of work the first export is still running at 181 s, which is what lets the test
    // reach the stale-record case.
    co_await clock.sleep(200000ms);  // longer than the window: the record goes stale
    co_return true;
  };
  auto first = actions().exportLogs();
  clock.advance(179s);
  test::awaitTask(actions().exportLogs());
  EXPECT_EQ(exports, 1);
  EXPECT_EQ(toasts.texts(), (QStringList{"Exporting...", "Exporting..."}));

  clock.advance(2s);  // 181 s: a new export may start although the first still runs
  auto third = actions().exportLogs();
  EXPECT_EQ(exports, 2);
  // The first export ends at 200 s and the third at 181 + 200 = 381 s. The clock now goes from 181
  // s to 581 s, so both have finished before they are awaited.
  clock.advance(400s);
  test::awaitTask(std::move(first));
  test::awaitTask(std::move(third));
  // One dialog for each export that really ran; the tap at 179 s adds none.
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].properties.value("content").toString(), "Export Success");
  EXPECT_EQ(dialogs.shown[0].properties.value("title").toString(), "Tip");

  // An export that failed with an exception toasts the failure and frees the slot.
  hooks.exportDiagnosticBundle = []() -> QCoro::Task<bool> {
    // The unreachable co_return below is needed: it makes the lambda a coroutine, so the exception
    // travels inside the task like that of a real export instead of escaping from the call.
    throw std::runtime_error("disk full");
    co_return false;
  };
  actions_.reset();
  toasts.toasts.clear();
  // Unlike the routing-data update, this action catches the exception itself, so the await returns
  // normally and the failure is seen only as a toast.
  test::awaitTask(actions().exportLogs());
  ASSERT_EQ(toasts.toasts.size(), 2u);
  EXPECT_TRUE(toasts.toasts[1].text.startsWith("Export failed: "))
      << toasts.toasts[1].text.toStdString();
  EXPECT_EQ(toasts.toasts[1].kind, ToastKind::error);
  test::awaitTask(actions().exportLogs());
  // Each failed run leaves two toasts, the announcement and the failure, so two runs make 4.
  EXPECT_EQ(toasts.toasts.size(), 4u);  // not "Exporting..." alone: a new export ran
}

TEST_F(Actions, ANodeLineWhoseHostVanishedFallsBackToTheDefaultAndReapplies) {
  const QString key = QString::fromLatin1(kNodeLineKey);
  test::awaitTask(prefs->prefsSetString(key, encodeNodeLine(NodeLine{"Tokyo", "tk.example.net"})));
  auto holder = actions().nodeLineHolder();
  // The stored line is in the holder before reconciling, so its absence afterwards is the work of
  // reconcileNodeLines.
  ASSERT_TRUE(holder->line().has_value());
  test::awaitTask(actions().reconcileNodeLines({NodeLine{"Osaka", "os.example.net"}}));
  EXPECT_TRUE(holder->loaded());
  EXPECT_FALSE(holder->line().has_value());
  // The default route is stored as empty text; the key is not removed.
  EXPECT_EQ(stored(kNodeLineKey), QString());
  EXPECT_TRUE(log.lines.contains("[node_line] 选中的线路「Tokyo」已不在 OSS 列表,回落默认线路"))
      << log.lines.join('\n').toStdString();
  EXPECT_TRUE(log.lines.contains("[node_line] 切换线路 → 默认,重新套用订阅"));
  EXPECT_EQ(reapplies, 1);
}

// The host identifies a line and the name is only its label. Stored is Tokyo on tk.example.net;
// the list has that host under Tokyo 2, so the label is rewritten in the holder and in the store,
// and since the route is the same no profile is applied.
TEST_F(Actions, ANodeLineRenamedOnTheSameHostTakesTheNewNameWithoutReapplying) {
  const QString key = QString::fromLatin1(kNodeLineKey);
  test::awaitTask(prefs->prefsSetString(key, encodeNodeLine(NodeLine{"Tokyo", "tk.example.net"})));
  test::awaitTask(actions().reconcileNodeLines(
      {NodeLine{"Osaka", "os.example.net"}, NodeLine{"Tokyo 2", "tk.example.net"}}));
  ASSERT_TRUE(actions().nodeLineHolder()->line().has_value());
  EXPECT_EQ(actions().nodeLineHolder()->line()->name, "Tokyo 2");
  EXPECT_EQ(decodeNodeLine(stored(kNodeLineKey))->name, "Tokyo 2");
  EXPECT_EQ(reapplies, 0);
}

TEST_F(Actions, PickingANodeLineSwitchesToastsOnceAndClosesConnectionsWhenConnected) {
  startCore();
  controller.connected = true;
  bool closed = false;
  auto mounted = [] { return true; };
  auto close = [&closed] { closed = true; };
  // Nothing is stored and the list is empty, so this only brings the holder to its loaded state
  // with no line, giving the pick below a settled value to differ from.
  test::awaitTask(actions().reconcileNodeLines({}));  // loaded: the default route
  test::awaitTask(actions().onNodeLinePicked(NodeLine{"Tokyo", "tk.example.net"}, mounted, close));
  EXPECT_TRUE(closed);
  EXPECT_EQ(toasts.texts(), QStringList{"Switched to \"Tokyo\", re-applying nodes"});
  EXPECT_EQ(decodeNodeLine(stored(kNodeLineKey))->host, "tk.example.net");
  // The profile may be re-applied after the pick's own task has finished, so the event loop is run
  // until the counter moves, for at most 2 s.
  QElapsedTimer t;
  t.start();
  while (reapplies < 1 && t.elapsed() < 2000) QCoreApplication::processEvents();
  EXPECT_EQ(reapplies, 1);

  // The same pick again: the dialog closes, nothing else happens.
  closed = false;
  test::awaitTask(actions().onNodeLinePicked(NodeLine{"Tokyo", "tk.example.net"}, mounted, close));
  EXPECT_TRUE(closed);
  EXPECT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(reapplies, 1);

  // Back to the default while the dialog is gone: switched, but no toast.
  test::awaitTask(actions().onNodeLinePicked(
      std::nullopt, [] { return false; }, close));
  // The mounted callback guards only the toast. The choice itself is still stored, as the empty
  // text for the default.
  EXPECT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(stored(kNodeLineKey), QString());
}

TEST_F(Actions, PickerOpensOverTheReconciledLinesOnlyWhileMounted) {
  const QString key = QString::fromLatin1(kNodeLineKey);
  test::awaitTask(prefs->prefsSetString(key, encodeNodeLine(NodeLine{"Tokyo", "tk.example.net"})));
  std::vector<NodeLine> remote = {NodeLine{"Tokyo new", "tk.example.net"}};
  // Captures the list by reference, so clearing remote later changes what the next call to the
  // hook returns.
  hooks.nodeLines = [&remote] { return remote; };
  std::vector<std::vector<NodeLine>> opened;
  auto open = [&opened](std::vector<NodeLine> l) { opened.push_back(std::move(l)); };
  test::awaitTask(actions().openNodeLinePicker([] { return true; }, open));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].size(), 1u);
  EXPECT_EQ(actions().nodeLineHolder()->line()->name, "Tokyo new");
  remote.clear();  // the configuration is gone: the choice falls back, the page left meanwhile
  // Reconciling happens whether or not the page is still there; only the opening depends on the
  // mounted callback. That is why the choice is gone below although no second picker opened.
  test::awaitTask(actions().openNodeLinePicker([] { return false; }, open));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_FALSE(actions().nodeLineHolder()->line());
}

// The mode is spread over two values: auto means no user choice, on and off mean a user choice
// with ipv6 set or cleared. Both must change together, or the tile would show another mode than
// the one picked.
TEST_F(Actions, Ipv6ModeChangesWriteOnlyWhenTheModeDiffers) {
  struct Step {
    Ipv6Mode pick;
    bool ipv6;
    bool userChoice;
    // The counters are running totals, not per step. Saves go 0, 1, 1, 2, 3 because a repeated
    // pick writes nothing, and the one silent application comes with the return to auto.
    int silentApplies;
    int saves;
  };
  // Starts in auto (no user choice, ipv6 off).
  const std::vector<Step> steps = {
      {Ipv6Mode::auto_, false, false, 0, 0},  // already active: nothing
      {Ipv6Mode::on, true, true, 0, 1},      {Ipv6Mode::on, true, true, 0, 1},  // again: nothing
      {Ipv6Mode::off, false, true, 0, 2},    {Ipv6Mode::auto_, false, false, 1, 3},
  };
  for (const auto& s : steps) {
    test::awaitTask(actions().pickIpv6Mode(s.pick));
    EXPECT_EQ(container.read(holders::patchClashConfigProvider).ipv6, s.ipv6);
    EXPECT_EQ(ipv6UserChoiceSetting().value(), s.userChoice);
    EXPECT_EQ(silentApplies, s.silentApplies);
    EXPECT_EQ(saves, s.saves);
  }
  EXPECT_EQ(test::awaitTask(prefs->prefsGetBool(QString::fromLatin1(kIpv6LegacyGuideKey))), true);
}

TEST_F(Actions, CustomDnsCancelledOrUnchangedLeavesEverythingAsItWas) {
  // Each custom pick takes one answer from the front, so the order here is the order of the four
  // custom picks below.
  std::deque<std::optional<QString>> answers = {
      std::nullopt, QStringLiteral("not a url at all"),
      QStringLiteral("https://dns.example.org/dns-query"),
      QStringLiteral("https://dns.example.org/dns-query")};
  hooks.promptCustomDnsUpstream = [&answers](QString) -> QCoro::Task<std::optional<QString>> {
    auto a = answers.front();
    answers.pop_front();
    co_return a;
  };
  test::awaitTask(actions().pickDnsUpstream(DnsUpstreamMode::custom));  // cancelled
  test::awaitTask(actions().pickDnsUpstream(DnsUpstreamMode::custom));  // refused address
  EXPECT_EQ(dnsUpstreamModeSetting().value(), DnsUpstreamMode::auto_);
  // A cancelled or refused prompt must leave no key at all, not even one that spells out the
  // current mode.
  EXPECT_FALSE(stored(prefkey::kDnsUpstream));
  EXPECT_EQ(silentApplies, 0);
  test::awaitTask(actions().pickDnsUpstream(DnsUpstreamMode::custom));
  EXPECT_EQ(dnsUpstreamModeSetting().value(), DnsUpstreamMode::custom);
  EXPECT_EQ(stored(prefkey::kDnsUpstream), "custom");
  EXPECT_FALSE(dnsUpstreamCustomSetting().value().isEmpty());
  // The setting and the store are compared with each other, not with the typed text, so the check
  // holds whatever form the action gives the address.
  EXPECT_EQ(stored(prefkey::kDnsUpstreamCustom), dnsUpstreamCustomSetting().value());
  EXPECT_EQ(silentApplies, 1);
  test::awaitTask(actions().pickDnsUpstream(DnsUpstreamMode::custom));  // same address again
  EXPECT_EQ(silentApplies, 1);
  test::awaitTask(actions().pickDnsUpstream(DnsUpstreamMode::google));
  test::awaitTask(actions().pickDnsUpstream(DnsUpstreamMode::google));
  EXPECT_EQ(stored(prefkey::kDnsUpstream), "google");
  // One application for the custom address and one for the first switch to google; repeating
  // either pick adds none.
  EXPECT_EQ(silentApplies, 2);
}

TEST_F(Actions, ThemeColourRules) {
  struct Case {
    bool classic;
    // Three kinds of answer must stay apart: nullopt means the dialog was dismissed and nothing
    // changes, an invalid QVariant means back to the default, and a number is a colour with its
    // alpha in the top byte.
    std::optional<QVariant> picked;
    std::optional<QString> storedHex;
    // Needs 64 bits, since a value such as 0xFF112233 does not fit a signed 32-bit integer. The
    // stored text leaves the alpha out: 0xFF112233 becomes 112233.
    std::optional<std::int64_t> holder;
  };
  const std::vector<Case> cases = {
      {false, QVariant(qint64(0xFF112233)), QStringLiteral("112233"), 0xFF112233},
      {true, QVariant(qint64(0xFF445566)), QStringLiteral("112233"),
       0xFF112233},                                                       // classic: nothing
      {false, std::nullopt, QStringLiteral("112233"), 0xFF112233},        // dismissed
      {false, QVariant(qint64(0xFF2563EB)), std::nullopt, std::nullopt},  // the default: removed
      {false, QVariant(qint64(0xFF778899)), QStringLiteral("778899"), 0xFF778899},
      {false, QVariant(), std::nullopt, std::nullopt},  // back to default
  };
  std::vector<std::optional<std::int64_t>> accents;
  // The rounds build on each other. The classic and dismissed rounds expect 112233 because the
  // first round stored it, so reordering the cases changes the expected values.
  for (const auto& c : cases) {
    hooks.isNonClassicSkin = [classic = c.classic] { return !classic; };
    hooks.setGlobalAccentColor = [&accents](std::optional<std::int64_t> v) {
      accents.push_back(v);
    };
    actions_.reset();
    dialogs.answers = {c.picked};
    test::awaitTask(actions().pickThemeColor());
    EXPECT_EQ(stored(kBrandColorKey), c.storedHex);
    EXPECT_EQ(container.read(holders::brandColorHolder), c.holder);
    EXPECT_EQ(appUserBrandColor(), c.holder);
  }
  // The accent is set in the four rounds that change the colour or return it to the default; the
  // classic round and the dismissed one do not reach the hook.
  EXPECT_EQ(accents.size(), 4u);
  EXPECT_EQ(dialogs.shown.back().properties.value("default").toLongLong(), 0xFF2563EB);
}

TEST_F(Actions, DisablingDeveloperModeTurnsOffLogCaptureAndToasts) {
  test::awaitTask(prefs->prefsSetBool(QString::fromLatin1(prefkey::kDeveloperMode), true));
  developerModeNotifier(*prefs).set(true);
  updateAppConfig(container, [](const Config& c) {
    Config n = c;
    n.appSetting.logCapture = true;
    n.appSetting.developerMode = true;
    return n;
  });
  test::awaitTask(actions().disableDeveloperMode());
  EXPECT_FALSE(developerModeNotifier(*prefs).value());
  // Read with true as the fallback, so false here proves that the value was written and not merely
  // removed.
  EXPECT_FALSE(
      test::awaitTask(prefs->prefsGetBool(QString::fromLatin1(prefkey::kDeveloperMode), true)));
  EXPECT_FALSE(container.read(holders::appSettingProvider).logCapture);
  // Only log capture is switched off in the configuration; its own developerMode field keeps its
  // value, while the preference and its notifier carry the change.
  EXPECT_TRUE(container.read(holders::appSettingProvider).developerMode);
  EXPECT_EQ(toasts.texts(), QStringList{"Developer mode disabled"});
}

TEST_F(Actions, NetworkTilesPatchTheDocumentAndApply) {
  actions().setLanSharing(true);
  actions().setDomainSniffing(false);
  // The argument is the state the tile showed, and the request is its opposite: false then true on
  // the tile gives true then false in tunRequests.
  actions().onTunTileTapped(false);  // the tile showed off: switch on
  actions().onTunTileTapped(true);
  test::awaitTask(actions().pickTunMtu(std::nullopt));
  test::awaitTask(actions().pickTunMtu(1400));
  // SetUp starts this setting at block, so the first pick is a change and the second repeats the
  // active mode.
  test::awaitTask(actions().pickQuicMode(QuicBlockMode::allow));
  test::awaitTask(actions().pickQuicMode(QuicBlockMode::allow));
  test::awaitTask(actions().setUseLocalDns(true));
  test::awaitTask(
      actions().setFakeIpExclusions({" a.example.com ", "a.example.com", "", "b.example"}));
  const ClashConfig patch = container.read(holders::patchClashConfigProvider);
  EXPECT_TRUE(patch.allowLan);
  EXPECT_FALSE(patch.snifferEnable);
  EXPECT_EQ(patch.tun.mtu, 1400);
  EXPECT_EQ(coreSetups, 1);
  EXPECT_EQ(tunRequests, (std::vector<bool>{true, false}));
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(stored(prefkey::kQuicMode), "allow");
  EXPECT_TRUE(test::awaitTask(prefs->prefsGetBool(QString::fromLatin1(prefkey::kUseLocalDns))));
  // Entries are trimmed before duplicates are dropped, so the padded and the plain a.example.com
  // become one; the empty entry goes, and the order of the rest is kept.
  EXPECT_EQ(fakeIpExcludeSetting().value(), (QStringList{"a.example.com", "b.example"}));
  EXPECT_EQ(stored(prefkey::kFakeIpExclude), R"(["a.example.com","b.example"])");
  EXPECT_EQ(silentApplies, 3);

  // Reset asks first; only Confirm resets the VPN switches and the tun section.
  updateAppConfig(container, [](const Config& c) {
    Config n = c;
    n.vpnProps.ipv6 = false;
    n.vpnProps.accessControl.enable = true;
    n.networkProps.bypassDomain = {"only.example"};
    return n;
  });
  // One answer for each of the three confirmations below: the first network reset is refused, the
  // second accepted, and the last belongs to the bypass list.
  dialogs.answers = {QVariant(false), QVariant(true), QVariant(true)};
  test::awaitTask(actions().resetNetwork());
  EXPECT_FALSE(container.read(holders::vpnSettingProvider).ipv6);
  test::awaitTask(actions().resetNetwork());
  EXPECT_TRUE(container.read(holders::vpnSettingProvider).ipv6);
  // The reset is partial: the access control that was switched on above survives, and so does LAN
  // sharing in the patch document.
  EXPECT_TRUE(container.read(holders::vpnSettingProvider).accessControl.enable);
  EXPECT_EQ(container.read(holders::patchClashConfigProvider).tun.mtu, Tun{}.mtu);
  EXPECT_TRUE(container.read(holders::patchClashConfigProvider).allowLan);
  test::awaitTask(actions().resetBypassDomain());
  EXPECT_EQ(container.read(holders::networkSettingProvider).bypassDomain, defaultBypassDomains());
  EXPECT_EQ(dialogs.shown[0].properties.value("content").toString(), "Make sure to reset");
}

TEST_F(Actions, UpdateCheckToastsByOutcomeAndRunsOneAtATime) {
  struct Case {
    bool throws;
    UpdateCheckOutcome outcome;
    QString toast;
    int dialogs;
  };
  // A check can fail by throwing or by an outcome that says so, and both give the same toast. An
  // empty toast text means that none may appear, as when the dialog opens instead.
  const std::vector<Case> cases = {
      {true, {}, "Couldn't check for updates. Please try again later.", 0},
      {false, {false, true, false, {}}, "Couldn't check for updates. Please try again later.", 0},
      {false, {false, false, false, {}}, "You're on the latest version", 0},
      {false, {true, false, true, {}}, QString(), 1},
  };
  for (const auto& c : cases) {
    toasts.toasts.clear();
    int opened = 0;
    int checks = 0;
    // The code after the sleep reads c from the closure, not from the coroutine's frame, so the
    // closure must outlive the suspension. Each round therefore finishes its first task before the
    // next one replaces the hook.
    hooks.checkForUpdate = [&, c]() -> QCoro::Task<UpdateCheckOutcome> {
      ++checks;
      co_await clock.sleep(10ms);
      if (c.throws) throw std::runtime_error("offline");
      co_return c.outcome;
    };
    hooks.openUpdateDialog = [&opened](UpdateCheckOutcome) { ++opened; };
    actions_.reset();
    auto first = actions().checkForUpdatesManually();
    test::awaitTask(actions().checkForUpdatesManually());  // busy: returns at once
    // Exactly the length of the sleep, which holds the first check in flight until here so that
    // the second tap meets a busy action.
    clock.advance(10ms);
    test::awaitTask(std::move(first));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(toasts.texts(), c.toast.isEmpty() ? QStringList{} : QStringList{c.toast});
    EXPECT_EQ(opened, c.dialogs);
  }
}

TEST_F(Actions, OverrideRuleEditKeepsThePositionAndANewRuleGoesFirst) {
  ProfileOverrideStateModel state;
  state.overrideData = OverrideData{};
  state.overrideData->rule.type = OverrideRuleType::added;
  state.overrideData->rule.addedRules = {{"1", "DOMAIN,a,DIRECT"}, {"2", "DOMAIN,b,DIRECT"}};
  container.holder(holders::profileOverrideStateProvider).set(state);
  // The dialog returns the edited rule as JSON text, and each edit takes one answer. The list [1,
  // 2] becomes [1, 2 with the new value], then [3, 1, 2]; the unreadable and the dismissed answers
  // leave it so.
  dialogs.answers = {QVariant(QStringLiteral(R"({"id":"2","value":"DOMAIN,b2,REJECT"})")),
                     QVariant(QStringLiteral(R"({"id":"3","value":"DOMAIN,c,DIRECT"})")),
                     QVariant(QStringLiteral("not json")), std::nullopt};
  test::awaitTask(actions().editOverrideRule(Rule{"2", "DOMAIN,b,DIRECT"}));
  test::awaitTask(actions().editOverrideRule(std::nullopt));
  test::awaitTask(actions().editOverrideRule(std::nullopt));  // unreadable: nothing changes
  test::awaitTask(actions().editOverrideRule(std::nullopt));  // dismissed
  const auto rules =
      container.read(holders::profileOverrideStateProvider).overrideData->rule.addedRules;
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].id, "3");
  EXPECT_EQ(rules[1].id, "1");
  EXPECT_EQ(rules[2].value, "DOMAIN,b2,REJECT");

  // The override type selects the other list.
  ProfileOverrideStateModel overriding;
  overriding.overrideData = OverrideData{};
  overriding.overrideData->rule.type = OverrideRuleType::override;
  // Works on a state value and returns the changed one, so this part needs neither the container
  // nor a dialog.
  const auto next = withEditedOverrideRule(overriding, Rule{"9", "MATCH,DIRECT"});
  EXPECT_EQ(next.overrideData->rule.overrideRules.size(), 1u);
  EXPECT_TRUE(next.overrideData->rule.addedRules.empty());
}

}  // namespace
}  // namespace vusk
