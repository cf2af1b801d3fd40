// The connected road with everything that hangs off a started core, against the stand-in core
// executable: the group list in GLOBAL's order, the remembered selections pushed into the new
// core, node switches in two groups, a delay batch, the core's log lines reaching the in-app
// list and the TUN self-heal.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/app_controller.h"
#include "core/controller_client.h"
#include "core/controller_lifecycle.h"
#include "core/external_core_handler.h"
#include "core_test_support.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/toasts.h"
#include "support/log_capture.h"
#include "real_core_rig.h"
#include "stand_in_fixture.h"
#include "state/app_holders.h"
#include "state/group_views.h"
#include "state/views.h"
#include "support/await.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

using test::waitFor;

// Two select groups, "Zeta" before "Alpha", over the nodes n0..n2.
Json twoGroups(int mixedPort) {
  return test::withTwoSelectGroups(test::standInConfig(mixedPort), "Zeta", "Alpha",
                                   {"n0", "n1", "n2"});
}

class ConnectedGroups : public test::RealCoreRig {
 protected:
  void SetUp() override {
    fakes.builder.build = [this](ClashConfig) -> QCoro::Task<SetupParams> {
      SetupParams p;
      p.config = twoGroups(mixedPort);
      if (tun) p.config["tun"] = Json{{"enable", true}, {"stack", "mixed"}};
      // The builder hands over the profile's saved choices.
      if (const auto profile = container.read(holders::currentProfileProvider))
        p.selectedMap = profile->selectedMap;
      co_return p;
    };
    startRig();
  }
  void TearDown() override { stopRig(); }

  void useProfile(TextMap<std::string> selected) {
    RealCoreRig::useProfile("1700000000001",
                            [&](Profile& p, Config&) { p.selectedMap = std::move(selected); });
  }
  void connect() {
    test::awaitTask(controller->updateStatus(true), 40s);
    ASSERT_TRUE(session->connected()) << toasts.firstText();
  }
  std::optional<QString> coreNow(const QString& group) {
    const auto e = test::awaitTask(handler->controllerHttp().fetchProxy(group), 10s);
    if (!e) return std::nullopt;
    return e->value(QStringLiteral("now")).toString();
  }
  std::vector<std::string> groupNames() {
    std::vector<std::string> names;
    for (const Group& g : container.read(holders::groupsProvider)) names.push_back(g.name);
    return names;
  }
  std::string savedNode(const std::string& group) {
    const auto profile = container.read(holders::currentProfileProvider);
    if (!profile) return {};
    const auto it = profile->selectedMap.find(group);
    return it == profile->selectedMap.end() ? std::string() : it->second;
  }

  bool tun = false;
};

TEST_F(ConnectedGroups, ConnectShowsGroupsInGlobalsOrderAndReplaysTheRememberedPick) {
  useProfile({{"Alpha", "n2"}});
  connect();
  ASSERT_TRUE(waitFor([&] { return !groupNames().empty(); }));
  EXPECT_EQ(groupNames(), (std::vector<std::string>{"GLOBAL", "Zeta", "Alpha"}));
  // The pick saved with the profile reached the new core; the other group kept its default.
  EXPECT_EQ(coreNow(QStringLiteral("Alpha")), QStringLiteral("n2"));
  EXPECT_EQ(coreNow(QStringLiteral("Zeta")), QStringLiteral("n0"));
  EXPECT_EQ(handler->selection().rememberedSelections().at("Alpha"), "n2");
  // The group refresh agreed with the core: the saved map is unchanged.
  EXPECT_EQ(savedNode("Alpha"), "n2");
  EXPECT_TRUE(toasts.shown.empty());
}

