// The service-mode entry: the two-way "vpn" channel driven by a stand-in host on the channel
// shim, the debounced network clean-up on the virtual clock, and the quick tunnel start.
#include "shell/service/service_entry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/controller_client.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "models/config.h"
#include "state/global_app_state.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;

// The host's end of "vpn": records the app's calls and answers "start" as told.
struct StandInHost {
  // Two hubs stand for the two directions of one channel. With a single hub, the handler of the
  // host and that of the app would compete for the same name.
  platform::MethodChannelHub toHost;    // the host's handler sits here
  platform::MethodChannelHub fromHost;  // the app's handler sits here
  std::vector<std::pair<std::string, nlohmann::json>> calls;
  // Read when a "start" arrives, so a test can change the answer between two sends.
  platform::MethodResult startAnswer = platform::MethodResult::success(true);

  StandInHost() {
    // The handler captures `this`, so the object has to stay where it was built.
    toHost.setHandler(
        platform::channels::kVpn,
        [this](const std::string& method, const nlohmann::json& args, platform::MethodReply reply) {
          calls.emplace_back(method, args);
          reply(method == "start" ? startAnswer : platform::MethodResult::success(true));
        });
  }
  // Meant for calls answered before invoke() returns, as the reply is written to a local. An empty
  // result means that no answer came, which is different from an error answer.
  std::optional<platform::MethodResult> call(const std::string& method, nlohmann::json args) {
    std::optional<platform::MethodResult> got;
    fromHost.invoke(platform::channels::kVpn, method, std::move(args),
                    [&](platform::MethodResult r) { got = std::move(r); });
    return got;
  }
  // The options travel as JSON text inside the "data" string, hence the second parse. The first
  // "start" is returned, so a test that starts again must clear `calls` before it.
  nlohmann::json startOptions() const {
    for (const auto& [method, args] : calls)
      if (method == "start") return nlohmann::json::parse(args.at("data").get<std::string>());
    ADD_FAILURE() << "no start was sent";
    return nullptr;
  }
};

struct RunRecord {
  bool switched;
  qint64 startedAtMs;
};

// The run ends when the virtual clock has moved on by `length`; no real time passes. A long length
// therefore plays a hanging clean-up.
QCoro::Task<void> timedRun(Clock& clock, Millis length) { co_await clock.sleep(length); }

class ServiceEntryTest : public test::TempDirFixture {
 protected:
  VirtualClock clock;
  StandInHost host;
  QStringList log;
  // Members are built in order of declaration, so `host` and `log` must stay above the bridge,
  // which uses both hubs and writes its lines to the log.
  VpnChannelBridge bridge{host.toHost, host.fromHost, [this](const QString& l) { log << l; }};
  GlobalAppState global;
  PreferencesStore prefs{SharedPreferences::load(tempPath("prefs.json"))};
  std::vector<RunRecord> runs;
  // Read once as each run starts. Changing it affects later runs and leaves one already under way
  // alone.
  Millis runLength{10};
  bool lanBypass = true;
  int detections = 0;
  bool ipv6Route = false;
  QStringList initSuffixes;
  std::function<void()> onReload;

  // The parts point at the fixture's members, so entries built from them share one state. The
  // callbacks read fields such as `lanBypass` when called, not when the parts are made.
  ServiceEntryParts parts() {
    ServiceEntryParts p;
    p.clock = &clock;
    p.global = &global;
    p.prefs = &prefs;
    p.bridge = &bridge;
    p.initLog = [this](QString suffix) -> QCoro::Task<void> {
      initSuffixes << suffix;
      co_return;
    };
    p.loadRuntimeSettings = []() -> QCoro::Task<void> { co_return; };
    p.appDataDir = [dir = tempPath("data")]() -> QCoro::Task<std::filesystem::path> {
      co_return dir;
    };
    p.reloadSettings = [this]() -> QCoro::Task<void> {
      if (onReload) onReload();
      co_return;
    };
    p.detectIpv6Route = [this]() -> QCoro::Task<bool> {
      ++detections;
      co_return ipv6Route;
    };
    p.lanBypass = [this] { return lanBypass; };
    p.networkChange = [this](ControllerSource, bool switched) {
      // Recorded before the sleep begins, so `runs` counts starts and a hanging run is in it too.
      runs.push_back({switched, clock.monotonic().count()});
      return timedRun(clock, runLength);
    };
    p.log = [this](const QString& l) { log << l; };
    return p;
  }

