// Sleep and wake recovery on the virtual clock (marker, restarts with back-off, give-up, a
// pass cut off), the power channel, and the network-change clean-up against the stand-in core.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <memory>

#include "core/network_change.h"
#include "core/quit_wiring.h"
#include "core/self_heal_pause.h"
#include "core/wake_recovery.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "platform/method_channel.h"
#include "stand_in_fixture.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

QCoro::Task<void> done() { co_return; }
QCoro::Task<bool> answer(bool v) { co_return v; }

class WakeRecoveryTest : public test::TempDirFixture {
 protected:
  std::filesystem::path prefsFile() const { return tempPath("prefs.json"); }
  std::optional<QString> markerOnDisk() {
    PreferencesStore fresh(SharedPreferences::load(prefsFile()));
    return test::awaitTask(fresh.prefsGetString(QString::fromLatin1(kWakeRecoveryMarkerKey)));
  }

  void build() {
    store = std::make_unique<PreferencesStore>(SharedPreferences::load(prefsFile()));
    markers = std::make_unique<WakeRecoveryMarkerStore>(*store);
    WakeRecovery::Hooks h;
    h.shouldRecover = [this] { return connected; };
    h.intentCounter = [this] { return counter; };
    h.checkAlive = [this]() -> QCoro::Task<bool> {
      ++checks;
      markerSeenDuringRun = markerOnDisk().has_value();
      if (hangCheck) {
        return [](Clock& c) -> QCoro::Task<bool> {
          co_await c.sleep(24h);
          co_return false;
        }(clock);
      }
      return answer(aliveAfter >= 0 && checks > aliveAfter);
    };
    h.restartCore = [this]() -> QCoro::Task<void> {
      restartTimes.push_back(clock.monotonic());
      return done();
    };
    h.flushCaches = [this]() -> QCoro::Task<void> {
      ++flushes;
      return done();
    };
    h.onExhausted = [this](std::int64_t c) -> QCoro::Task<void> {
      exhaustedWith = c;
      return done();
    };
    h.log = [this](const QString& l) { log << l; };
    recovery = std::make_unique<WakeRecovery>(clock, pause, *markers, std::move(h));
  }
  void runWake() {
    recovery->onSystemWake();
    EXPECT_TRUE(pause.isActive());
    // 2 s delay, then at most the 60 s round and the back-offs.
    for (int i = 0; i < 800 && (recovery->running() || recovery->timerPending()); ++i) {
      clock.advance(100ms);
      QCoreApplication::processEvents();
    }
    EXPECT_FALSE(recovery->running());
  }
  int count(const QString& needle) const {
    int n = 0;
    for (const auto& l : log)
      if (l.contains(needle)) ++n;
    return n;
  }

  VirtualClock clock;
  SelfHealPause pause{clock};
  std::unique_ptr<PreferencesStore> store;
  std::unique_ptr<WakeRecoveryMarkerStore> markers;
  std::unique_ptr<WakeRecovery> recovery;
  QStringList log;
  bool connected = true;
  bool hangCheck = false;
  std::int64_t counter = 7;
  int aliveAfter = 0;  // checks that fail before the core answers; -1 = never
  int checks = 0;
  int flushes = 0;
  bool markerSeenDuringRun = false;
  std::vector<Millis> restartTimes;
  std::optional<std::int64_t> exhaustedWith;
};

TEST_F(WakeRecoveryTest, WakeWhileDisconnectedWritesNoMarkerAndTouchesNothing) {
  connected = false;
  build();
  runWake();
  EXPECT_EQ(checks, 0);
  EXPECT_EQ(flushes, 0);
  EXPECT_FALSE(markerOnDisk().has_value());
  EXPECT_EQ(count("[wake] 唤醒:未连接(或用户已断开),不恢复"), 1);
  EXPECT_FALSE(pause.isActive());
}

