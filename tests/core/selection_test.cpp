// Node switches, the selection push and replay into the stand-in core, the profile's map
// correction and the GLOBAL decisions.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonDocument>

#include "core/node_switch.h"
#include "core/selection_sync.h"
#include "foundation/gate.h"
#include "net/http_exchange.h"
#include "support/log_capture.h"
#include "stand_in_fixture.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Both groups share the node list, and the tests below rely on the core starting each group on the
// first one, n0.
Json twoGroupConfig(const std::string& a = "A", const std::string& b = "B",
                    const std::vector<std::string>& nodes = {"n0", "n1", "n2"}) {
  return test::withTwoSelectGroups(test::standInConfig(), a, b, nodes);
}

class SelectionStandIn : public test::StandInFixture {
 protected:
  VirtualClock clock;
  // Reads the core's own view, not what the client remembers. No value means the fetch failed; an
  // entry without "now" gives an empty string instead.
  std::optional<QString> coreNow(const QString& group) {
    const auto e = test::awaitTask(client_->fetchProxy(group));
    if (!e) return std::nullopt;
    return e->value(QStringLiteral("now")).toString();
  }
  // Asks the core afresh on each round, as a switch reaches it some time after the clock was
  // advanced.
  bool waitForNow(const QString& group, const QString& node) {
    return test::spinUntil([&] { return coreNow(group) == node; }, 3000);
  }
};

TEST_F(SelectionStandIn, SelectionStatusDecidesSuccess) {
  startCore(twoGroupConfig());
  EXPECT_TRUE(test::awaitTask(selectProxyInGroup(*client_, "A", "n1")));  // 204
  EXPECT_EQ(coreNow("A"), QStringLiteral("n1"));
  EXPECT_FALSE(test::awaitTask(selectProxyInGroup(*client_, "A", "nope")));  // 400
  // n2 is a real member of A, so the forced status alone makes this selection fail.
  setFaults({{"selectStatus", 404}});
  EXPECT_FALSE(test::awaitTask(selectProxyInGroup(*client_, "A", "n2")));
}

TEST_F(SelectionStandIn, RefusedSelectionIsReplayedOnScheduleWithTheNewestNode) {
  startCore(twoGroupConfig(), {{"selectStatus", 400}});
  SelectionSync sync(clock, source());
  sync.setRememberedSelections({{"A", "n1"}, {"B", "n2"}});
  test::awaitTask(sync.applySelections());
  // Both groups were refused, yet one replay run carries them together.
  EXPECT_EQ(sync.replaysRunning(), 1);
  EXPECT_EQ(coreNow("A"), QStringLiteral("n0"));
  sync.rememberSelection("A", "n2");  // the user picks again meanwhile
  // The core accepts selections again from here, so the next replay succeeds. The first one is due
  // 600 ms after the refusal: nothing at 599 ms, and the last millisecond sets it off. A then gets
  // n2, not n1, because the replay reads the remembered node when it fires.
  setFaults(Json::object());
  clock.advance(599ms);
  QCoreApplication::processEvents();
  EXPECT_EQ(coreNow("A"), QStringLiteral("n0"));
  clock.advance(1ms);
  EXPECT_TRUE(waitForNow("A", "n2"));
  EXPECT_TRUE(waitForNow("B", "n2"));
  EXPECT_TRUE(test::spinUntil([&] { return sync.replaysRunning() == 0; }));
}

