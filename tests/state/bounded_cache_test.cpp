// The row-height cache: eviction by age of first storing, trimming to a capacity that follows
// the list, put-if-absent, and the app-wide maps keyed by list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/global_app_state.h"

namespace vusk {
namespace {

using Keys = std::vector<std::string>;

TEST(BoundedCache, EvictsTheFirstStoredWhateverWasReadOrOverwritten) {
  struct Case {
    const char* name;
    void (*touch)(HeightCache&);
  };
  const std::vector<Case> cases = {
      {"nothing", [](HeightCache&) {}},
      {"the oldest read", [](HeightCache& c) { EXPECT_EQ(c.get("a"), 1.0); }},
      {"the oldest overwritten", [](HeightCache& c) { c.put("a", 10); }},
  };
  for (const auto& c : cases) {
    HeightCache cache(3);
    cache.put("a", 1);
    cache.put("b", 2);
    cache.put("c", 3);
    c.touch(cache);
    cache.put("d", 4);
    EXPECT_EQ(cache.keys(), (Keys{"b", "c", "d"})) << c.name;
    EXPECT_EQ(cache.get("a"), std::nullopt) << c.name;
  }
}

TEST(BoundedCache, AnOverwriteKeepsTheKeysPlaceAndTakesTheNewValue) {
  HeightCache cache(3);
  cache.put("a", 1);
  cache.put("b", 2);
  cache.put("a", 7);
  EXPECT_EQ(cache.keys(), (Keys{"a", "b"}));
  EXPECT_EQ(cache.get("a"), 7.0);
}

TEST(BoundedCache, ANewCapacityTrimsTheOldestAndALargerOneChangesNothing) {
  HeightCache cache(5);
  for (const char* k : {"a", "b", "c", "d", "e"}) cache.put(k, 1);
  setBoundedCacheCapacity(cache, 5);
  EXPECT_EQ(cache.size(), 5u);
  setBoundedCacheCapacity(cache, 9);
  EXPECT_EQ(cache.keys(), (Keys{"a", "b", "c", "d", "e"}));
  setBoundedCacheCapacity(cache, 2);
  EXPECT_EQ(cache.capacity(), 2u);
  EXPECT_EQ(cache.keys(), (Keys{"d", "e"}));
  setBoundedCacheCapacity(cache, 0);
  EXPECT_EQ(cache.size(), 0u);
}

TEST(BoundedCache, PutIfAbsentComputesOnlyForAMissingKeyAndLeavesTrimmingToTheCaller) {
  HeightCache cache(1);
  int computed = 0;
  auto measure = [&computed](double h) {
    return [&computed, h]() -> std::optional<double> {
      ++computed;
      return h;
    };
  };
  EXPECT_EQ(cache.putIfAbsent("a", measure(3)), 3.0);
  EXPECT_EQ(cache.putIfAbsent("a", measure(9)), 3.0);
  EXPECT_EQ(computed, 1) << "a present key is not measured again";
  EXPECT_EQ(cache.putIfAbsent("b", measure(4)), 4.0);
  EXPECT_EQ(cache.size(), 2u) << "over capacity until the caller trims";
  trimBoundedCache(cache);
  EXPECT_EQ(cache.keys(), (Keys{"b"}));
  // A measure that gives nothing stores nothing.
  EXPECT_EQ(cache.putIfAbsent("c", [] { return std::optional<double>{}; }), std::nullopt);
  EXPECT_FALSE(cache.contains("c"));
}

TEST(BoundedCache, EntriesAreACopy) {
  HeightCache cache(2);
  cache.put("a", 1);
  auto copy = cache.entries();
  copy["z"] = 9;
  EXPECT_EQ(cache.size(), 1u);
}

TEST(RulesHeightCache, IsCreatedEmptyWithTheRowCountOrOnlyResized) {
  GlobalAppState global;
  EXPECT_EQ(rulesHeightCache(global), nullptr);
  HeightCache& made = ensureRulesHeightCache(global, 4);
  EXPECT_EQ(made.capacity(), 4u);
  EXPECT_EQ(made.size(), 0u);
  for (const char* k : {"a", "b", "c", "d"}) made.put(k, 1);

  HeightCache& again = ensureRulesHeightCache(global, 2);
  EXPECT_EQ(&again, &made) << "the same cache, shared by every list under the key";
  EXPECT_EQ(again.capacity(), 2u);
  EXPECT_EQ(again.keys(), (Keys{"c", "d"}));
  ensureRulesHeightCache(global, 6);
  EXPECT_EQ(again.capacity(), 6u) << "a growing list lets the cache grow again";
  EXPECT_EQ(global.layoutCaches.size(), 1u);

  // The logs list's own creation keeps an existing cache's capacity.
  EXPECT_EQ(&layoutCacheOrCreate(global, ListCacheKey::rules, 100), &made);
  EXPECT_EQ(made.capacity(), 6u);

  global.scrollOffsets[ListCacheKey::rules] = kScrollAtEnd;
  global.resetPageCaches();
  EXPECT_TRUE(global.layoutCaches.empty());
  EXPECT_TRUE(global.scrollOffsets.empty());
}

}  // namespace
}  // namespace vusk