TEST_F(ConnectedGroups, SwitchesInTwoGroupsWithinTheDebounceBothReachTheCore) {
  useProfile({});
  connect();
  ASSERT_TRUE(waitFor([&] { return !groupNames().empty(); }));
  controller->selectNodeInGroup("Zeta", "n1", GroupType::Selector);
  controller->selectNodeInGroup("Alpha", "n2", GroupType::Selector);
  // A second tap in the first group replaces only that group's pending switch.
  controller->selectNodeInGroup("Zeta", "n2", GroupType::Selector);
  ASSERT_TRUE(waitFor([&] {
    return controller->nodeSwitcher().switchPending().empty() &&
           !controller->nodeSwitcher().hasScheduledSwitch("Zeta") &&
           !controller->nodeSwitcher().hasScheduledSwitch("Alpha");
  }));
  EXPECT_EQ(coreNow(QStringLiteral("Zeta")), QStringLiteral("n2"));
  EXPECT_EQ(coreNow(QStringLiteral("Alpha")), QStringLiteral("n2"));
  EXPECT_EQ(savedNode("Zeta"), "n2");
  EXPECT_EQ(savedNode("Alpha"), "n2");
  // The core owner remembers both, so a restart or replay pushes the newest picks.
  EXPECT_EQ(handler->selection().rememberedSelections().at("Zeta"), "n2");
  EXPECT_EQ(handler->selection().rememberedSelections().at("Alpha"), "n2");

  // A new core (a changed configuration) comes up with both picks.
  test::awaitTask(controller->updateStatus(false), 20s);
  test::awaitTask(handler->stopCore(), 20s);
  connect();
  EXPECT_EQ(coreNow(QStringLiteral("Zeta")), QStringLiteral("n2"));
  EXPECT_EQ(coreNow(QStringLiteral("Alpha")), QStringLiteral("n2"));
}

TEST_F(ConnectedGroups, DelayBatchRunsThroughTheConnectedCore) {
  useProfile({});
  test::writeFaults(home.toStdString(), {{"delays", {{"n1", "error"}}}});
  // Without a core there is nothing to test.
  EXPECT_FALSE(
      test::awaitTask(controller->latency().runBatchDelayTest(std::string("Zeta"), true), 10s));
  connect();
  ASSERT_TRUE(waitFor([&] { return !groupNames().empty(); }));
  EXPECT_TRUE(
      test::awaitTask(controller->latency().runBatchDelayTest(std::string("Zeta"), true), 20s));
  const auto raw = [&](const std::string& node) {
    return rawDelayOf(container.read(holders::delayDataSourceProvider),
                      container.read(holders::appSettingProvider).testUrl, node);
  };
  EXPECT_EQ(raw("n0"), 42);
  EXPECT_EQ(raw("n2"), 42);
  // A refused test is a failure mark, not a time.
  ASSERT_TRUE(raw("n1"));
  EXPECT_LT(*raw("n1"), 0);
}

TEST_F(ConnectedGroups, CoreLogLinesReachTheListAndErrorsToastOnce) {
  useProfile({});
  const Json hello = Json{{"level", "info"}, {"payload", "hello"}};
  test::writeFaults(home.toStdString(), {{"logLines", Json::array({hello})}});
  connect();
  const auto listed = [&](const std::string& payload) {
    for (const Log& l : container.read(holders::logsProvider).items)
      if (l.payload == payload) return true;
    return false;
  };
  // Lines appended now arrive on the open stream.
  const Json boom = Json{{"level", "error"}, {"payload", "boom at 1"}};
  test::writeFaults(
      home.toStdString(),
      {{"logLines",
        Json::array({hello, boom, boom, Json{{"level", "warning"}, {"payload", "later"}}})}});
  ASSERT_TRUE(waitFor([&] { return listed("later"); }));
  EXPECT_TRUE(listed("boom at 1"));
  int errorToasts = 0;
  for (const auto& t : toasts.shown)
    if (t.text.contains(QStringLiteral("boom at 1"))) ++errorToasts;
  // The same text twice within 10 s: one toast.
  EXPECT_EQ(errorToasts, 1);
}

