// The group list read from the controller, the background poll and the redaction names.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "core/node_switch.h"
#include "core/proxy_groups.h"
#include "foundation/redaction.h"
#include "foundation/state/state_container.h"
#include "foundation/task_registry.h"
#include "support/log_capture.h"
#include "stand_in_fixture.h"
#include "state/app_holders.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

std::vector<std::string> names(const std::vector<Group>& groups) {
  std::vector<std::string> out;
  for (const auto& g : groups) out.push_back(g.name);
  return out;
}
std::vector<std::string> memberNames(const Group& g) {
  std::vector<std::string> out;
  for (const auto& p : g.all) out.push_back(p.name);
  return out;
}

TEST(ProxyGroups, NoGlobalMeansNoGroups) {
  EXPECT_TRUE(proxyGroupsFromProxies(parse(R"({"P":{"name":"P","type":"Selector","all":["a"]},
    "a":{"name":"a","type":"Shadowsocks"}})"))
                  .empty());
  // GLOBAL exists here but has no member list, and that list is what gives the groups and their
  // order, so the result is empty.
  EXPECT_TRUE(
      proxyGroupsFromProxies(parse(R"({"GLOBAL":{"name":"GLOBAL","type":"Selector"}})")).empty());
  EXPECT_TRUE(proxyGroupsFromProxies({}).empty());
}

TEST(ProxyGroups, GlobalFirstThenItsGroupsInOrderWithoutHiddenApiEntries) {
  const auto groups = proxyGroupsFromProxies(parse(R"({
    "GLOBAL":{"name":"GLOBAL","type":"Selector","now":"B","all":["DIRECT","B","a","__vusk_api_group__","A","Missing"]},
    "A":{"name":"A","type":"URLTest","all":["a","__vusk_api_fallback__","gone"],"now":"a","hidden":true,"testUrl":"http://t"},
    "B":{"name":"B","type":"Selector","all":["A","a","DIRECT"]},
    "__vusk_api_group__":{"name":"__vusk_api_group__","type":"Selector","all":["a"]},
    "__vusk_api_fallback__":{"name":"__vusk_api_fallback__","type":"Shadowsocks"},
    "a":{"name":"a","type":"Shadowsocks"},
    "DIRECT":{"name":"DIRECT","type":"Direct"}})"));
  // Order comes from GLOBAL's list, where B stands before A. DIRECT and a are plain nodes, Missing
  // has no entry of its own, and the reserved name is dropped.
  EXPECT_EQ(names(groups), (std::vector<std::string>{"GLOBAL", "B", "A"}));
  EXPECT_EQ(memberNames(groups[0]), (std::vector<std::string>{"DIRECT", "B", "a", "A"}));
  // Only a is left: the fallback entry is a hidden API name and gone has no entry in the answer.
  EXPECT_EQ(memberNames(groups[2]), (std::vector<std::string>{"a"}));
  EXPECT_EQ(groups[2].type, GroupType::URLTest);
  // A hidden group stays in the list with its flag set; leaving it out of view is up to the reader
  // of the list.
  EXPECT_EQ(groups[2].hidden, true);
  EXPECT_EQ(groups[2].testUrl, "http://t");
  EXPECT_EQ(groups[2].now, "a");
  // A group that is a member of another keeps its own type, so readers can tell it from a node.
  EXPECT_EQ(groups[1].all[0].type, "URLTest");
}

TEST(ProxyGroups, UnconvertibleGroupFailsWithTheSupportedValues) {
  // Caught by hand because the message matters as well as the type: it has to list the accepted
  // group types.
  try {
    proxyGroupsFromProxies(parse(R"({"GLOBAL":{"name":"GLOBAL","type":"Weird","all":[]}})"));
    FAIL() << "expected a failure";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("Selector, URLTest, Fallback, LoadBalance, Relay, Smart"),
              std::string::npos);
  }
  // A member without a type fails the whole conversion; it is not skipped as a missing member
  // would be.
  EXPECT_THROW(
      proxyGroupsFromProxies(parse(R"({"GLOBAL":{"name":"GLOBAL","type":"Selector","all":["x"]},
    "x":{"name":"x"}})")),
      std::invalid_argument);
}