  // The call is answered at once, although the clean-up it asks for waits for the clock. A failed
  // assertion here leaves this helper but not the test that called it.
  void changed(nlohmann::json args) {
    const auto got = host.call("networkChanged", std::move(args));
    ASSERT_TRUE(got && got->ok());
  }
  int count(const QString& needle) const {
    int n = 0;
    for (const auto& l : log)
      if (l.contains(needle)) ++n;
    return n;
  }
};

TEST_F(ServiceEntryTest, WithoutQuickTheEntryLogsAndSendsNothingOnVpn) {
  ServiceEntry entry(parts());
  test::awaitTask(entry.serviceMain({QStringLiteral("other")}));
  EXPECT_TRUE(global.serviceMode);
  EXPECT_EQ(initSuffixes, QStringList{QStringLiteral("service")});
  EXPECT_EQ(count(QStringLiteral("[service] 隧道由界面或原生发起,本入口不自动建")), 1);
  // The entry still sets service mode and creates the controller client, but no "start" goes out
  // unless the arguments contain "quick".
  EXPECT_TRUE(host.calls.empty());
  ASSERT_NE(entry.controllerClient(), nullptr);
  EXPECT_EQ(entry.controllerClient()->host(), QStringLiteral("localhost"));
  EXPECT_EQ(entry.controllerClient()->port(), 0);
  // The controller is reached through a socket in the data directory, so the host name and port 0
  // are not a usable TCP address.
  EXPECT_EQ(*entry.controllerClient()->pipeName(),
            QString::fromStdString((tempPath("data") / "mihomo-ctl.sock").string()));
}

TEST_F(ServiceEntryTest, TheHostsCallsAreAnswered) {
  ServiceEntry entry(parts());
  test::awaitTask(entry.serviceMain({}));

  auto status = host.call("status", nullptr);
  ASSERT_TRUE(status && status->ok());
  EXPECT_EQ(status->value, false);

  ASSERT_TRUE(host.call("log", "tun up"));
  EXPECT_EQ(count(QStringLiteral("[vpn-native] tun up")), 1);

  // The first DNS report is logged even when empty, with a marker in place of the address. Later
  // reports are logged when the value differs from the last one.
  changed({{"dns", ""}});
  EXPECT_EQ(count(QStringLiteral("[netchange] 底层网络系统 DNS: (空)")), 1);
  changed({{"best", "a"}});  // absent dns is "" again: nothing new about the DNS
  EXPECT_EQ(count(QStringLiteral("底层网络系统 DNS")), 1);
  changed({{"dns", "10.0.0.1"}});
  EXPECT_EQ(count(QStringLiteral("[netchange] 底层网络系统 DNS: 10.0.0.1")), 1);

  // A field of the wrong type is answered with an error instead of being converted or ignored, so
  // the host learns that its call was malformed.
  for (const nlohmann::json& bad : {nlohmann::json{{"dns", 5}}, nlohmann::json{{"best", true}}}) {
    auto got = host.call("networkChanged", bad);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, platform::MethodResult::Kind::Error) << bad.dump();
  }
  auto other = host.call("somethingElse", {{"x", 1}});
  ASSERT_TRUE(other && other->ok());
  // An unknown method succeeds with null, so a host that sends more than the app knows gets no
  // error.
  EXPECT_TRUE(other->value.is_null());
  clock.advance(5s);  // the queued changes run and end
}

TEST_F(ServiceEntryTest, ChangesCloseTogetherGiveOneRunAndSwitchedFollowsTheBestNetwork) {
  ServiceEntry entry(parts());
  test::awaitTask(entry.serviceMain({}));

  // The changes come at 0, 400 and 800 ms, and each restarts the one-second wait. The single run
  // is due at 1800 ms; 999 ms after the last change the clock stands at 1799.
  changed({{"best", "a"}});
  clock.advance(400ms);
  changed({{"best", "a"}});
  clock.advance(400ms);
  changed({{"best", "a"}});
  clock.advance(999ms);
  EXPECT_TRUE(runs.empty());  // 1 s after the last one, not before
  clock.advance(1ms);
  ASSERT_EQ(runs.size(), 1u);
  // The first network has nothing to be compared with, so it does not count as a switch.
  EXPECT_FALSE(runs[0].switched);
  clock.advance(2s);
  EXPECT_EQ(runs.size(), 1u);

  // Going from "a" to "b" is a switch, the second "b" is not. Waiting 2 s after each change lets
  // its run finish, so they are not merged.
  for (const char* best : {"b", "b"}) {
    changed({{"best", best}});
    clock.advance(2s);
  }
  changed(nlohmann::json::object());  // no best: not a switch, "b" stays the last one
  clock.advance(2s);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_TRUE(runs[1].switched);
  EXPECT_FALSE(runs[2].switched);
  EXPECT_FALSE(runs[3].switched);
  EXPECT_EQ(entry.debouncer()->lastBest(), QStringLiteral("b"));
}

