// Row extents from the app-wide height cache, the scroll memory of the rules list, and the log
// line row's key and level chip.

#include "ui_kit/controls/cached_extent.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui_kit/controls/log_entry_row.h"

namespace vusk::ui {
namespace {

// Checks bookkeeping that needs no window: heights are measured once per key and kept in the app
// state, the cache shrinks with the row count, and the scroll offset is stored so that a list can
// reopen where it was. The cases call the free functions first and then the model that combines
// them, each on a fresh GlobalAppState. Counters inside the measuring callbacks tell a cache hit
// from a new measurement.
TEST(CachedRowExtent, MeasuresEachKeyOnceAndFollowsTheRowCount) {
  GlobalAppState state;
  std::map<std::string, int> measured;
  auto extentOf = [&](std::size_t rows, const std::string& key) {
    return cachedRowExtent(state, rows, key, [&]() -> std::optional<double> {
      // Counts only real measurements, since the callback is not run when the key is found; the
      // height is 10 plus the key's length, so "same" gives 14.
      ++measured[key];
      return 10.0 + static_cast<double>(key.size());
    });
  };
  EXPECT_EQ(extentOf(3, "a"), 11.0);
  EXPECT_EQ(extentOf(3, "same"), 14.0);
  EXPECT_EQ(extentOf(3, "same"), 14.0) << "two rows with one key share one height";
  EXPECT_EQ(extentOf(3, "ccc"), 13.0);
  EXPECT_EQ(measured, (std::map<std::string, int>{{"a", 1}, {"same", 1}, {"ccc", 1}}));
  // The list shrank to one row: the cache is trimmed before the lookup and the oldest go.
  EXPECT_EQ(extentOf(1, "ccc"), 13.0);
  EXPECT_EQ(rulesHeightCache(state)->keys(), (std::vector<std::string>{"ccc"}));
  EXPECT_EQ(measured["ccc"], 1);
  // Nothing measured: the list measures the row itself, and nothing is stored.
  EXPECT_EQ(cachedRowExtent(state, 1, "x", [] { return std::optional<double>{}; }), std::nullopt);
  EXPECT_FALSE(rulesHeightCache(state)->contains("x"));
}

TEST(ScrollMemory, StoresMinusOneAtTheEndAndReopensThereForNothingAboveZero) {
  GlobalAppState state;
  EXPECT_EQ(reopenScrollOffset(state, ListCacheKey::rules), kScrollAtEnd) << "nothing remembered";
  struct Case {
    double offset, max, stored, reopened;
  };
  // An offset at the maximum is stored as the end marker, so the list reopens at its end even
  // after growing. An offset of 0 is stored as 0 but reopens at the end, because only values above
  // zero are restored. With 0 of 0 there is nothing to scroll, which counts as being at the end.
  for (const Case& c : std::vector<Case>{{120, 400, 120, 120},
                                         {400, 400, kScrollAtEnd, kScrollAtEnd},
                                         {0, 400, 0, kScrollAtEnd},
                                         {0, 0, kScrollAtEnd, kScrollAtEnd}}) {
    rememberScrollOffset(state, ListCacheKey::rules, c.offset, c.max);
    EXPECT_EQ(state.scrollOffsets.at(ListCacheKey::rules), c.stored) << c.offset << "/" << c.max;
    EXPECT_EQ(reopenScrollOffset(state, ListCacheKey::rules), c.reopened) << c.offset;
  }
}

TEST(CachedExtentModel, AShorterListTrimsAtOnceAndScrollingIsRemembered) {
  GlobalAppState state;
  // Set before the model exists, as if an earlier visit had left it.
  state.scrollOffsets[ListCacheKey::rules] = 55;
  int measures = 0;
  CachedExtentModel model(
      state, [](int i) { return "row" + std::to_string(i % 3); },
      [&](int i) -> std::optional<double> {
        ++measures;
        return 20.0 + i;
      });
  EXPECT_EQ(model.reopenOffset(), 55);
  model.setRowCount(6);
  for (int i = 0; i < 6; ++i) model.extent(i);
  EXPECT_EQ(measures, 3) << "rows 3..5 repeat the keys of 0..2";
  // Row 4 has the key "row1", measured at row 1 as 20 + 1; a measurement of its own would have
  // given 24.
  EXPECT_EQ(model.extent(4), 21.0);
  EXPECT_EQ(model.extent(9), -1) << "out of range: the list measures";
  // The cache drops from three heights to two here, without waiting for the next lookup.
  model.setRowCount(2);
  EXPECT_EQ(rulesHeightCache(state)->size(), 2u);
  model.scrolled(300, 300);
  EXPECT_EQ(state.scrollOffsets.at(ListCacheKey::rules), kScrollAtEnd);
}

TEST(LogEntryRow, ATappedLevelIsAddedOnce) {
  Log entry;
  entry.logLevel = LogLevel::error;
  entry.payload = "dial failed";
  entry.dateTime = "2027-01-01 05:00:01";
  EXPECT_EQ(logEntryLevelName(entry), QStringLiteral("error"));
  QStringList keywords{QStringLiteral("dns")};
  keywords = withLevelKeyword(keywords, logEntryLevelName(entry));
  // The second call changes nothing: the level is already in the list, and "dns" keeps its place
  // in front.
  keywords = withLevelKeyword(keywords, logEntryLevelName(entry));
  EXPECT_EQ(keywords, (QStringList{QStringLiteral("dns"), QStringLiteral("error")}));
}

}  // namespace
}  // namespace vusk::ui
