// Byte amounts split into value and unit at the strict boundaries, and decimal texts.

#include "foundation/formatting.h"

#include <gtest/gtest.h>

#include <vector>

namespace vusk {
namespace {

// Checks how byte counts, speeds, durations and ratios become numbers and short texts, with a
// table of inputs and exact results for most functions. Two boundary rules stand side by side and
// must not be merged: byteUnitOf and formatSpeed keep exactly 1024 in the lower unit, while
// formatBytes moves up at 1024. The tables therefore concentrate on values at, just below and just
// above a boundary.
TEST(Formatting, ByteUnitMovesUpOnlyAboveEachBoundary) {
  struct Case {
    std::int64_t bytes;
    double value;
    TrafficUnit unit;
  };
  constexpr std::int64_t kTiB = 1099511627776LL;
  for (const auto& c : std::vector<Case>{{0, 0, TrafficUnit::B},
                                         {-5, -5, TrafficUnit::B},
                                         {1024, 1024, TrafficUnit::B},
                                         {1025, 1025 / 1024.0, TrafficUnit::KB},
                                         {1536, 1.5, TrafficUnit::KB},
                                         {1048576, 1024, TrafficUnit::KB},
                                         {1572864, 1.5, TrafficUnit::MB},
                                         {1073741824LL, 1024, TrafficUnit::MB},
                                         {1073741825LL, 1073741825 / 1073741824.0, TrafficUnit::GB},
                                         {kTiB, 1024, TrafficUnit::GB},
                                         {kTiB * 1024, 1024, TrafficUnit::TB}}) {
    // A negative count keeps its sign and stays in bytes here, whereas formatBytes shows the same
    // -5 as "0 B".
    const ByteValue v = byteUnitOf(c.bytes);
    EXPECT_EQ(v.unit, c.unit) << c.bytes;
    EXPECT_DOUBLE_EQ(v.value, c.value) << c.bytes;
  }
  EXPECT_EQ(trafficUnitName(TrafficUnit::KB), "KB");
  EXPECT_EQ(trafficUnitName(TrafficUnit::TB), "TB");
}

TEST(Formatting, TrimDecimalDropsTrailingZerosAndPoint) {
  struct Case {
    double x;
    int decimals;
    const char* text;
  };
  // The value is rounded first and trimmed afterwards: 0.004 becomes 0.00 and then 0, and -0.001
  // also loses its minus sign. Zeros before the point stay, so 100 is not shortened. 1.25 is an
  // exact tie in binary and goes to the even digit, 1.2.
  for (const auto& c : std::vector<Case>{{2.0, 2, "2"},
                                         {2.5, 2, "2.5"},
                                         {2.349, 2, "2.35"},
                                         {0.004, 2, "0"},
                                         {10, 0, "10"},
                                         {100, 2, "100"},
                                         {1.25, 1, "1.2"},
                                         {1.26, 1, "1.3"},
                                         {1024, 1, "1024"},
                                         {-0.001, 2, "0"},
                                         {-1.5, 1, "-1.5"}})
    EXPECT_EQ(trimDecimal(c.x, c.decimals), c.text) << c.x << " " << c.decimals;
  EXPECT_EQ(trimDecimal(2.5), "2.5");  // two decimals by default
  EXPECT_EQ(trimDecimal(2.345678), "2.35");
}

TEST(Formatting, FormatBytesMovesUpAt1024WithThreeSignificantDigits) {
  constexpr std::int64_t kPiB = 1LL << 50;
  // The unit is chosen before rounding: 1048575 bytes is still below 1 MB, so its 1023.999 KB is
  // shown as "1024 KB". 123456789 / 1048576 is 117.74, which three digits make 118. TB is the
  // largest unit, so 2^50 bytes stays "1024 TB".
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {0, "0 B"},           {-5, "0 B"},        {1023, "1023 B"},      {1024, "1 KB"},
      {1536, "1.5 KB"},     {10752, "10.5 KB"}, {123456789, "118 MB"}, {kPiB, "1024 TB"},
      {1048575, "1024 KB"}, {102400, "100 KB"}, {1126, "1.1 KB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatBytes(bytes), text) << bytes;
}

TEST(Formatting, FormatSpeedUsesTheStrictBoundaries) {
  // 1025 bytes is already in KB, but 1.001 rounds to "1 KB".
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {1024, "1024 B"},     {1025, "1 KB"},      {1536, "1.5 KB"},
      {1048576, "1024 KB"}, {1572864, "1.5 MB"}, {0, "0 B"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatSpeed(bytes), text) << bytes;
}

TEST(Formatting, FormatDurationIsCappedAtHundredHours) {
  // Part seconds are cut, not rounded: 59999 ms shows 59 seconds. 360000000 ms is exactly 100
  // hours, the first value the cap changes.
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {0, "00:00:00"},           {59999, "00:00:59"},     {3600000, "01:00:00"},
      {3723000, "01:02:03"},     {359999000, "99:59:59"}, {360000000, "99:59:59"},
      {999999999999, "99:59:59"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(formatDuration(ms), text) << ms;
}

TEST(Formatting, ProgressRatioIsClamped) {
  // A total of zero gives 0 instead of a division by zero.
  EXPECT_EQ(progressRatio(5, 0), 0);
  EXPECT_EQ(progressRatio(150, 100), 1);
  EXPECT_DOUBLE_EQ(progressRatio(25, 100), 0.25);
  EXPECT_EQ(progressRatio(-5, 100), 0);
}

}  // namespace
}  // namespace vusk