TEST_F(SelectionStandIn, ReplayGivesUpAfterAboutEightSecondsWithOneLogLine) {
  test::LogCapture logs;
  startCore(twoGroupConfig(), {{"selectStatus", 400}});
  SelectionSync sync(clock, source());
  sync.setRememberedSelections({{"A", "n1"}});
  test::awaitTask(sync.applySelections());
  // Walks the schedule one delay at a time. The spin with a condition that stays false gives the
  // refused attempt real time to come back, so that the next delay is already waiting when the
  // clock moves again. The replay must still be running before each step, the last included.
  for (Millis d : SelectionSync::replayDelays()) {
    const int before = sync.replaysRunning();
    ASSERT_EQ(before, 1);
    clock.advance(d);
    test::spinUntil([&] { return false; }, 100);
  }
  EXPECT_TRUE(test::spinUntil([&] { return sync.replaysRunning() == 0; }));
  EXPECT_EQ(logs.count(QStringLiteral(
                "[selected] 组 \"A\" 选择重放失败(等了约 8s,节点可能真的已不存在): n1")),
            1);
}

TEST_F(SelectionStandIn, ReplayEndsQuietlyWhenTheCoreChanged) {
  test::LogCapture logs;
  startCore(twoGroupConfig(), {{"selectStatus", 400}});
  SelectionSync sync(clock, source());
  sync.setRememberedSelections({{"A", "n1"}});
  test::awaitTask(sync.applySelections());
  // A replay belongs to the core it was started for. Once that core is gone it must stop without
  // the failure line, since nothing was learned about the node.
  running_ = false;  // another path restarted the core
  for (Millis d : SelectionSync::replayDelays()) clock.advance(d);
  EXPECT_TRUE(test::spinUntil([&] { return sync.replaysRunning() == 0; }));
  EXPECT_EQ(logs.count(QStringLiteral("选择重放失败")), 0);
}

TEST_F(SelectionStandIn, GlobalOnABuiltinIsSeededWithTheFirstUsableMember) {
  test::LogCapture logs;
  startCore(test::configWithNodes(3));
  SelectionSync sync(clock, source());
  // Seeding concerns global mode with an active listener, so both are set before the core is
  // asked.
  sync.setMode(QStringLiteral("global"));
  sync.setListenerActive(true);
  EXPECT_EQ(coreNow("GLOBAL"), QStringLiteral("DIRECT"));
  test::awaitTask(sync.ensureGlobalSeededAfterStart());
  EXPECT_TRUE(sync.globalSeeded());
  // The core began on DIRECT, a builtin. The seed moves GLOBAL to the group G, the first member
  // that is not a builtin.
  EXPECT_EQ(coreNow("GLOBAL"), QStringLiteral("G"));
  EXPECT_EQ(logs.count(QStringLiteral("[global-seed] GLOBAL 首启兜底选到: G")), 1);
  // Seeded: a second call does nothing; a reset seeds again.
  test::awaitTask(sync.ensureGlobalSeeded());
  EXPECT_EQ(logs.count(QStringLiteral("[global-seed]")), 1);
  sync.resetGlobalSeed();
  EXPECT_FALSE(sync.globalSeeded());
}

// The client exits while the seeding waits its turn (no member is known alive and the
// providers' check still runs) and while a refused selection waits for its replay: both end as
// their owner goes, with whoever waits for the seeding, though the clock never moves again.
TEST_F(SelectionStandIn, WaitsOfTheSeedingAndTheReplaysEndWithTheirOwner) {
  startCore(test::configWithNodes(3), {{"selectStatus", 400}});
  // Held by pointer so the test can destroy it while its coroutines are suspended.
  auto sync = std::make_unique<SelectionSync>(clock, source());
  auto checking = std::make_shared<Gate>();
  SelectionSync::SeedHooks hooks;
  // The gate stays shut until the end of the test, so the providers' check cannot finish and let
  // the seeding go on by itself.
  hooks.healthCheckProviders = [checking]() -> QCoro::Task<void> {
    co_await Gate::wait(checking);
  };
  sync->setSeedHooks(std::move(hooks));
  sync->setRememberedSelections({{"G", "n1"}});
  test::awaitTask(sync->applySelections());
  ASSERT_EQ(sync->replaysRunning(), 1);
  QCoro::Task<void> seeding = sync->ensureGlobalSeeded();
  // A second call while the first is still at work waits for the same seeding, so both tasks have
  // to be released when the owner goes.
  QCoro::Task<void> waiting = sync->ensureGlobalSeeded();
  // The replay's delay and the seeding's turn are the clock's only timers once the reads end.
  ASSERT_TRUE(test::spinUntil(
      [&] { return tcpExchangesInFlight() == 0 && clock.pendingTimers() == 2; }));
  EXPECT_FALSE(seeding.isReady());
  // Destroying the owner is the only event here. Both tasks must be ready straight after it and
  // both timers gone, with no clock step or event loop turn to help them.
  sync.reset();
  EXPECT_TRUE(seeding.isReady());
  EXPECT_TRUE(waiting.isReady());
  EXPECT_EQ(clock.pendingTimers(), 0u);
  // Opened only after the owner is gone, so a check that is still waiting resumes without it.
  checking->open();
}