TEST_F(WakeRecoveryTest, AliveCoreGetsItsCachesRefreshedAndTheMarkerGoes) {
  build();
  runWake();
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(flushes, 1);
  EXPECT_TRUE(markerSeenDuringRun);
  EXPECT_FALSE(markerOnDisk().has_value());
  EXPECT_TRUE(restartTimes.empty());
  EXPECT_FALSE(pause.isActive());
}

TEST_F(WakeRecoveryTest, DeadCoreIsRestartedFiveTimesWithBackoffThenGivenUp) {
  aliveAfter = -1;
  build();
  runWake();
  ASSERT_EQ(restartTimes.size(), 5u);
  const std::vector<Millis> gaps{1000ms, 2000ms, 4000ms, 8000ms};
  for (std::size_t i = 0; i < gaps.size(); ++i)
    EXPECT_EQ(restartTimes[i + 1] - restartTimes[i], gaps[i]) << i;
  EXPECT_EQ(exhaustedWith, 7);
  EXPECT_EQ(count("[wake] 核没响应,整重启(第 5/5 次)"), 1);
  EXPECT_EQ(count("[wake] 恢复次数 / 时间用完,核仍不可用,收场"), 1);
  EXPECT_FALSE(markerOnDisk().has_value());
  EXPECT_EQ(flushes, 0);
}

TEST_F(WakeRecoveryTest, ARestartThatHelpsEndsTheRecoveryWithoutGivingUp) {
  aliveAfter = 2;
  build();
  runWake();
  EXPECT_EQ(restartTimes.size(), 2u);
  EXPECT_FALSE(exhaustedWith.has_value());
  EXPECT_EQ(flushes, 0);  // a fresh core has nothing stale
}

TEST_F(WakeRecoveryTest, UserActingDuringRecoveryStopsItWithoutGivingUp) {
  aliveAfter = -1;
  build();
  recovery->onSystemWake();
  clock.advance(2100ms);  // first check fails, first restart, back-off
  QCoreApplication::processEvents();
  counter = 8;  // the user disconnected meanwhile
  for (int i = 0; i < 800 && recovery->running(); ++i) {
    clock.advance(100ms);
    QCoreApplication::processEvents();
  }
  EXPECT_FALSE(recovery->running());
  EXPECT_FALSE(markerOnDisk().has_value());
  EXPECT_FALSE(exhaustedWith.has_value());
  EXPECT_EQ(restartTimes.size(), 1u);
  EXPECT_EQ(count("[wake] 恢复中用户改了连接状态,停止(第 2 次前)"), 1);
  EXPECT_EQ(count("[wake] 恢复次数 / 时间用完,核仍不可用,收场"), 0);
}

TEST_F(WakeRecoveryTest, ConnectionNoLongerWantedStopsTheRecoveryBeforeTheNextAttempt) {
  aliveAfter = -1;
  build();
  recovery->onSystemWake();
  clock.advance(2100ms);  // first check fails, first restart, back-off
  QCoreApplication::processEvents();
  connected = false;  // the session ended without the counter moving
  for (int i = 0; i < 800 && recovery->running(); ++i) {
    clock.advance(100ms);
    QCoreApplication::processEvents();
  }
  EXPECT_FALSE(recovery->running());
  EXPECT_EQ(restartTimes.size(), 1u);
  EXPECT_EQ(count("[wake] 恢复中用户改了连接状态,停止(第 2 次前)"), 1);
  EXPECT_FALSE(exhaustedWith.has_value());
  EXPECT_FALSE(markerOnDisk().has_value());
  EXPECT_FALSE(pause.isActive());
}

