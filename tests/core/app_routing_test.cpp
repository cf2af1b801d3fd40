// Per-app routing: the outbounds offered, the gone-target mark, the shown order and the writes
// with their one core setup.
#include <gtest/gtest.h>

#include "core/app_routing.h"
#include "foundation/state/state_container.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"

namespace vusk {
namespace {

// Builds a group from pairs of member name and type, in the order given.
Group group(std::string name, std::vector<std::pair<std::string, std::string>> members) {
  Group g;
  g.name = std::move(name);
  for (auto& [n, t] : members) g.all.push_back(Proxy{n, t, std::nullopt});
  return g;
}

TEST(AppRouting, TargetsListEachNameOnce) {
  const std::vector<Group> groups = {
      group("Proxy", {{"HK 01", "Shadowsocks"}, {"Auto", "URLTest"}, {"DIRECT", "Direct"}}),
      group("Auto", {{"HK 01", "Shadowsocks"}, {"JP 🇯🇵", "Trojan"}, {" padded", "Vmess"}}),
      group("DIRECT", {{"a,b", "Vmess"}, {"", "Vmess"}, {"GLOBAL", "Selector"}}),
      group("Proxy", {{"SG", "Vless"}}),
  };
  const RoutingTargets t = routingTargets(groups);
  // Group names come first, in their order and once each, although "Proxy" is there twice.
  // "DIRECT" is already present as a group and is not added again, while "REJECT" is appended.
  EXPECT_EQ(t.targets, (std::vector<std::string>{"Proxy", "Auto", "DIRECT", "REJECT"}));
  // "Auto" and "DIRECT" are members that are groups themselves, so they do not appear as nodes,
  // and the second "HK 01" is dropped. " padded", "a,b", the empty name and "GLOBAL" are not
  // offered either. "SG" shows that the repeated group's members are still read.
  EXPECT_EQ(t.nodes, (std::vector<RoutingNode>{
                         {"HK 01", "Shadowsocks"}, {"JP 🇯🇵", "Trojan"}, {"SG", "Vless"}}));
  // Without groups the two built-in targets remain.
  EXPECT_EQ(routingTargets({}).targets, (std::vector<std::string>{"DIRECT", "REJECT"}));
}

TEST(AppRouting, GoneTargetsAndShownOrder) {
  const std::vector<Group> groups = {group("Proxy", {{"HK 01", "Shadowsocks"}})};
  EXPECT_FALSE(isRoutingTargetGone("Old Group", {})) << "nothing marked before groups load";
  EXPECT_TRUE(isRoutingTargetGone("Old Group", groups));
  EXPECT_FALSE(isRoutingTargetGone("Proxy", groups));
  EXPECT_FALSE(isRoutingTargetGone("HK 01", groups));
  // A built-in target counts as present although no group has it and the target list above does
  // not offer it.
  EXPECT_FALSE(isRoutingTargetGone("REJECT-DROP", groups));

  TextMap<std::string> rules;
  rules.insert_or_assign("chrome.exe", "Proxy");
  rules.insert_or_assign("Zoom.exe", "DIRECT");
  rules.insert_or_assign("Arc", "Proxy");
  std::vector<std::string> order;
  for (const auto& [process, target] : sortedAppRoutingRules(rules)) order.push_back(process);
  // The order goes by character code, so capitals come before small letters: "Zoom.exe" stands
  // before "chrome.exe". Ignoring case would swap these two.
  EXPECT_EQ(order, (std::vector<std::string>{"Arc", "Zoom.exe", "chrome.exe"}));
}

TEST(AppRouting, EachRealChangeSchedulesOneCoreSetup) {
  // The rules are written to the global state, which outlives a test, so it starts from the
  // defaults here.
  globalAppState().appState = AppState{};
  globalAppState().config = defaultConfig();
  state::Container container;
  int setups = 0;
  auto schedule = [&] { ++setups; };
  EXPECT_TRUE(setAppRoutingTarget(container, "chrome.exe", "Proxy", schedule));
  EXPECT_FALSE(setAppRoutingTarget(container, "chrome.exe", "Proxy", schedule))
      << "the same target again";
  EXPECT_FALSE(setAppRoutingTarget(container, "ghost.exe", std::nullopt, schedule));
  // Three calls have been made, but just the first changed a rule.
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(globalAppState().config.appRoutingRules.at("chrome.exe"), "Proxy");
  EXPECT_TRUE(setAppRoutingTarget(container, "chrome.exe", std::nullopt, schedule));
  EXPECT_EQ(setups, 2);
  // A removal has to reach both the holder that the views read and the global configuration.
  EXPECT_TRUE(container.read(holders::appRoutingRulesHolder).empty());
  EXPECT_TRUE(globalAppState().config.appRoutingRules.empty());
}

// An empty target removes the rule like none does; removing an absent one schedules nothing.
TEST(AppRouting, AnEmptyTargetRemovesTheRule) {
  globalAppState().appState = AppState{};
  globalAppState().config = defaultConfig();
  state::Container container;
  int setups = 0;
  auto schedule = [&] { ++setups; };
  ASSERT_TRUE(setAppRoutingTarget(container, "Zoom", "DIRECT", schedule));
  EXPECT_TRUE(setAppRoutingTarget(container, "Zoom", std::string(), schedule));
  EXPECT_FALSE(container.read(holders::appRoutingRulesHolder).contains("Zoom"));
  EXPECT_FALSE(setAppRoutingTarget(container, "Zoom", std::string(), schedule));
  // One setup for adding the rule and one for removing it; the repeated removal adds none.
  EXPECT_EQ(setups, 2);
}

TEST(AppRouting, InstalledAppLabels) {
  const std::vector<Json> apps = {
      Json{{"packageName", "chrome.exe"}, {"label", "  Chrome  "}},
      Json{{"packageName", "same"}, {"label", "same"}},
      Json{{"packageName", "blank"}, {"label", "   "}},
      Json{{"packageName", "odd"}},
      Json("not an app"),
  };
  const TextMap<std::string> labels = installedAppLabels(apps);
  // Of the five entries only the first gives a label, with its spaces trimmed. A label equal to
  // the package name, a blank one, a missing one and an entry that is no object are passed over
  // without an error.
  EXPECT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels.at("chrome.exe"), "Chrome");
  EXPECT_TRUE(installedAppLabels({}).empty());
}

}  // namespace
}  // namespace vusk