TEST_F(SelectionStandIn, GlobalOnTheUsersRealNodeIsLeftAlone) {
  startCore(test::configWithNodes(3));
  // The core already stands on the remembered node, a real one, before the sync exists. Seeding
  // then only marks itself done and leaves the selection as it is.
  EXPECT_EQ(test::awaitTask(client_->putProxySelection("GLOBAL", "n1")), 204);
  SelectionSync sync(clock, source());
  sync.setRememberedSelections({{"GLOBAL", "n1"}});
  test::awaitTask(sync.ensureGlobalSeeded());
  EXPECT_TRUE(sync.globalSeeded());
  EXPECT_EQ(coreNow("GLOBAL"), QStringLiteral("n1"));
}

TEST_F(SelectionStandIn, WatchReplaysDriftOfAHelperStartedCore) {
  test::LogCapture logs;
  startCore(test::configWithNodes(3));
  SelectionSync sync(clock, source());
  int trafficRestarts = 0;
  SelectionSync::SeedHooks hooks;
  hooks.restartTrafficStream = [&] { ++trafficRestarts; };
  sync.setSeedHooks(hooks);
  // GLOBAL leads to G and G to n2, while the core begins with n0 in G, so the first check has
  // something to correct.
  sync.setRememberedSelections({{"G", "n2"}, {"GLOBAL", "G"}});
  sync.setUseHelper(true);
  sync.setListenerActive(true);
  sync.startSelectionWatch();
  // The watch checks every 5 s of virtual time.
  clock.advance(5s);  // the core still reports n0 for G: drift
  EXPECT_TRUE(waitForNow("G", "n2"));
  EXPECT_TRUE(test::spinUntil([&] { return sync.watchReplays() == 1; }));
  EXPECT_EQ(trafficRestarts, 1);
  EXPECT_EQ(logs.count(QStringLiteral("[TUN reconcile] 核选择漂移")), 1);
  // Gives late requests real time to finish, so the second check sees a settled core. The count
  // staying at 1 then shows that a matching selection is not pushed again.
  test::spinUntil([] { return false; }, 200);
  clock.advance(5s);  // no drift now
  test::spinUntil([] { return false; }, 300);
  EXPECT_EQ(sync.watchReplays(), 1);
  sync.stopSelectionWatch();
}

// Records what a NodeSwitcher asks of the rest of the app. The hooks capture this object by its
// address, so a rig must be declared before its switcher and must not be moved.
struct SwitchRig {
  std::vector<std::pair<std::string, std::string>> remembered;
  std::vector<std::string> cleared;
  int refreshes = 0, checkIps = 0;
  std::vector<Group> groups;
  NodeSwitchHooks hooks() {
    NodeSwitchHooks h;
    h.rememberSelectedProxy = [this](const std::string& g, const std::string& n) {
      remembered.emplace_back(g, n);
    };
    h.clearSelectedProxy = [this](const std::string& g) { cleared.push_back(g); };
    h.updateGroups = [this]() -> QCoro::Task<void> {
      ++refreshes;
      co_return;
    };
    // Reads the list at call time, so a test can change groups between two switches and the
    // switcher sees the new state.
    h.currentGroups = [this] { return groups; };
    h.closeConnections = [] { return true; };
    h.scheduleCheckIp = [this] { ++checkIps; };
    return h;
  }
};