TEST_F(WakeRecoveryTest, APassCutOffLeavesTheMarkerForTheNextStart) {
  hangCheck = true;
  build();
  recovery->onSystemWake();
  clock.advance(2100ms);
  QCoreApplication::processEvents();
  ASSERT_TRUE(recovery->running());
  // The process dies here: nothing clears the marker.
  recovery.reset();
  clock.advance(25h);  // the hung check ends and finds its owner gone
  QCoreApplication::processEvents();
  const auto left = markerOnDisk();
  ASSERT_TRUE(left.has_value());
  EXPECT_TRUE(left->startsWith(QStringLiteral("7|")));
  // The next start sees it once and removes it.
  PreferencesStore next(SharedPreferences::load(prefsFile()));
  WakeRecoveryMarkerStore nextMarkers(next);
  EXPECT_TRUE(test::awaitTask(nextMarkers.takeLeftover()));
  EXPECT_FALSE(test::awaitTask(nextMarkers.takeLeftover()));
}

TEST_F(WakeRecoveryTest, QuitCancelsTheDelayedRunAndEndsThePowerPause) {
  build();
  recovery->onSystemSleep();
  EXPECT_TRUE(pause.isActive());
  recovery->onSystemWake();
  EXPECT_TRUE(recovery->timerPending());
  recovery->cancelWakeRecoveryForQuit();
  EXPECT_FALSE(recovery->timerPending());
  EXPECT_FALSE(pause.isActive());
  clock.advance(5s);
  QCoreApplication::processEvents();
  EXPECT_EQ(checks, 0);
  EXPECT_FALSE(recovery->pendingCoreRestart().has_value());
}

TEST_F(WakeRecoveryTest, PowerChannelDrivesSleepAndWake) {
  build();
  platform::MethodChannelHub hub;
  int powerOffs = 0;
  recovery->bindPowerChannel(hub, [&] { ++powerOffs; });
  auto call = [&](const std::string& method) {
    std::optional<platform::MethodResult> got;
    hub.invoke("vusk/power", method, nullptr, [&](platform::MethodResult r) { got = r; });
    clock.runDue();
    QCoreApplication::processEvents();
    return got;
  };
  ASSERT_TRUE(call("onSystemSleep").has_value());
  EXPECT_TRUE(pause.isActive());
  clock.advance(1000s);
  EXPECT_TRUE(pause.isActive()) << "the sleep pause lasts 1800 s";
  call("onSystemWake");
  EXPECT_TRUE(recovery->timerPending());
  call("onSystemPowerOff");
  EXPECT_EQ(powerOffs, 1);
  auto other = call("somethingElse");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->kind, platform::MethodResult::Kind::NotImplemented);
  runWake();
  EXPECT_EQ(flushes, 1);
  recovery.reset();  // unbinds from the hub, which goes first
  EXPECT_FALSE(hub.hasHandler("vusk/power"));
}

// ------------------------------------------------------------------------- network change

class NetworkChangeTest : public test::StandInFixture {
 protected:
  void build() {
    NetworkChangeHandler::Hooks h;
    h.interfaces = [this] { return nics; };
    h.clearLookupCaches = [this] { ++lookupClears; };
    h.flushDnsCache = [this]() -> QCoro::Task<bool> {
      ControllerClient* c = source()();
      if (!c) return answer(false);
      return c->flushDnsCache();
    };
    h.reapplyIpv6 = [this]() -> QCoro::Task<void> {
      ++ipv6;
      return done();
    };
    h.closeAllConnections = [this]() -> QCoro::Task<bool> {
      ControllerClient* c = source()();
      if (!c) return answer(false);
      return c->closeAllConnections();
    };
    h.clearNodeDelays = [this] { ++delayClears; };
    h.scheduleCheckIpNumIncrement = [this] { ++checkIp; };
    h.log = [this](const QString& l) { log << l; };
    handler = std::make_unique<NetworkChangeHandler>(std::move(h));
  }
  bool event(QStringList types) {
    return test::awaitTask(handler->cleanupAfterNetworkChange(std::move(types)));
  }
  std::vector<NetworkInterfaceInfo> nics{{"wlan0", {"192.168.1.20"}, {"fe80::1"}}};
  std::unique_ptr<NetworkChangeHandler> handler;
  QStringList log;
  int lookupClears = 0, ipv6 = 0, delayClears = 0, checkIp = 0;
};

