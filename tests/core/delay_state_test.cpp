// The delay map's batch writer, the batch verdicts and the node-order epoch.
#include <gtest/gtest.h>

#include "core/delay_tests.h"
#include "foundation/state/state_container.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "state/group_views.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;
using Values = std::vector<std::optional<std::int64_t>>;

// Listens to both the delay map and the change record, so a test can compare how often the map was
// published with which entries each change named.
class DelayState : public ::testing::Test {
 protected:
  void SetUp() override {
    // This state is not a member of the fixture, so a new fixture alone would not reset it; what
    // one test wrote would reach the next.
    globalAppState().appState = AppState{};
    globalAppState().config = defaultConfig();
    mapSub = container.holder(holders::delayDataSourceProvider)
                 .listen([this](const DelayMap&, const DelayMap&) { ++mapPublications; });
    changeSub = container.holder(holders::delayMapChangesProvider)
                    .listen([this](const DelayMapChanges&, const DelayMapChanges& next) {
                      changes.push_back(next);
                    });
  }
  // A missing URL, a missing name and a stored empty value all come back as nullopt, so this
  // cannot tell an erased entry from an emptied one.
  std::optional<std::int64_t> stored(const std::string& url, const std::string& name) {
    const DelayMap& m = container.read(holders::delayDataSourceProvider);
    const auto u = m.find(url);
    if (u == m.end()) return std::nullopt;
    const auto n = u->second.find(name);
    return n == u->second.end() ? std::nullopt : n->second;
  }

  state::Container container;
  int mapPublications = 0;
  std::vector<DelayMapChanges> changes;
  // Members are destroyed in reverse order, so the subscriptions go before the container and
  // before the counters their listeners write to.
  state::Subscription mapSub, changeSub;
};

TEST_F(DelayState, EqualValuesPublishNothing) {
  EXPECT_TRUE(setDelayBatchInMap(container, {}).empty());
  // No entry and no value are the same thing.
  EXPECT_TRUE(setDelayBatchInMap(container, {Delay{"a", "u", std::nullopt}}).empty());
  EXPECT_EQ(mapPublications, 0);

  const auto first = setDelayBatchInMap(container, {Delay{"a", "u", 120}, Delay{"b", "u", 0}});
  // A key is URL first and name second, the reverse of the order in Delay.
  EXPECT_EQ(first, (std::vector<DelayKey>{{"u", "a"}, {"u", "b"}}));
  EXPECT_EQ(mapPublications, 1);
  // Both names of one URL land in one inner map.
  EXPECT_EQ(container.read(holders::delayDataSourceProvider).at("u").size(), 2u);

  // The same two values in the other order: the comparison is with what the map holds, not with
  // the previous batch.
  EXPECT_TRUE(setDelayBatchInMap(container, {Delay{"b", "u", 0}, Delay{"a", "u", 120}}).empty());
  EXPECT_EQ(mapPublications, 1) << "an unchanged batch wakes no watcher";
  ASSERT_EQ(changes.size(), 1u);

  // A later result for the same node in one batch wins; the node is reported once.
  const auto second =
      setDelayBatchInMap(container, {Delay{"a", "u", 0}, Delay{"a", "u", -2}, Delay{"a", "v", 7}});
  EXPECT_EQ(second, (std::vector<DelayKey>{{"u", "a"}, {"v", "a"}}));
  EXPECT_EQ(stored("u", "a"), -2);
  EXPECT_EQ(stored("u", "b"), 0);
  EXPECT_EQ(stored("v", "a"), 7);
  EXPECT_EQ(mapPublications, 2);
  // A value back to none is a change too.
  EXPECT_EQ(setDelayBatchInMap(container, {Delay{"b", "u", std::nullopt}}),
            (std::vector<DelayKey>{{"u", "b"}}));
  EXPECT_EQ(stored("u", "b"), std::nullopt);
}

// A full batch publishes the changed entries once, so a list refreshes those rows only; a
// second batch that changes a few entries reports just those, even when an earlier batch
// reported the same entries.
TEST_F(DelayState, FullBatchReportsEachChangedEntryOnce) {
  std::vector<Delay> batch;
  for (int i = 0; i < 999; ++i) batch.push_back(Delay{"n" + std::to_string(i), "u", 0});
  EXPECT_EQ(setDelayBatchInMap(container, batch).size(), 999u);
  for (int i = 0; i < 999; ++i) batch[static_cast<std::size_t>(i)].value = 100 + i;
  EXPECT_EQ(setDelayBatchInMap(container, batch).size(), 999u);
  EXPECT_EQ(mapPublications, 2);
  // n5 goes from 105 to -1 and n700 from 800 to -2; the other 997 entries repeat their stored
  // values and stay out of the report.
  batch[5].value = -1;
  batch[700].value = -2;
  EXPECT_EQ(setDelayBatchInMap(container, batch).size(), 2u);
  // 105 is what n5 held two batches ago, but the map now has -1, so it counts as changed. n700
  // still carries -2 in the batch and is not reported again.
  batch[5].value = 105;
  setDelayBatchInMap(container, batch);
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[0].keys.size(), 999u);
  EXPECT_EQ(changes[0].keys.front(), (DelayKey{"u", "n0"}));
  EXPECT_EQ(changes[0].keys.back(), (DelayKey{"u", "n998"}));
  EXPECT_EQ(changes[2].keys, (std::vector<DelayKey>{{"u", "n5"}, {"u", "n700"}}));
  EXPECT_EQ(changes[3].keys, (std::vector<DelayKey>{{"u", "n5"}}));
  // The first two changes name the same 999 keys; the growing serial is what sets them apart.
  for (std::size_t i = 1; i < changes.size(); ++i)
    EXPECT_GT(changes[i].serial, changes[i - 1].serial);
  EXPECT_EQ(mapPublications, 4);
  EXPECT_EQ(stored("u", "n700"), -2);
}