TEST_F(ConnectedGroups, TunListeningErrorOnTheLogStreamReappliesTheConfiguration) {
  tun = true;
  useProfile({});
  connect();
  ASSERT_TRUE(handler->runState().tunWanted);
  ASSERT_TRUE(handler->runState().listenerActive);
  test::LogCapture logs;
  test::writeFaults(
      home.toStdString(),
      {{"logLines",
        Json::array({Json{{"level", "error"}, {"payload", "Start TUN listening error: x"}}})}});
  ASSERT_TRUE(waitFor([&] { return handler->tunSelfHeal().count() == 1; }));
  EXPECT_TRUE(waitFor([&] { return logs.count(QStringLiteral("[tun-selfheal] 捕获")) == 1; }));
  EXPECT_TRUE(handler->runState().coreRunning);
  EXPECT_TRUE(session->connected());
}

}  // namespace
}  // namespace vusk

namespace vusk {
namespace {

TEST_F(ConnectedGroups, ChainPageHooksAnswerFromTheConnectedCore) {
  useProfile({});
  connect();
  ASSERT_TRUE(waitFor([&] { return !groupNames().empty(); }));
  const ProxyChainNotifier::Hooks h = controllerChainHooks(*controller, *handler, container);
  EXPECT_EQ(h.groups().size(), 3u);
  // Every node once, although both groups and GLOBAL list them.
  std::vector<std::string> names = h.allNodeNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"Alpha", "DIRECT", "REJECT", "Zeta", "n0", "n1", "n2"}));
  EXPECT_FALSE(h.globalMode());
  EXPECT_TRUE(test::awaitTask(h.changeProxyUnlessSmart("Alpha", "n1"), 10s));
  EXPECT_EQ(coreNow(QStringLiteral("Alpha")), QStringLiteral("n1"));
  // The rebuild leaves an unchanged configuration running and refreshes the groups.
  const int starts = handler->runState().coreStarts;
  test::awaitTask(h.rebuild(true), 30s);
  EXPECT_EQ(handler->runState().coreStarts, starts);
  EXPECT_EQ(groupNames(), (std::vector<std::string>{"GLOBAL", "Zeta", "Alpha"}));
}

}  // namespace
}  // namespace vusk

namespace vusk {
namespace {

TEST_F(ConnectedGroups, NetworkChangeCleansTheConnectedCoreOnlyForARealChange) {
  useProfile({});
  connect();
  QStringList lines;
  setLogEntryConsumer([&](const AppLogEntry& e) { lines << e.payload; });
  PreferencesStore prefs(SharedPreferences::load(tempPath("prefs.json")));
  QString address = QStringLiteral("192.168.1.20");
  int lookupsCleared = 0;
  ControllerLifecycle::Hooks h;
  h.interfaces = [&] {
    return std::vector<NetworkInterfaceInfo>{{QStringLiteral("wlan0"), {address}, {}}};
  };
  h.clearLookupCaches = [&] { ++lookupsCleared; };
  ControllerLifecycle lifecycle(
      ControllerLifecycle::Parts{systemClock(), *controller, *handler, *session, intent, pause,
                                 prefs, container, debouncer},
      fakes.exitProxy, &fakes.helper, h);
  const auto change = [&](QStringList types) {
    return test::awaitTask(lifecycle.cleanupAfterNetworkChange(std::move(types)), 20s);
  };
  EXPECT_FALSE(change({QStringLiteral("wifi")}));  // the first event only sets the basis
  // Another program's VPN adapter coming up is not a change of network.
  EXPECT_FALSE(change({QStringLiteral("wifi"), QStringLiteral("vpn")}));
  EXPECT_EQ(lookupsCleared, 0);
  address = QStringLiteral("10.0.0.7");
  EXPECT_TRUE(change({QStringLiteral("wifi")}));
  EXPECT_EQ(lookupsCleared, 1);
  const auto cleaned = [&] {
    for (const auto& l : lines)
      if (l.contains(QStringLiteral("[netchange] 清理: dns=true conn=true"))) return true;
    return false;
  };
  EXPECT_TRUE(cleaned());
  setLogEntryConsumer(nullptr);
}

}  // namespace
}  // namespace vusk