TEST(ProxyGroups, DeviceBoundNodesGoNextToTheirRegion) {
  auto entry = [](const char* name, const char* type) {
    return QJsonObject{{"name", QString::fromUtf8(name)}, {"type", type}};
  };
  auto order = [](const std::vector<QJsonObject>& v) {
    QStringList out;
    for (const auto& e : v) out << e.value("name").toString();
    return out;
  };
  // The bound node moves from the end to just behind the last node of its region, Hong Kong, and
  // the ordinary nodes keep their order. Its type is matched without regard to case, as the next
  // input shows.
  EXPECT_EQ(order(placeVeltraNodesByRegion({entry("日本 01", "ss"), entry("香港 01", "ss"),
                                            entry("美国 01", "ss"), entry("香港 专线", "Veltra")})),
            (QStringList{"日本 01", "香港 01", "香港 专线", "美国 01"}));
  // This name holds no region word, so the node goes to the very end although it came first.
  EXPECT_EQ(order(placeVeltraNodesByRegion(
                {entry("bound x", "veltra"), entry("日本 01", "ss"), entry("美国 01", "ss")})),
            (QStringList{"日本 01", "美国 01", "bound x"}));
  // No node of its region: before the first ordinary node of a later region.
  EXPECT_EQ(order(placeVeltraNodesByRegion(
                {entry("香港 01", "ss"), entry("美国 01", "ss"), entry("日本 专线", "veltra")})),
            (QStringList{"香港 01", "日本 专线", "美国 01"}));
}

TEST(ProxyGroups, Predicates) {
  EXPECT_TRUE(isBuiltinPolicyName("Direct"));
  EXPECT_TRUE(isBuiltinPolicyName("reject-drop"));
  EXPECT_FALSE(isBuiltinPolicyName("GLOBAL"));
  EXPECT_TRUE(isHiddenApiName("__vusk_api_group__"));
  // The closing underscores are part of the pattern; a name that merely starts like a hidden one
  // is kept.
  EXPECT_FALSE(isHiddenApiName("__vusk_api_group"));
  EXPECT_FALSE(isHiddenApiName(""));
  EXPECT_TRUE(isNetworkErrorText(QStringLiteral("x: Connection reset by peer")));
  EXPECT_FALSE(isNetworkErrorText(QStringLiteral("connection reset")));  // case as written
  EXPECT_TRUE(isNetworkError(ControllerError(ControllerError::Kind::receiveTimeout, "t")));
  // The controller did answer, if with status 500, so this is not a network error, unlike the
  // timeout above.
  EXPECT_FALSE(isNetworkError(ControllerError(ControllerError::Kind::badResponse, "b", 500)));
}

TEST(ProxyGroups, RedactionNamesSkipShortAndReservedAndStopAt4000) {
  // Registered names live outside the container and would carry over between tests, so the
  // registry is emptied at the start and at the end.
  detail::resetRedactionNamesForTest();
  state::Container c;
  Group g;
  g.name = "MyGroup";
  g.all = {Proxy{"x", "ss", {}}, Proxy{"direct", "Direct", {}}, Proxy{" 香港 01 ", "ss", {}}};
  setProxyGroupsState(c, {g});
  // MyGroup and the trimmed Hong Kong node are registered; x is too short and direct is a built-in
  // policy in another case.
  EXPECT_EQ(registeredRedactionNameCount(), 2);
  EXPECT_EQ(redactConfiguredNames(QStringLiteral("via 香港 01")), QStringLiteral("via [name]"));
  EXPECT_EQ(c.read(holders::groupsProvider).size(), 1u);
  Group big;
  big.name = "Big";
  // With the group's own name that makes 4101 candidates, enough to pass the limit of 4000.
  for (int i = 0; i < 4100; ++i) big.all.push_back(Proxy{"node-" + std::to_string(i), "ss", {}});
  setProxyGroupsState(c, {big});
  EXPECT_EQ(registeredRedactionNameCount(), 4000);
  detail::resetRedactionNamesForTest();
}

// ---- against the stand-in ----

class GroupsStandIn : public test::StandInFixture {
 protected:
  // Time moves only through advance(), so poll waits and debounce delays run without real waiting
  // and in a fixed order.
  VirtualClock clock;
  Debouncer debouncer{clock};
  state::Container container;
  int reconciles = 0;
  // Declared last and so destroyed first, while the clock, container and debouncer it was built
  // with still exist.
  std::unique_ptr<GroupsUpdater> updater;
  void makeUpdater() {
    updater = std::make_unique<GroupsUpdater>(clock, container, debouncer, source(),
                                              [this](const std::vector<Group>&) { ++reconciles; });
  }
};