TEST_F(ServiceEntryTest, AHangingRunTimesOutAndTheNextWaitsForIt) {
  ServiceEntry entry(parts());
  test::awaitTask(entry.serviceMain({}));
  // Start times are compared with this reading, so the test does not depend on where the virtual
  // clock begins.
  const qint64 t0 = clock.monotonic().count();
  runLength = 20s;
  changed({{"best", "a"}});
  clock.advance(1s);
  ASSERT_EQ(runs.size(), 1u);  // started at 1 s, ends at 21 s
  // Set after the first run has started: that one keeps its 20 s, and the next will take 10 ms.
  runLength = 10ms;
  // The limit is 15 s from the start of the run, not from the change. The run began at 1 s, so
  // this step reaches 15.999 s and the next reaches 16 s.
  clock.advance(14999ms);
  EXPECT_EQ(count(QStringLiteral("[netchange] 处理超时(忽略): ")), 0);
  clock.advance(1ms);
  EXPECT_EQ(count(QStringLiteral("[netchange] 处理超时(忽略): ")), 1);
  // Timing out ends the waiting, not the work. The run goes on in the background, so the debouncer
  // is free for new changes but must remember it to keep two clean-ups from overlapping.
  EXPECT_TRUE(entry.debouncer()->hasStalledRun());
  EXPECT_FALSE(entry.debouncer()->running());

  changed({{"best", "b"}});  // at 16 s: its loop starts at 17 s and waits for the stalled run
  clock.advance(1s);
  EXPECT_EQ(runs.size(), 1u);
  // The clock goes from 17 s to 20.999 s, one millisecond before the stalled run ends at 21 s.
  clock.advance(3999ms);
  EXPECT_EQ(runs.size(), 1u);
  clock.advance(1ms);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].startedAtMs - t0, 21000);
  // The switch from "a" to "b" is still reported after the wait, so the delay does not lose it.
  EXPECT_TRUE(runs[1].switched);
  EXPECT_FALSE(entry.debouncer()->hasStalledRun());
  clock.advance(1s);
  EXPECT_FALSE(entry.debouncer()->running());
}

TEST_F(ServiceEntryTest, AFailingRunIsLoggedAndTheNextChangeStillRuns) {
  auto p = parts();
  int calls = 0;
  // The exception surfaces when the task is awaited. `calls` is captured by reference and declared
  // before the entry, so it outlives the callback.
  p.networkChange = [&calls](ControllerSource, bool) -> QCoro::Task<void> {
    if (++calls == 1) throw std::runtime_error("controller gone");
    co_return;
  };
  ServiceEntry entry(std::move(p));
  test::awaitTask(entry.serviceMain({}));
  changed({{"best", "a"}});
  clock.advance(1500ms);
  EXPECT_EQ(count(QStringLiteral("[netchange] 处理失败(忽略): ")), 1);
  EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("controller gone")));
  // The same network is reported again, yet a run follows: one failure neither stops the debouncer
  // nor requires a switch to recover.
  changed({{"best", "a"}});
  clock.advance(1500ms);
  EXPECT_EQ(calls, 2);
}