TEST_F(SelectionStandIn, SwitchesInTwoGroupsWithinTheDebounceBothReachTheCore) {
  startCore(twoGroupConfig());
  SwitchRig rig;
  NodeSwitcher sw(clock, source(), rig.hooks());
  sw.selectNodeInGroup("A", "n1", GroupType::Selector);
  // Each group has its own 600 ms debounce. A is tapped at 0 and due at 600 ms, B is tapped at 300
  // ms and due at 900 ms. With one shared timer the tap on B would have replaced the one on A.
  clock.advance(300ms);
  sw.selectNodeInGroup("B", "n2", GroupType::Selector);
  EXPECT_EQ(sw.switchPending(), (std::set<std::string>{"A", "B"}));
  clock.advance(300ms);  // A's slot is due
  EXPECT_TRUE(waitForNow("A", "n1"));
  clock.advance(300ms);
  EXPECT_TRUE(waitForNow("B", "n2"));
  EXPECT_TRUE(test::spinUntil([&] { return sw.switchPending().empty(); }));
  EXPECT_EQ(rig.remembered.size(), 2u);
  EXPECT_EQ(sw.appliedSelections().size(), 2u);
  // Each switch that went through asks for one new IP check.
  EXPECT_EQ(rig.checkIps, 2);
  EXPECT_TRUE(rig.cleared.empty());
}

TEST_F(SelectionStandIn, WithinOneGroupTheLatestTapWins) {
  startCore(twoGroupConfig());
  SwitchRig rig;
  NodeSwitcher sw(clock, source(), rig.hooks());
  sw.selectNodeInGroup("A", "n1", GroupType::Selector);
  clock.advance(500ms);
  sw.selectNodeInGroup("A", "n2", GroupType::Selector);
  // The second tap restarts the wait: tapped at 500 ms, it is due at 1100 ms, so at 1000 ms the
  // switch is still scheduled although 600 ms have passed since the first tap.
  clock.advance(500ms);
  EXPECT_TRUE(sw.hasScheduledSwitch("A"));
  clock.advance(100ms);
  EXPECT_TRUE(waitForNow("A", "n2"));
  EXPECT_TRUE(test::spinUntil([&] { return sw.switchPending().empty(); }));
  EXPECT_EQ(sw.appliedSelections().at("A"), "n2");
  // The groups are refreshed once per switch that runs, so a count of 1 shows that n1 was dropped
  // rather than sent first.
  EXPECT_EQ(rig.refreshes, 1);  // one switch ran
}

TEST_F(SelectionStandIn, NamesAreOneEncodedPathSegment) {
  // The names go into the request path. Left unencoded, the slash would split the segment, and the
  // hash or question mark would cut the path short.
  const std::string group = "组/a #b?c 🚀";
  const std::string node = "香港/01 #x?y 🇭🇰";
  startCore(twoGroupConfig(group, "B", {"n0", node}));
  SwitchRig rig;
  NodeSwitcher sw(clock, source(), rig.hooks());
  EXPECT_TRUE(test::awaitTask(sw.changeProxy(group, node)));
  EXPECT_EQ(coreNow(QString::fromStdString(group)), QString::fromStdString(node));
  const QString delay = test::awaitTask(client_->testDelay(
      QString::fromStdString(node), "http://cp.cloudflare.com/generate_204", 5000));
  EXPECT_EQ(QJsonDocument::fromJson(delay.toUtf8()).object().value("value").toInt(), 42);
}