TEST_F(GroupsStandIn, ReadsTheCoresGroupsInGlobalOrder) {
  Json cfg = test::configWithNodes(3, "Zeta");
  cfg["proxy-groups"].push_back({{"name", "Alpha"},
                                 {"type", "url-test"},
                                 {"proxies", {"n1", "n2"}},
                                 {"url", "http://cp.cloudflare.com/generate_204"},
                                 {"interval", 300}});
  cfg["proxy-groups"].push_back(
      {{"name", "__vusk_api_group__"}, {"type", "select"}, {"proxies", {"n0"}}});
  startCore(cfg);
  const auto groups = test::awaitTask(fetchProxyGroups(source()));
  // Zeta comes before Alpha, so the order is the core's and not alphabetical.
  EXPECT_EQ(names(groups), (std::vector<std::string>{"GLOBAL", "Zeta", "Alpha"}));
  EXPECT_EQ(memberNames(groups[1]), (std::vector<std::string>{"n0", "n1", "n2"}));
  for (const auto& g : groups)
    for (const auto& p : g.all) EXPECT_FALSE(isHiddenApiName(QString::fromStdString(p.name)));
  // A core that is not running gives an empty list, not an exception; the updater's handling of
  // empty answers builds on this.
  running_ = false;
  EXPECT_TRUE(test::awaitTask(fetchProxyGroups(source())).empty());
}

TEST_F(GroupsStandIn, EmptyAnswerWhileGroupsShownKeepsThem) {
  test::LogCapture logs;
  makeUpdater();
  std::vector<Group> twelve(12);
  for (int i = 0; i < 12; ++i) twelve[i].name = "g" + std::to_string(i);
  setProxyGroupsState(container, twelve);
  running_ = false;
  test::awaitTask(updater->updateGroups());
  EXPECT_EQ(container.read(holders::groupsProvider).size(), 12u);
  EXPECT_EQ(logs.count(
                QStringLiteral("[updateGroups] IPC returned empty, preserving 12 existing groups")),
            1);
  // Something is still shown, so no poll is needed; the poll is for an empty list.
  EXPECT_FALSE(updater->groupsBackoffRunning());
  EXPECT_EQ(reconciles, 0);
}

TEST_F(GroupsStandIn, EmptyAnswerStartsOnePollThatPicksUpTheGroups) {
  test::LogCapture logs;
  startCore(test::configWithNodes(2));
  running_ = false;
  makeUpdater();
  test::awaitTask(updater->updateGroups());
  EXPECT_TRUE(updater->groupsBackoffRunning());
  test::awaitTask(updater->updateGroups());  // a second refresh does not start another poll
  clock.advance(800ms);
  EXPECT_TRUE(updater->groupsBackoffRunning());
  running_ = true;  // the core comes up
  // The first attempt, after 800 ms, found the core down. This wait leads to the second, which is
  // why the log names attempt 2.
  clock.advance(1500ms);
  // The clock only fires the timer; the reply itself comes through the real event loop and has to
  // be waited for.
  test::spinUntil([&] { return !updater->groupsBackoffRunning(); });
  EXPECT_FALSE(updater->groupsBackoffRunning());
  EXPECT_EQ(container.read(holders::groupsProvider).size(), 2u);
  EXPECT_EQ(logs.count(QStringLiteral("[updateGroups-backoff] 第 2 次轮询拿到 2 个 groups")), 1);
}

TEST_F(GroupsStandIn, PollGivesUpAfterFiveAttempts) {
  test::LogCapture logs;
  running_ = false;
  makeUpdater();
  test::awaitTask(updater->updateGroups());
  for (Millis d : GroupsUpdater::backoffDelays()) {
    clock.advance(d);
    // Lets the attempt finish and arm its next wait. Without it, the next advance could pass
    // before that timer exists.
    QCoreApplication::processEvents();
  }
  EXPECT_FALSE(updater->groupsBackoffRunning());
  EXPECT_EQ(logs.count(QStringLiteral("23s 内 groups 仍空")), 1);
}

