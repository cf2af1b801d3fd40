/*
 * Drives the holders that derive views from the application's config and runtime state. A test
 * writes through helpers such as updateAppConfig or setAppStateField into a container, then reads
 * the derived holders back or counts their notifications. Those writes also reach the process-wide
 * globalAppState(), which is why the fixture resets it before each test. The port override is
 * process-wide too, but belongs to the container that set it last. The version and power-off tests
 * at the end work on plain values and need no container.
 */
#include "state/app_holders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <limits>

#include "state/views.h"

namespace vusk {
namespace {

using namespace holders;

// Every test starts from a fresh process-wide holder and its own container.
class Holders : public ::testing::Test {
 protected:
  void SetUp() override { globalAppState() = GlobalAppState{}; }
  state::Container container;

  // Listens to a holder and returns an index to pass to changes(). The caller's keep vector owns
  // the subscription, so it must last as long as counting is wanted. The counter is shared between
  // the listener and the fixture, so growing the counters vector doesn't disturb a listener
  // already registered.
  template <class T>
  int countChanges(const state::HolderDef<T>& def, std::vector<state::Subscription>& keep) {
    auto counter = std::make_shared<int>(0);
    keep.push_back(container.holder(def).listen([counter](const T&, const T&) { ++*counter; }));
    counters.push_back(counter);
    return static_cast<int>(counters.size()) - 1;
  }
  int changes(int idx) const { return *counters[idx]; }
  std::vector<std::shared_ptr<int>> counters;
};

// Notification depends on value, not on the fact of a write. The first write returns an unchanged
// copy and the second puts a newly built but equal appSetting in place; neither may reach a
// listener.
TEST_F(Holders, EqualConfigNotifiesNobodyAndKeepsGlobalState) {
  std::vector<state::Subscription> keep;
  const int root = countChanges(configHolder, keep);
  const int app = countChanges(appSettingProvider, keep);
  const Config before = globalAppState().config;
  updateAppConfig(container, [](const Config& c) { return c; });
  setConfigField(container, &Config::appSetting, Config{}.appSetting);
  EXPECT_EQ(changes(root), 0);
  EXPECT_EQ(changes(app), 0);
  EXPECT_TRUE(deepEqual(globalAppState().config, before));
}

TEST_F(Holders, ChangingTestUrlNotifiesOnlyTheAppSettingHolder) {
  std::vector<state::Subscription> keep;
  const int app = countChanges(appSettingProvider, keep);
  const int net = countChanges(networkSettingProvider, keep);
  const int clash = countChanges(patchClashConfigProvider, keep);
  // The update function gets the current config as const and returns a whole new one. Copying it
  // first keeps the other sections equal, which is why their holders stay silent.
  updateAppConfig(container, [](const Config& c) {
    Config n = c;
    n.appSetting.testUrl = "https://example.com/204";
    return n;
  });
  EXPECT_EQ(changes(app), 1);
  EXPECT_EQ(changes(net), 0);
  EXPECT_EQ(changes(clash), 0);
  // The same write must be visible in both places: the global state and the container's own
  // holder.
  EXPECT_EQ(globalAppState().config.appSetting.testUrl, "https://example.com/204");
  EXPECT_EQ(container.read(appSettingProvider).testUrl, "https://example.com/204");
}

// One write changes two fields, and they fare differently: the pushed package is dropped, while
// checkIpNum arrives in the container and the global state.
TEST_F(Holders, RuntimeWritesMirrorIntoGlobalStateAndKeepPackagesEmpty) {
  updateRuntimeState(container, [](const AppState& s) {
    AppState n = s;
    n.packages.push_back(Json::object({{"name", "x"}}));
    n.checkIpNum = 3;
    return n;
  });
  EXPECT_TRUE(container.read(packagesProvider).empty());
  EXPECT_EQ(container.read(checkIpNumProvider), 3);
  EXPECT_EQ(globalAppState().appState.checkIpNum, 3);
  EXPECT_EQ(container.read(nodeOrderEpochProvider), 0);
}

TEST_F(Holders, WidthTables) {
  struct ModeCase {
    double width;
    ViewMode mode;
  };
  // The upper bounds belong to the smaller mode: 600 is still mobile and 840 still laptop. A NaN
  // width fails every comparison, so it ends in the last mode, desktop.
  for (auto [w, m] : {ModeCase{600, ViewMode::mobile}, ModeCase{600.5, ViewMode::laptop},
                      ModeCase{840, ViewMode::laptop}, ModeCase{841, ViewMode::desktop},
                      ModeCase{std::numeric_limits<double>::quiet_NaN(), ViewMode::desktop}})
    EXPECT_EQ(layoutModeForWidth(w), m) << w;
  struct ColCase {
    double width;
    std::int64_t columns;
  };
  // The column limits are separate from the mode limits: up to 600 gives two, up to 900 three, and
  // anything wider four. A laptop or desktop width can therefore both show three.
  for (auto [w, c] :
       {ColCase{0, 2}, ColCase{600, 2}, ColCase{601, 3}, ColCase{900, 3}, ColCase{901, 4}})
    EXPECT_EQ(proxiesColumnsForWidth(w), c) << w;

  // The derived holders must follow the window size in the app state and apply the same tables:
  // 500 is mobile, and 1200 gives four columns.
  setAppStateField(container, &AppState::viewSize, ViewSize{500, 700});
  EXPECT_TRUE(container.read(isMobileViewProvider));
  setAppStateField(container, &AppState::viewSize, ViewSize{1200, 700});
  EXPECT_FALSE(container.read(isMobileViewProvider));
  EXPECT_EQ(container.read(getProxiesColumnsProvider), 4);
}

TEST_F(Holders, ProxyStateCountsTunFallbackWhileTrayDoesNot) {
  std::vector<state::Subscription> keep;
  // The listeners do nothing when called; they just keep both holders under subscription while the
  // state changes.
  keep.push_back(container.holder(proxyStateProvider).listen({}));
  keep.push_back(container.holder(trayStateProvider).listen({}));
  updateAppConfig(container, [](const Config& c) {
    Config n = c;
    n.networkProps.systemProxy = false;
    n.patchClashConfig.tun.enable = true;
    return n;
  });
  EXPECT_FALSE(container.read(proxyStateProvider).systemProxy);
  // With the network setting off and TUN on, the fallback flag makes the proxy state report a
  // system proxy. The tray keeps showing the plain network setting, so the two holders must not
  // share this value.
  container.holder(tunFallbackFlagHolder).set(true);
  EXPECT_TRUE(container.read(proxyStateProvider).systemProxy);
  EXPECT_FALSE(container.read(trayStateProvider).systemProxy);
  // Fallback flag set but TUN off: the network setting alone decides.
  setConfigField(container, &Config::patchClashConfig, [] {
    ClashConfig c;
    c.tun.enable = false;
    return c;
  }());
  EXPECT_FALSE(container.read(proxyStateProvider).systemProxy);
}

TEST_F(Holders, PortFollowsTheMixedPortOverride) {
  std::vector<state::Subscription> keep;
  keep.push_back(container.holder(proxyStateProvider).listen({}));
  keep.push_back(container.holder(trayStateProvider).listen({}));
  // The override wins over the config's port in both holders, and clearing it brings back the
  // config's 7890.
  setMixedPortOverride(container, 7891);
  EXPECT_EQ(container.read(proxyStateProvider).port, 7891);
  EXPECT_EQ(container.read(trayStateProvider).port, 7891);
  setMixedPortOverride(container, std::nullopt);
  EXPECT_EQ(container.read(proxyStateProvider).port, 7890);
  EXPECT_EQ(container.read(trayStateProvider).port, 7890);
  // A holder built later starts from the process-wide port in use.
  setMixedPortOverride(container, 7999);
  // This second container never sets the port; it just reads the value already in use. The
  // override itself goes with the fixture's container, which set it last.
  state::Container fresh;
  EXPECT_EQ(fresh.read(mixedPortOverrideHolder), 7999);
}

// The containers are held by unique_ptr so that each can be destroyed at a chosen point. Ownership
// passes to the latest setter, which keeps an old container from clearing a port that a newer one
// is using.
TEST_F(Holders, TheTakenPortGoesWithTheContainerThatTookIt) {
  auto first = std::make_unique<state::Container>();
  setMixedPortOverride(*first, 7891);
  EXPECT_EQ(mixedPortOverride(), 7891);
  // The container that set it last owns it; an earlier one going changes nothing.
  setMixedPortOverride(container, 7892);
  first.reset();
  EXPECT_EQ(mixedPortOverride(), 7892);
  auto last = std::make_unique<state::Container>();
  setMixedPortOverride(*last, 7893);
  // This container was the last to set the port, so its end clears the override. The earlier 7892
  // does not come back, although the fixture's container is still alive.
  last.reset();
  EXPECT_EQ(mixedPortOverride(), std::nullopt);
  state::Container later;
  EXPECT_EQ(later.read(mixedPortOverrideHolder), std::nullopt);
  EXPECT_EQ(later.read(proxyStateProvider).port, 7890);
}

TEST_F(Holders, TrayBrightnessFollowsThemeModeAndPlatform) {
  updateAppConfig(container, [](const Config& c) {
    Config n = c;
    n.themeProps.themeMode = ThemeMode::system;
    return n;
  });
  // In system mode the brightness comes from the app state, so it stays unset until one has been
  // reported there.
  EXPECT_EQ(container.read(trayStateProvider).brightness, std::nullopt);
  setAppStateField(container, &AppState::brightness, std::optional<Brightness>(Brightness::dark));
  EXPECT_EQ(container.read(trayStateProvider).brightness, Brightness::dark);
}

// No current profile is ever chosen here: a non-empty profile list is enough for the start button.
TEST_F(Holders, StartButtonHasProfileWhetherOrNotCurrent) {
  EXPECT_FALSE(container.read(startButtonSelectorStateProvider).hasProfile);
  Profile p;
  p.id = "p1";
  setConfigField(container, &Config::profiles, std::vector<Profile>{p});
  EXPECT_TRUE(container.read(startButtonSelectorStateProvider).hasProfile);
}

TEST_F(Holders, ConfigStateRebuildsOnProfileLabelChangeOnly) {
  Profile p;
  p.id = "p1";
  // The profile is stored before counting starts, so adding it isn't counted as a change.
  setConfigField(container, &Config::profiles, std::vector<Profile>{p});
  std::vector<state::Subscription> keep;
  const int idx = countChanges(configStateProvider, keep);
  setConfigField(container, &Config::profiles, std::vector<Profile>{p});  // equal list
  EXPECT_EQ(changes(idx), 0);
  p.label = "Home";
  setConfigField(container, &Config::profiles, std::vector<Profile>{p});
  EXPECT_EQ(changes(idx), 1);
  EXPECT_EQ(container.read(configStateProvider).profiles.at(0).label, "Home");
}

TEST_F(Holders, DefaultSeedColourForBothBrightnesses) {
  // The key has no seed colour, so the scheme must fall back to the default seed, for light and
  // dark alike.
  for (auto b : {Brightness::light, Brightness::dark}) {
    const auto& scheme =
        container.holder(genColorSchemeProvider, ColorSchemeKey{b, std::nullopt, false}).get();
    EXPECT_EQ(scheme.seed, kDefaultSeedColor);
    EXPECT_EQ(scheme.brightness, b);
  }
  // The brightness must also affect the generated colours and not just be carried along, so the
  // two surfaces have to differ.
  EXPECT_NE(container.holder(genColorSchemeProvider, ColorSchemeKey{Brightness::light, {}, false})
                .get()
                .surface,
            container.holder(genColorSchemeProvider, ColorSchemeKey{Brightness::dark, {}, false})
                .get()
                .surface);
}

TEST_F(Holders, ProfileOverrideDataByIdAndNone) {
  Profile p;
  p.id = "p1";
  p.overrideData.enable = true;
  setConfigField(container, &Config::profiles, std::vector<Profile>{p});
  // The holder is looked up by profile id. An unknown id gives no value, which differs from a
  // profile whose override is present but off.
  EXPECT_TRUE(
      container.holder(getProfileOverrideDataProvider, std::string("p1")).get().has_value());
  EXPECT_FALSE(container.holder(getProfileOverrideDataProvider, std::string("nope")).get());
}

TEST_F(Holders, UpdateParamsJsonKeysAndMtuOnlyDifference) {
  const UpdateParams a = container.read(updateParamsProvider);
  const Json json = toJson(a);
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  // The list is compared in order, so the JSON has to keep the order in which toJson adds its
  // keys. Sorted keys would put allow-lan first and fail.
  EXPECT_EQ(keys, (std::vector<std::string>{"tun", "mixed-port", "allow-lan", "find-process-mode",
                                            "mode", "log-level", "ipv6", "tcp-concurrent",
                                            "external-controller", "unified-delay"}));
  EXPECT_EQ(json["external-controller"], "");
  EXPECT_TRUE(a.tun.autoRoute);
  UpdateParams b = a;
  // Adding one makes the value differ whatever the default is. Just this nested field differs, so
  // the comparison has to look inside tun.
  b.tun.mtu = a.tun.mtu + 1;
  EXPECT_FALSE(deepEqual(a, b));
}

TEST_F(Holders, NeedSetupWatchesDnsOnlyWhileOverrideIsOn) {
  std::vector<state::Subscription> keep;
  const int idx = countChanges(needSetupProvider, keep);
  auto changeDnsListen = [&](const std::string& listen) {
    updateAppConfig(container, [&](const Config& c) {
      Config n = c;
      n.patchClashConfig.dns.listen = listen;
      return n;
    });
  };
  // The override is off, so this DNS setting has no effect and must not ask for a new setup.
  changeDnsListen("127.0.0.1:5353");
  EXPECT_EQ(changes(idx), 0);
  setConfigField(container, &Config::overrideDns, true);
  EXPECT_EQ(changes(idx), 1);
  // The address must differ from the previous one, since writing an equal value would notify
  // nobody. With the override on, the same kind of change now counts.
  changeDnsListen("127.0.0.1:5454");
  EXPECT_EQ(changes(idx), 2);
  // Switching the profile asks for a setup as well, independently of DNS.
  setConfigField(container, &Config::currentProfileId, std::optional<std::string>("p2"));
  EXPECT_EQ(changes(idx), 3);
}

TEST_F(Holders, AutoSystemDnsByTunDnsMode) {
  // Stopped: a is false even while TUN is reported as really on.
  setAppStateField(container, &AppState::realTunEnable, true);
  EXPECT_FALSE(container.read(autoSetSystemDnsStateProvider).a);
  // A run time marks the core as started. Together with the TUN flag set above it turns a on;
  // neither is enough alone.
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(1));
  EXPECT_TRUE(container.read(autoSetSystemDnsStateProvider).a);
  struct Case {
    TunDnsMode mode;
    bool networkAuto;
    bool expected;
  };
  // Just the auto_ mode lets the network setting through. The other modes are tried with that
  // setting on, so a false result there comes from the mode.
  for (auto [mode, netAuto, expected] :
       {Case{TunDnsMode::auto_, true, true}, Case{TunDnsMode::auto_, false, false},
        Case{TunDnsMode::disabled, true, false}, Case{TunDnsMode::hijack, true, false},
        Case{TunDnsMode::native, true, false}}) {
    updateAppConfig(container, [&](const Config& c) {
      Config n = c;
      n.patchClashConfig.tun.dnsMode = mode;
      n.networkProps.autoSetSystemDns = netAuto;
      return n;
    });
    EXPECT_EQ(container.read(autoSetSystemDnsStateProvider).b, expected);
  }
}

TEST(CoreVersion, PartsAndGate) {
  EXPECT_EQ(coreVersionParts("1.19.33"), (std::array<int, 3>{1, 19, 33}));
  // The gate opens at 1.19.33: 1.19.32 stays below it and 1.20.0 passes. A leading v, a word in
  // front and a suffix such as -alpha don't hinder the reading.
  EXPECT_TRUE(coreVersionAtLeastFeature("1.19.33"));
  EXPECT_FALSE(coreVersionAtLeastFeature("v1.19.32-alpha"));
  EXPECT_TRUE(coreVersionAtLeastFeature("Meta v1.20.0"));
  // Three parts are required, so 1.19 isn't padded with a zero. Text without a version keeps the
  // gate closed.
  EXPECT_EQ(coreVersionParts("1.19"), std::nullopt);
  EXPECT_FALSE(coreVersionAtLeastFeature("no version"));
  // The first differing part decides: 2 is below 3, so the larger last part no longer matters.
  EXPECT_LT(compareVersionParts({1, 2, 3}, {1, 3, 0}), 0);
  EXPECT_EQ(compareVersionParts({1, 2, 3}, {1, 2, 3}), 0);
}

// The period lasts 60 seconds and excludes its end: 159,000 is 59,000 ms after the power-off and
// still recent, while 160,000 is exactly 60,000 ms after and no longer is. Without a recorded
// power-off the answer is false.
TEST(PowerEvents, PoweredOffRecentlyBoundary) {
  PowerEventState s;
  EXPECT_FALSE(s.poweredOffRecently(100'000));
  s.lastPowerOffMs = 100'000;
  EXPECT_TRUE(s.poweredOffRecently(159'000));
  EXPECT_FALSE(s.poweredOffRecently(160'000));
}

}  // namespace
}  // namespace vusk