TEST_F(SelectionStandIn, RefusedSwitchClearsTheRememberedChoice) {
  test::ToastCapture toasts;
  test::LogCapture logs;
  startCore(twoGroupConfig(), {{"selectStatus", 400}});
  SwitchRig rig;
  NodeSwitcher sw(clock, source(), rig.hooks());
  EXPECT_FALSE(test::awaitTask(sw.changeProxy("A", "n1")));
  // A refused choice must not stay remembered, or it would be replayed into the core later.
  EXPECT_EQ(rig.cleared, (std::vector<std::string>{"A"}));
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error);
  EXPECT_EQ(toasts.toasts[0].text,
            QStringLiteral("Failed to switch node. The core rejected the change."));
  // The groups are read again even after a refusal, so the view returns to the node the core
  // really uses.
  EXPECT_EQ(rig.refreshes, 1);
  EXPECT_EQ(logs.count(QStringLiteral("[changeProxy] A → n1 失败,已清掉本地记录")), 1);
  EXPECT_TRUE(sw.appliedSelections().empty());
}

TEST(NodeSwitch, AutoSelectGroupThatKeptAnotherNodeIsReported) {
  test::ToastCapture toasts;
  VirtualClock clock;
  SwitchRig rig;
  Group g;
  g.name = "Auto";
  g.type = GroupType::URLTest;
  // The group reports b although a is asked for below, as a URLTest group may keep its own pick.
  g.now = "b";
  g.all = {Proxy{"a", "ss", {}}, Proxy{"b", "ss", {}}};
  rig.groups = {g};
  NodeSwitcher sw(
      clock, [] { return nullptr; }, rig.hooks());  // no core: counts as accepted
  // The send itself counts as accepted, so this failure comes from comparing the group's current
  // node with the wanted one after the refresh.
  EXPECT_FALSE(test::awaitTask(sw.changeProxy("Auto", "a")));
  EXPECT_EQ(rig.cleared, (std::vector<std::string>{"Auto"}));
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(toasts.toasts[0].text,
            QStringLiteral("That node isn't reachable right now, still using b"));
  // A Selector group is never verified.
  rig.groups[0].type = GroupType::Selector;
  rig.groups[0].name = "Sel";
  // The group still reports b, yet the switch to a succeeds and no second toast appears.
  EXPECT_TRUE(test::awaitTask(sw.changeProxy("Sel", "a")));
  EXPECT_EQ(toasts.toasts.size(), 1u);
}

TEST(NodeSwitch, TapRulesByGroupType) {
  test::ToastCapture toasts;
  VirtualClock clock;
  SwitchRig rig;
  NodeSwitcher sw(
      clock, [] { return nullptr; }, rig.hooks());
  // None of these three types takes a manual pick: the tap ends in a toast at once, before
  // anything is remembered or scheduled.
  sw.selectNodeInGroup("S", "a", GroupType::Smart);
  sw.selectNodeInGroup("L", "a", GroupType::LoadBalance);
  sw.selectNodeInGroup("R", "a", GroupType::Relay);
  ASSERT_EQ(toasts.toasts.size(), 3u);
  EXPECT_TRUE(toasts.toasts[0].text.startsWith(QStringLiteral("Smart picks a node per site")));
  EXPECT_EQ(toasts.toasts[1].text, QStringLiteral("The current proxy group cannot be selected."));
  EXPECT_TRUE(rig.remembered.empty());
  EXPECT_TRUE(sw.switchPending().empty());
  // Without a core a Selector tap is remembered, sends nothing and shows no error.
  sw.selectNodeInGroup("Sel", "a", GroupType::Selector);
  // Lets the debounce run out; the switch then ends without a core and without a fourth toast.
  clock.advance(600ms);
  EXPECT_TRUE(test::spinUntil([&] { return sw.switchPending().empty(); }));
  EXPECT_EQ(rig.remembered.size(), 1u);
  EXPECT_EQ(toasts.toasts.size(), 3u);
  // changeProxyUnlessSmart refuses a Smart group at once.
  Group smart;
  smart.name = "S";
  smart.type = GroupType::Smart;
  rig.groups = {smart};
  EXPECT_FALSE(test::awaitTask(sw.changeProxyUnlessSmart("S", "a")));
  // The one refresh comes from the Selector tap above; the refused Smart call added none.
  EXPECT_EQ(rig.refreshes, 1);
}