TEST_F(GroupsStandIn, UpdaterGoingMidPollLeavesNoWaitBehind) {
  running_ = false;
  makeUpdater();
  // Taken as a baseline, so the later check covers the poll's own timers and not others on the
  // same clock.
  const std::size_t idle = clock.pendingTimers();
  test::awaitTask(updater->updateGroups());
  ASSERT_TRUE(updater->groupsBackoffRunning());
  clock.advance(800ms);  // one attempt made, the next wait armed
  EXPECT_GT(clock.pendingTimers(), idle);
  updater.reset();
  EXPECT_EQ(clock.pendingTimers(), idle);
  // Goes well past the next wait: a timer left behind would fire here into the destroyed updater.
  clock.advance(30s);
}

TEST_F(GroupsStandIn, PollDropsResultsOfAnotherProfile) {
  test::LogCapture logs;
  startCore(test::configWithNodes(2));
  running_ = false;
  makeUpdater();
  test::awaitTask(updater->updateGroups());
  running_ = true;
  // The poll began with no current profile. The core now answers, but the groups are dropped
  // because they were asked for under another profile, and the poll ends instead of trying again.
  setConfigField(container, &Config::currentProfileId, std::optional<std::string>("other"));
  clock.advance(800ms);
  test::spinUntil([&] { return !updater->groupsBackoffRunning(); });
  EXPECT_FALSE(updater->groupsBackoffRunning());
  EXPECT_TRUE(container.read(holders::groupsProvider).empty());
  EXPECT_EQ(logs.count(QStringLiteral("期间当前配置已变")), 1);
}

// An import made another profile current and the core has not answered for it yet: the list
// does not go on showing the old profile's nodes as if they were the new one's.
TEST_F(GroupsStandIn, EmptyAnswerAfterAnotherProfileBecameCurrentDropsTheOldGroups) {
  test::LogCapture logs;
  // Set before the first update, so the updater ties the groups it gets to this profile.
  setConfigField(container, &Config::currentProfileId, std::optional<std::string>("old"));
  startCore(test::configWithNodes(3, "Old"));
  makeUpdater();
  test::awaitTask(updater->updateGroups());
  ASSERT_EQ(names(container.read(holders::groupsProvider)),
            (std::vector<std::string>{"GLOBAL", "Old"}));
  // The same profile: a failed answer keeps what is shown.
  running_ = false;
  test::awaitTask(updater->updateGroups());
  EXPECT_EQ(container.read(holders::groupsProvider).size(), 2u);
  EXPECT_FALSE(updater->groupsBackoffRunning());

  // The core still gives no answer, as in the step before; only the profile differs, and that
  // alone turns keeping the list into dropping it. With nothing left to show, the poll starts.
  setConfigField(container, &Config::currentProfileId, std::optional<std::string>("new"));
  test::awaitTask(updater->updateGroups());
  EXPECT_TRUE(container.read(holders::groupsProvider).empty());
  EXPECT_EQ(logs.count(QStringLiteral("the 2 shown groups are another profile's")), 1);
  ASSERT_TRUE(updater->groupsBackoffRunning());

  // The core comes up with the new profile: the poll shows its groups.
  startCore(test::configWithNodes(5, "New"));
  running_ = true;
  clock.advance(800ms);
  test::spinUntil([&] { return !updater->groupsBackoffRunning(); });
  const auto groups = container.read(holders::groupsProvider);
  ASSERT_EQ(names(groups), (std::vector<std::string>{"GLOBAL", "New"}));
  // Five nodes prove that the list comes from the new config, since the old one had three.
  EXPECT_EQ(groups[1].all.size(), 5u);
}

TEST_F(GroupsStandIn, ChangedSelectionWhileConnectedBumpsTheExitCheckOnce) {
  startCore(test::configWithNodes(3));
  makeUpdater();
  test::awaitTask(updater->updateGroups());
  EXPECT_EQ(reconciles, 1);
  // A set run time stands for a live connection. The first update ran without it, so its groups
  // brought no exit check.
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(5));
  EXPECT_EQ(test::awaitTask(client_->putProxySelection("G", "n2")), 204);
  test::awaitTask(updater->updateGroups());
  // The bump goes through the debouncer and is not there yet. It appears once the clock has moved
  // 600 ms, and a single time.
  EXPECT_EQ(container.read(holders::checkIpNumProvider), 0);
  clock.advance(600ms);
  EXPECT_EQ(container.read(holders::checkIpNumProvider), 1);
}

}  // namespace
}  // namespace vusk