TEST_F(NetworkChangeTest, OnlyARealChangeCleansUp) {
  startCore(test::standInConfig());
  build();
  EXPECT_FALSE(event({"wifi"})) << "the first event only records";
  EXPECT_FALSE(event({"wifi", "vpn"})) << "a VPN adapter of another program";
  EXPECT_FALSE(event({"vpn", "wifi"}));
  EXPECT_EQ(lookupClears, 0);
  nics = {{"wlan0", {"10.0.0.7"}, {}}};  // same type, new address
  EXPECT_TRUE(event({"wifi"}));
  EXPECT_EQ(log.back(), QStringLiteral("[netchange] 清理: dns=true conn=true"));
  EXPECT_EQ(lookupClears, 1);
  EXPECT_EQ(ipv6, 1);
  EXPECT_EQ(delayClears, 1);
  EXPECT_TRUE(event({"ethernet"}));
  EXPECT_TRUE(event({"none"})) << "losing every network is a change";
  EXPECT_FALSE(event({"none"}));
  EXPECT_EQ(checkIp, 7) << "the check-IP increment is scheduled for every event";
}

TEST_F(NetworkChangeTest, WithoutARunningCoreTheResultsAreFalse) {
  startCore(test::standInConfig());
  running_ = false;
  build();
  event({"wifi"});
  EXPECT_TRUE(event({"ethernet"}));
  EXPECT_EQ(log.back(), QStringLiteral("[netchange] 清理: dns=false conn=false"));
}

TEST(NetworkFingerprint, OrderTable) {
  struct Case {
    std::vector<NetworkInterfaceInfo> nics;
    QString want;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{{"docker0", {}, {}}}, ""},
      {{{"docker0", {"172.17.0.1"}, {}}, {"wlan0", {"192.168.1.5"}, {}}}, "192.168.1.5"},
      {{{"Wi-Fi 2", {}, {"2001:db8::5"}}, {"eth1", {"10.1.1.1"}, {}}}, "2001:db8::5"},
      {{{"tun0", {}, {"fd00::1"}}, {"eth1", {"10.1.1.1"}, {}}}, "10.1.1.1"},
      {{{"eth0", {"10.0.0.2"}, {"fe80::2"}}}, "10.0.0.2"},
  };
  for (const auto& c : cases) EXPECT_EQ(networkFingerprint(c.nics), c.want);
}

}  // namespace
}  // namespace vusk

namespace vusk {
namespace {

TEST_F(WakeRecoveryTest, QuitIntentStopsConnectsTheRecoveryAndRemovesTheMarker) {
  hangCheck = true;
  build();
  recovery->onSystemWake();
  clock.advance(2100ms);
  QCoreApplication::processEvents();
  ASSERT_TRUE(markerOnDisk().has_value());
  ConnectIntent intent;
  intent.recordConnect();
  int bumps = 0, cancels = 0;
  QuitIntentParts parts;
  parts.intent = &intent;
  parts.bumpGeneration = [&] { ++bumps; };
  parts.cancelVpnSessionAttempts = [&] { ++cancels; };
  parts.wakeRecovery = recovery.get();
  parts.markers = markers.get();
  const auto counterBefore = intent.intentCounter;
  makeRecordQuitIntent(parts)();
  EXPECT_TRUE(intent.quitting);
  EXPECT_FALSE(intent.wantConnected);
  EXPECT_GT(intent.intentCounter, counterBefore);
  EXPECT_EQ(bumps, 1);
  EXPECT_EQ(cancels, 1);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(markerOnDisk().has_value()) << "the next start may connect automatically";
  // A running recovery keeps the power pause until it ends.
  EXPECT_TRUE(pause.isActive());
  recovery.reset();
  clock.advance(25h);
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace vusk