TEST(NodeSwitch, SmartWeights) {
  // A row needs a text name and a numeric weight. The entry with a number as its name, the bare 7
  // and the entry without a weight are skipped, and the valid row survives them.
  const auto rows = parseSmartWeights(QJsonDocument::fromJson(
      R"({"weights": [{"Name": "a", "Weight": 2.6}, {"Name": 5}, 7, {"Name": "b"}]})"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (SmartNodeWeight{"a", 2.6}));
  // The index counts from 0 and the label from 1, and the weight is rounded: 2.6 shows as 3.
  EXPECT_EQ(smartRankLabel(0, rows[0].weight), QStringLiteral("#1 · 3"));
  EXPECT_TRUE(parseSmartWeights(std::nullopt).empty());
}

TEST(NodeSwitch, RankingCacheAsksOncePerMinute) {
  test::LogCapture logs;
  VirtualClock clock;
  // With no client each request fails, so the failure lines in the log count how often the core
  // was asked.
  SmartRankingCache cache(clock, [] { return nullptr; });
  cache.requestRanking("S");
  // A failed request stores an entry too, and that holds back new requests like a good answer
  // would.
  EXPECT_TRUE(test::spinUntil([&] { return cache.rankings().count("S") > 0; }));
  EXPECT_EQ(logs.count(QStringLiteral("[smart] 排名 S: 请求失败")), 1);
  cache.requestRanking("S");
  clock.advance(59s);
  cache.requestRanking("S");
  QCoreApplication::processEvents();
  EXPECT_EQ(logs.count(QStringLiteral("[smart] 排名 S")), 1);
  // Now 60 s have passed since the first request. The calls in between did not extend the wait, so
  // this one asks again.
  clock.advance(1s);
  cache.requestRanking("S");
  EXPECT_TRUE(test::spinUntil([&] { return logs.count(QStringLiteral("[smart] 排名 S")) == 2; }));
}

// ---- the profile's map after a refresh ----

Group sel(const std::string& name, std::vector<std::string> members, std::optional<std::string> now,
          GroupType type = GroupType::Selector) {
  // Members are given as plain names, and now need not be one of them.
  Group g;
  g.name = name;
  g.type = type;
  g.now = now;
  for (auto& m : members) g.all.push_back(Proxy{m, "ss", {}});
  return g;
}

TEST(SelectedMap, FollowsTheCoreAndDropsVanishedGroupsOnce) {
  test::LogCapture logs;
  // One reconciler has to live across refreshes, since it remembers which vanished groups were
  // already logged.
  SelectedMapReconciler r;
  const TextMap<std::string> saved{{"A", "a1"}, {"Gone", "x"}, {"P", "p1"}};
  const std::vector<Group> groups{sel("A", {"a1", "a2"}, "a2"), sel("P", {"p1", "p2"}, "p2")};
  // The third argument names groups with a switch in flight. The core may still report the old
  // node for them, so P keeps p1 though the core says p2, while A follows the core to a2.
  const auto out = r.reconcile(groups, saved, {"P"});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->at("A"), "a2");
  EXPECT_FALSE(out->contains("Gone"));
  EXPECT_EQ(out->at("P"), "p1");  // a change in flight is left alone
  EXPECT_EQ(logs.count(QStringLiteral("[selectedMap] Gone: 组已不存在 → 清掉过期记录")), 1);
  // Reported missing again in the very next refresh: not logged again.
  r.reconcile(groups, saved, {"P"});
  EXPECT_EQ(logs.count(QStringLiteral("组已不存在")), 1);
  // Empty group list: nothing vanishes.
  EXPECT_FALSE(SelectedMapReconciler().reconcile({}, TextMap<std::string>{{"X", "y"}}, {}));
}