TEST_F(ServiceEntryTest, TheQuickStartSendsTheOptionsWithTheStoredStack) {
  ServiceEntry entry(parts());
  test::awaitTask(entry.serviceMain({QStringLiteral("quick")}));
  EXPECT_EQ(count(QStringLiteral("本入口不自动建")), 0);
  ASSERT_EQ(host.calls.size(), 1u);
  const nlohmann::json o = host.startOptions();
  EXPECT_EQ(o["enable"], true);
  EXPECT_EQ(o["port"], 0);
  EXPECT_EQ(o["ipv4Address"], "172.19.0.1/30");
  EXPECT_EQ(o["ipv6Address"], "");
  EXPECT_EQ(o["dnsServerAddress"], "172.19.0.2");
  EXPECT_EQ(o["mtu"], 9000);
  EXPECT_EQ(o["stack"], "mips");  // nothing stored
  EXPECT_EQ(o["routeAddress"].size(), 53u);
  EXPECT_EQ(o["routeAddress"][49], "172.19.0.0/30");
  EXPECT_EQ(detections, 0);  // IPv6 off: no detection

  Config stored = defaultConfig();
  stored.patchClashConfig.tun.stack = TunStack::gvisor;
  // The stack is written through a separately loaded store on the same file, so reading it must
  // pick up a write not made through `prefs`.
  auto other = SharedPreferences::load(tempPath("prefs.json"));
  ASSERT_TRUE(
      other->setString(QStringLiteral("config"), QString::fromStdString(toJson(stored).dump())));
  EXPECT_EQ(test::awaitTask(readStoredTunStack(&prefs)), TunStack::gvisor);
  // Without a store the result is the same default as with nothing stored.
  EXPECT_EQ(test::awaitTask(readStoredTunStack(nullptr)), TunStack::mips);
}

TEST_F(ServiceEntryTest, IpvSixAndLanBypassShapeTheOptions) {
  struct Case {
    bool ipv6Setting;
    bool route;
    bool lanBypass;
    const char* ipv6Address;
    size_t routes;
    int downgradeLines;
  } cases[] = {
      {true, false, true, "", 53, 1},
      {true, true, true, "fdfe:dcba:9876::1/126", 53, 0},
      {false, true, false, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ipv6Address);
    host.calls.clear();
    log.clear();
    // startTunnelQuick() is called without serviceMain() here, so service mode has to be set by
    // hand or no bridge would be found.
    global.serviceMode = true;
    global.config.patchClashConfig.ipv6 = c.ipv6Setting;
    global.config.patchClashConfig.tun.mtu = 1400;
    ipv6Route = c.route;
    lanBypass = c.lanBypass;
    ServiceEntry entry(parts());
    test::awaitTask(entry.startTunnelQuick());
    const nlohmann::json o = host.startOptions();
    EXPECT_EQ(o["ipv6Address"], c.ipv6Address);
    EXPECT_EQ(o["routeAddress"].size(), c.routes);
    EXPECT_EQ(o["mtu"], 1400);
    EXPECT_EQ(
        count(QStringLiteral("[ipv6] 底层网络无可用 IPv6,本次隧道不宣告 IPv6(降级为纯 IPv4)")),
        c.downgradeLines);
  }
}

TEST_F(ServiceEntryTest, AFailedSettingsReadGoesOnWithTheCurrentSnapshot) {
  global.serviceMode = true;
  global.config.patchClashConfig.tun.mtu = 1280;
  // The reload fails before anything is replaced, so the MTU of 1280 set above must turn up in the
  // options that are sent.
  onReload = [] { throw std::runtime_error("document unreadable"); };
  ServiceEntry entry(parts());
  test::awaitTask(entry.startTunnelQuick());
  EXPECT_EQ(count(QStringLiteral("[service] 重读配置失败,沿用当前快照: ")), 1);
  EXPECT_EQ(host.startOptions()["mtu"], 1280);

  // outside service mode there is no bridge: nothing is sent
  host.calls.clear();
  global.serviceMode = false;
  ServiceEntry outside(parts());
  test::awaitTask(outside.startTunnelQuick());
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(ServiceEntryTest, TheHostsStartAnswerIsPassedOn) {
  global.serviceMode = true;
  const AndroidVpnOptions options = vpnOptionsFor({}, false, 9000, false);
  EXPECT_EQ(test::awaitTask(sendVpnStart(bridge, options, &prefs)), true);
  // A null answer is kept apart from false: the caller gets an empty optional, meaning that the
  // host did not say. An error answer becomes an exception instead.
  host.startAnswer = platform::MethodResult::success(nullptr);
  EXPECT_EQ(test::awaitTask(sendVpnStart(bridge, options, &prefs)), std::nullopt);
  host.startAnswer = platform::MethodResult::error("tun_failed", "no permission");
  EXPECT_THROW(test::awaitTask(sendVpnStart(bridge, options, &prefs)), std::runtime_error);
}

TEST(ServiceBridge, OnlyServiceModeReachesTheBridge) {
  GlobalAppState global;
  // Outside service mode callers get a null pointer and must check it before sending.
  EXPECT_EQ(bridgeInServiceMode(global), nullptr);
  global.serviceMode = true;
  EXPECT_EQ(bridgeInServiceMode(global), &vpnChannelBridge());
}

}  // namespace
}  // namespace vusk::shell