// A cleared map is announced as a whole change (every row), an already empty one not at all.
TEST_F(DelayState, ClearingTheMapIsAWholeChange) {
  replaceDelayMap(container, {});
  EXPECT_EQ(mapPublications, 0);
  setDelayBatchInMap(container, {Delay{"a", "u", 9}});
  replaceDelayMap(container, {});
  EXPECT_EQ(stored("u", "a"), std::nullopt);
  // One publication for the added entry and one for the clearing; replacing an empty map with an
  // empty one added none.
  EXPECT_EQ(mapPublications, 2);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_FALSE(changes[0].whole);
  EXPECT_TRUE(changes[1].whole);
  // A whole change lists no keys, so a reader has to check `whole` before taking an empty list for
  // "nothing changed".
  EXPECT_TRUE(changes[1].keys.empty());
}

// Empty values are not answers and drop out of the count, while 0, -1 and -2 all count as failed.
// So {-1, -1, none, none, 5} is 2 of 3, about 67 %, and stays below the limit, whereas {-1, -1,
// -2, none} is 3 of 3.
TEST_F(DelayState, MassTimeoutNeedsSeventyPercentOfThreeOrMore) {
  const std::vector<std::pair<Values, bool>> cases = {
      {{0, -1, 120}, false},  // 2 of 3
      {{0, -1, -1, 300}, true},
      {{-1, -1}, false},  // too few answers
      {{-1, -1, std::nullopt, std::nullopt, 5}, false},
      {{-1, -1, -2, std::nullopt}, true},
      {{-1, -1, -1, -1, -1, -1, -1, 1, 1, 1}, true},  // exactly 70 %
      {{-1, -1, -1, -1, -1, -1, 1, 1, 1, 1}, false},
      {{}, false},
  };
  for (const auto& [values, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(values));
    EXPECT_EQ(isMassTimeout(values), expected);
  }
}

// Here an empty value counts as a silent node, unlike in the mass time-out verdict, and a single
// positive value rules the retest out. The waiting time includes its end: 89 999 ms after the last
// flush is too early, 90 000 ms is enough.
TEST_F(DelayState, DnsFlushRetestWantsThreeSilentNodesAndNinetySeconds) {
  const Millis now{1'000'000};
  struct Case {
    Values values;
    std::optional<Millis> last;
    bool expected;
  };
  const std::vector<Case> cases = {
      {{std::nullopt, std::nullopt, -1}, std::nullopt, true},
      {{std::nullopt, std::nullopt, -1}, now - 89s, false},
      {{std::nullopt, std::nullopt, -1}, now - 89999ms, false},
      {{std::nullopt, std::nullopt, -1}, now - 90s, true},
      {{-1, 1, -1}, std::nullopt, false},  // one node answered
      {{-1, 0, -2}, std::nullopt, true},
      {{-1, -1}, std::nullopt, false},  // too few nodes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    EXPECT_EQ(shouldRetestAfterDnsFlush(c.values, c.last, now), c.expected);
  }
}

// Either the name or the type can rule a node out, in any letter case: "x" fails by its type
// REJECT-DROP, COMPATIBLE by its name although its type is Selector. An ordinary Selector group
// such as "Proxy" remains testable.
TEST_F(DelayState, BuiltInPoliciesAreNotTestable) {
  const std::vector<std::pair<Proxy, bool>> cases = {
      {{"HK 01", "Shadowsocks", {}}, true},    {{"DIRECT", "Direct", {}}, false},
      {{"direct", "Direct", {}}, false},       {{"Block", "Reject", {}}, false},
      {{"x", "REJECT-DROP", {}}, false},       {{"x", "Pass", {}}, false},
      {{"COMPATIBLE", "Selector", {}}, false}, {{"Proxy", "Selector", {}}, true},
  };
  for (const auto& [node, expected] : cases) {
    SCOPED_TRACE(node.name + " / " + node.type);
    EXPECT_EQ(isTestableNode(node), expected);
  }
}

TEST_F(DelayState, GenerationOnlyGrowsAndReturnsTheOldValue) {
  int notified = 0;
  auto sub = container.holder(holders::nodeOrderEpochProvider)
                 .listen([&](const std::int64_t&, const std::int64_t&) { ++notified; });
  // Each bump returns the value from before it, 0 and then 1, which leaves the epoch at 2 with one
  // notification per bump.
  EXPECT_EQ(bumpDelayTestGeneration(container), 0);
  EXPECT_EQ(bumpDelayTestGeneration(container), 1);
  EXPECT_EQ(container.read(holders::nodeOrderEpochProvider), 2);
  EXPECT_EQ(notified, 2);
}

}  // namespace
}  // namespace vusk