TEST(SelectedMap, TwoDepartedNodesGiveTwoLinesAndOneToast) {
  test::LogCapture logs;
  test::ToastCapture toasts;
  SelectedMapReconciler r;
  // The node "old" is in none of the groups. A and B lose their records because a Selector cannot
  // return to a missing node.
  const TextMap<std::string> saved{{"A", "old"}, {"B", "old"}, {"U", "old"}};
  const auto out = r.reconcile(
      {sel("A", {"a1"}, "a1"), sel("B", {"b1"}, "b1"), sel("U", {"u1"}, "u1", GroupType::URLTest)},
      saved, {});
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->contains("A"));
  EXPECT_FALSE(out->contains("B"));
  EXPECT_EQ(out->at("U"), "old");  // a URLTest group keeps it
  EXPECT_EQ(logs.count(QStringLiteral("记录的节点已不在组里")), 2);
  // The losses of one refresh share a toast, worded with the first group's new node, a1.
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(toasts.toasts[0].text,
            QStringLiteral("Your selected node is no longer available. Switched to a1."));
}

TEST(GlobalDecisions, ActionsAndPicks) {
  // A small proxy map covering the cases below: GLOBAL on a builtin, two automatic groups of
  // different size, and nodes that are alive with a measured delay, alive without one, and dead.
  const auto proxies = parse(R"({
    "GLOBAL":{"type":"Selector","now":"DIRECT","all":["DIRECT","Auto","Big","n1","dead"]},
    "Auto":{"type":"URLTest","now":"n1","all":["n1"]},
    "Big":{"type":"Fallback","now":"n1","all":["n1","n2","dead"]},
    "n1":{"type":"Shadowsocks","alive":true,"history":[{"delay":80,"time":"2026-12-31T10:00:00.000Z"}]},
    "n2":{"type":"Shadowsocks","alive":true,"history":[]},
    "dead":{"type":"Shadowsocks","alive":false},
    "DIRECT":{"type":"Direct"}})");
  // The arguments are the core's current node, the proxy map and the user's remembered pick. A
  // builtin is replaced by the pick if there is one, otherwise seeded anew, and so is a dead node
  // without a pick. A live node stays, even when the remembered pick is only the builtin DIRECT.
  EXPECT_EQ(globalReconcileAction("n1", proxies, "n1"), GlobalReconcileAction::none);
  EXPECT_EQ(globalReconcileAction("DIRECT", proxies, "n1"), GlobalReconcileAction::replayUserPick);
  EXPECT_EQ(globalReconcileAction("DIRECT", proxies, ""), GlobalReconcileAction::reseed);
  EXPECT_EQ(globalReconcileAction("n2", proxies, "DIRECT"), GlobalReconcileAction::none);
  EXPECT_EQ(globalReconcileAction("dead", proxies, ""), GlobalReconcileAction::reseed);
  const QStringList members{"DIRECT", "Auto", "Big", "n1", "dead"};
  // Auto comes first in the list but has one live member; Big has two, n1 and n2.
  EXPECT_EQ(pickHealthyAutoGroup(members, proxies), QStringLiteral("Big"));
  // One second before n1's measurement at 10:00:00, so that delay counts as fresh. Ten seconds
  // later the limit is 10:00:09, the measurement is too old and no member qualifies.
  const QDateTime since = QDateTime::fromString("2026-12-31T09:59:59.000Z", Qt::ISODateWithMs);
  EXPECT_EQ(bestAliveMember(members, proxies, since), QStringLiteral("n1"));
  EXPECT_EQ(bestAliveMember(members, proxies, since.addSecs(10)), std::nullopt);
}

