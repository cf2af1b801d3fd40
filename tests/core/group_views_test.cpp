// The computed views over groups, saved choices and delays that the node lists and the delay
// tests read.
#include <gtest/gtest.h>

#include "foundation/state/state_container.h"
#include "state/global_app_state.h"
#include "state/group_views.h"

namespace vusk {
namespace {

// Members are plain "ss" entries even when they carry another group's name, so the views have to
// find nested groups by name in the group list, not by the entry's type.
Group group(const std::string& name, GroupType type, std::vector<std::string> members,
            std::optional<std::string> now = std::nullopt) {
  Group g;
  g.name = name;
  g.type = type;
  g.now = std::move(now);
  for (auto& m : members) g.all.push_back(Proxy{m, "ss", {}});
  return g;
}

std::vector<std::string> names(const std::vector<Proxy>& v) {
  std::vector<std::string> out;
  for (const auto& p : v) out.push_back(p.name);
  return out;
}

// The second argument is the saved choice. A Selector prefers it while it is a member, then falls
// back to the group's now, and with no now keeps the saved name even if it is no member. A URLTest
// group puts now first and uses the saved choice only without one. In the Smart rows, a now that
// is not a member gives an empty text, and the saved "a" does not replace it.
TEST(GroupViews, EffectiveSelectionByType) {
  const auto selector = group("S", GroupType::Selector, {"a", "b"}, "b");
  EXPECT_EQ(effectiveGroupSelection(selector, ""), "b");
  EXPECT_EQ(effectiveGroupSelection(selector, "a"), "a");
  EXPECT_EQ(effectiveGroupSelection(selector, "gone"), "b");  // not a member: the core's
  EXPECT_EQ(effectiveGroupSelection(group("S", GroupType::Selector, {"a"}), "gone"), "gone");
  EXPECT_EQ(effectiveGroupSelection(group("E", GroupType::Selector, {}), "x"), "x");
  EXPECT_EQ(effectiveGroupSelection(group("U", GroupType::URLTest, {"a", "b"}, "b"), "a"), "b");
  EXPECT_EQ(effectiveGroupSelection(group("U", GroupType::URLTest, {"a", "b"}), "a"), "a");
  EXPECT_EQ(effectiveGroupSelection(group("M", GroupType::Smart, {"a"}, "zz"), "a"), "");
  EXPECT_EQ(effectiveGroupSelection(group("M", GroupType::Smart, {"a"}, "a"), ""), "a");
}

TEST(GroupViews, ResolvingStopsAtLoopsAndNodes) {
  // G1 and G2 select each other, so following them without a check would never end. Each resolves
  // to the name that the walk started from.
  const std::vector<Group> groups{group("G1", GroupType::Selector, {"G2"}, "G2"),
                                  group("G2", GroupType::Selector, {"G1"}, "G1"),
                                  group("Outer", GroupType::Selector, {"Inner"}, "Inner"),
                                  group("Inner", GroupType::Selector, {"A", "B"}, "A"),
                                  group("Empty", GroupType::Selector, {})};
  // Overrides Inner's now, which is A. Outer leads to Inner and from there to B.
  const TextMap<std::string> saved{{"Inner", "B"}};
  EXPECT_EQ(resolveProxyCard(groups, saved, {"G1", {}}).proxyName, "G1");
  EXPECT_EQ(resolveProxyCard(groups, saved, {"G2", {}}).proxyName, "G2");
  EXPECT_EQ(resolveProxyCard(groups, saved, {"Outer", {}}).proxyName, "B");
  EXPECT_EQ(resolveProxyCard(groups, saved, {"node", {}}).proxyName, "node");
  // A group with nothing selected resolves to its own name, which is also what its description
  // shows in brackets.
  EXPECT_EQ(resolveProxyCard(groups, saved, {"Empty", {}}).proxyName, "Empty");
  EXPECT_EQ(proxyDescription(Proxy{"Outer", "Selector", {}}, groups, saved), "Selector(B)");
  EXPECT_EQ(proxyDescription(Proxy{"Empty", "Selector", {}}, groups, saved), "Selector(Empty)");
  EXPECT_EQ(proxyDescription(Proxy{"x", "Shadowsocks", {}}, groups, saved), "Shadowsocks");
  const std::vector<Group> smart{group("M", GroupType::Smart, {"a"})};
  // A Smart group without a selection shows a fixed text in place of a node name.
  EXPECT_EQ(proxyDescription(Proxy{"M", "Smart", {}}, smart, {}), "Smart(Per connection)");
}

TEST(GroupViews, VisibleGroupsByMode) {
  auto hidden = group("H", GroupType::Selector, {});
  hidden.hidden = true;
  const std::vector<Group> groups{group("GLOBAL", GroupType::Selector, {}), hidden,
                                  group("P", GroupType::Selector, {})};
  EXPECT_TRUE(visibleGroups(groups, Mode::direct).empty());
  // Of the three groups, global mode leaves two and rule mode just P, so rule mode drops GLOBAL as
  // well as the hidden one.
  EXPECT_EQ(visibleGroups(groups, Mode::global).size(), 2u);
  ASSERT_EQ(visibleGroups(groups, Mode::rule).size(), 1u);
  EXPECT_EQ(visibleGroups(groups, Mode::rule)[0].name, "P");
}

TEST(GroupViews, NodeListFiltersSearchHidesAndSorts) {
  auto global = group(
      "GLOBAL", GroupType::Selector,
      {"DIRECT", "REJECT", "__vusk_api_x__", "__vusk_api_y", "HK 01", "Hong Kong hk", "JP 01"});
  NodeListInput in;
  in.group = &global;
  in.isGlobal = true;
  // The global list leaves out DIRECT, REJECT and the name that has both the __vusk_api_ prefix
  // and the closing underscores. __vusk_api_y lacks the ending and stays.
  EXPECT_EQ(names(proxyGroupNodeList(in).proxies),
            (std::vector<std::string>{"__vusk_api_y", "HK 01", "Hong Kong hk", "JP 01"}));
  // The search ignores case and keeps the members' order.
  in.query = "hk";
  EXPECT_EQ(names(proxyGroupNodeList(in).proxies),
            (std::vector<std::string>{"HK 01", "Hong Kong hk"}));

  // Hiding: 120, -1 (the group's now), none, -1.
  auto g = group("G", GroupType::Selector, {"a", "b", "c", "d"}, "b");
  const std::string url = "http://t";
  DelayMap delays;
  // c has no entry, meaning not tested, which is different from -1. Only d is hidden: b has timed
  // out too but is the group's current node.
  delays[url] = TextMap<std::optional<std::int64_t>>{{"a", 120}, {"b", -1}, {"d", -1}};
  const std::vector<Group> all{g};
  NodeListInput h;
  h.group = &g;
  h.hideTimeout = true;
  h.testUrl = url;
  h.groups = &all;
  h.delays = &delays;
  EXPECT_EQ(names(proxyGroupNodeList(h).proxies), (std::vector<std::string>{"a", "b", "c"}));
  // With no node left that answered, hiding is given up: a stays although it timed out and is not
  // the current node. The input holds a pointer to delays, so it sees this change.
  delays[url] = TextMap<std::optional<std::int64_t>>{{"a", -1}, {"b", -1}};
  EXPECT_EQ(proxyGroupNodeList(h).proxies.size(), 4u);

  // Sorting: 300, none, 80, -1, 0, 80 -> 80, 80, 300, none, 0, -1.
  auto s = group("S", GroupType::Selector, {"p300", "pnone", "p80a", "pneg", "pzero", "p80b"});
  const std::vector<Group> sAll{s};
  // Positive delays come first in rising order, then untested nodes, then 0, then -1. p80a and
  // p80b are equal and keep their order as members, so the sort has to be stable.
  delays[url] = TextMap<std::optional<std::int64_t>>{
      {"p300", 300}, {"p80a", 80}, {"pneg", -1}, {"pzero", 0}, {"p80b", 80}};
  NodeListInput o;
  o.group = &s;
  o.sortByDelay = true;
  o.testUrl = url;
  o.groups = &sAll;
  o.delays = &delays;
  EXPECT_EQ(names(proxyGroupNodeList(o).proxies),
            (std::vector<std::string>{"p80a", "p80b", "p300", "pnone", "pzero", "pneg"}));
  // No group: empty Selector list without test URL.
  const auto none = proxyGroupNodeList(NodeListInput{});
  EXPECT_TRUE(none.proxies.empty());
  EXPECT_EQ(none.groupType, GroupType::Selector);
  EXPECT_FALSE(none.testUrl);
}

TEST(GroupViews, ShownDelays) {
  // The shown value is 30 percent of the measured one, rounded down but at least 1: 250 gives 75,
  // 4 gives 1.2 and so 1, and 1 gives 0.3, raised to 1. Zero, -1 and no value pass through
  // unchanged, since they are states and not times.
  const std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> cases[] = {
      {1, 1}, {3, 1}, {4, 1}, {10, 3}, {250, 75}, {-1, -1}, {0, 0}, {std::nullopt, std::nullopt}};
  for (const auto& [in, out] : cases) EXPECT_EQ(shownDelay(in), out);
}

TEST(GroupViews, DelayHolderFollowsTheCardAndTheAppTestUrl) {
  // The state is shared by the whole process, so it is reset before the container reads it.
  // Otherwise values from an earlier test could show up here.
  globalAppState().appState = AppState{};
  globalAppState().config = defaultConfig();
  state::Container c;
  const std::string url = c.read(holders::appSettingProvider).testUrl;
  setAppStateField(c, &AppState::groups,
                   std::vector<Group>{group("G", GroupType::Selector, {"a", "b"}, "b")});
  DelayMap d;
  d[url] = TextMap<std::optional<std::int64_t>>{{"b", 100}};
  setAppStateField(c, &AppState::delayMap, d);
  // The delay is stored only under the app's test URL, yet asking with "x" still finds it. G
  // resolves to b, whose 100 is shown as 30.
  auto& h = c.holder(holders::getDelayProvider,
                     std::pair<std::string, std::optional<std::string>>{"G", "x"});
  EXPECT_EQ(h.get(), 30);
  auto& sel = c.holder(holders::getSelectedProxyNameProvider, std::string("G"));
  EXPECT_EQ(sel.get(), "b");
  auto& missing = c.holder(holders::getSelectedProxyNameProvider, std::string("nope"));
  // An unknown group gives no value, not an empty name.
  EXPECT_EQ(missing.get(), std::nullopt);
}

}  // namespace
}  // namespace vusk