TEST(Fingerprint, CanonicalOverKeyOrderAndSensitiveToContent) {
  SetupParams a;
  a.config = Json::parse(R"({"b":1,"a":{"y":[1,2],"x":"t"},"tun":{"enable":true}})");
  SetupParams b;
  b.config = Json::parse(R"({"tun":{"enable":true},"a":{"x":"t","y":[1,2]},"b":1})");
  EXPECT_EQ(configFingerprint(a), configFingerprint(b));
  EXPECT_EQ(configFingerprint(a).size(), 64);
  // The IPv6 wish lies outside the config but enters the hash, so changing it alone gives another
  // fingerprint.
  b.ipv6Intent = true;
  EXPECT_NE(configFingerprint(a), configFingerprint(b));
  SetupParams c = a;
  // Keys may come in any order, but list order carries meaning: [2,1] is not the same as [1,2].
  c.config["a"]["y"] = Json::array({2, 1});
  EXPECT_NE(configFingerprint(a), configFingerprint(c));
  // The hash of the canonical compact text, keys sorted at every level.
  const QByteArray text = QByteArray(
      R"({"config":{"a":{"x":"t","y":[1,2]},"b":1,"tun":{"enable":true}},"ipv6":true,"tun":true})");
  EXPECT_EQ(configFingerprint(b),
            QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex()));
  SetupParams d;
  d.config = Json::parse(R"({"ü":"é\"","a":[{"z":null,"k":1.5},false],"e":{}})");
  // Sorting also reaches objects inside lists, and letters such as ü and é stay as UTF-8 rather
  // than becoming escapes.
  const QByteArray dText = QByteArray(
      R"({"config":{"a":[{"k":1.5,"z":null},false],"e":{},"ü":"é\""},"ipv6":false,"tun":false})");
  EXPECT_EQ(configFingerprint(d),
            QString::fromLatin1(QCryptographicHash::hash(dText, QCryptographicHash::Sha256).toHex()));
  // Keys in UTF-16 order, as the texts compare: a character beyond U+FFFF (a surrogate pair)
  // before one of U+E000-U+FFFF, though its UTF-8 bytes sort after.
  SetupParams e;
  // The first key is U+E000, the second U+1F600, whose UTF-16 form begins with D83D. As D83D is
  // below E000 it goes first, while by bytes EE would come before F0. A plain byte sort would
  // therefore give another hash.
  e.config = Json::parse("{\"\xEE\x80\x80\":3,\"\xF0\x9F\x98\x80\":2,\"a\":1}");
  const QByteArray eText = QByteArray(
      "{\"config\":{\"a\":1,\"\xF0\x9F\x98\x80\":2,\"\xEE\x80\x80\":3},\"ipv6\":false,"
      "\"tun\":false}");
  EXPECT_EQ(
      configFingerprint(e),
      QString::fromLatin1(QCryptographicHash::hash(eText, QCryptographicHash::Sha256).toHex()));
  // Escapes, numbers, truth values and null written as the JSON writer writes them.
  SetupParams f;
  // The number 18446744073709551615 is the largest unsigned 64-bit value; passed through a signed
  // integer or a double it would be written differently.
  f.config =
      Json::parse(R"({"b\t\"x":"q\u0001\\/\u007f","a":[true,null,-3,2.5,18446744073709551615]})");
  // The expected text comes from the JSON writer itself, so its escapes are the reference. The
  // keys are already in sorted order here, so the result does not depend on whether Json sorts
  // them.
  const std::string sorted =
      Json::parse(R"({"a":[true,null,-3,2.5,18446744073709551615],"b\t\"x":"q\u0001\\/\u007f"})")
          .dump();
  const QByteArray fText =
      QByteArray::fromStdString("{\"config\":" + sorted + ",\"ipv6\":false,\"tun\":false}");
  EXPECT_EQ(
      configFingerprint(f),
      QString::fromLatin1(QCryptographicHash::hash(fText, QCryptographicHash::Sha256).toHex()));
}

}  // namespace
}  // namespace vusk
