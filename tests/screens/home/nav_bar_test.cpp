// The navigation bars' numbers: the floating bar's height and reserved space (none while the
// keyboard is open), the control's widest, a segment's highlight and the glass-off shadows.

#include <gtest/gtest.h>

#include <QColor>

#include "screens/home/nav/nav_bar_metrics.h"

namespace vusk::screens::home {
namespace {

// The expected heights fit 70 plus the safe area, which counts as at least 21: 70 + 21 = 91 and 70
// + 34 = 104. Pages reserve 8 less, 83 and 96.
TEST(GlassBarMetrics, HeightsAndTheSpaceLeftToThePages) {
  EXPECT_DOUBLE_EQ(glassControlHeight(1.0), 62);
  EXPECT_DOUBLE_EQ(glassControlHeight(1.3), 65);
  EXPECT_DOUBLE_EQ(glassBarHeight(1.0, 0), 91) << "the bar is 91 high below 21 of safe area";
  EXPECT_DOUBLE_EQ(glassBarHeight(1.0, 20.9), 91);
  EXPECT_DOUBLE_EQ(glassBarHeight(1.0, 34), 104);
  EXPECT_DOUBLE_EQ(reservedBarSpace(0, 1.0, 0), 83);
  EXPECT_DOUBLE_EQ(reservedBarSpace(0, 1.0, 34), 96);
  EXPECT_DOUBLE_EQ(reservedBarSpace(300, 1.0, 34), 0) << "keyboard open: no bar, inset 0";
  // Even half a unit of keyboard inset counts as open.
  EXPECT_DOUBLE_EQ(reservedBarSpace(0.5, 1.0, 0), 0);
}

// The limits grow by 86 a tab over a base of 16: 4 * 86 + 16 = 360. From five tabs on there is no
// limit.
TEST(GlassBarMetrics, TheControlIsBoundedBelowFiveTabs) {
  EXPECT_EQ(glassControlMaxWidth(4), 360.0) << "four tabs: at most 360 wide";
  EXPECT_EQ(glassControlMaxWidth(3), 274.0);
  EXPECT_EQ(glassControlMaxWidth(1), 102.0);
  EXPECT_EQ(glassControlMaxWidth(5), std::nullopt);
  EXPECT_EQ(glassControlMaxWidth(9), std::nullopt);
}

// The inset of 5 takes 10 off each dimension: 80 x 62 becomes 70 x 52. Mirrored in 360, the left
// edge is 360 - 10 - 80 + 5 = 275.
TEST(GlassHighlight, InsetFiveInTheReadingDirectionAndNothingAtZero) {
  EXPECT_EQ(glassHighlightLook(10, 80, 0, 62, 360, false), std::nullopt);
  EXPECT_EQ(glassHighlightLook(10, 80, -3, 62, 360, false), std::nullopt);
  const auto ltr = glassHighlightLook(10, 80, 0.5, 62, 360, false);
  ASSERT_TRUE(ltr);
  EXPECT_DOUBLE_EQ(ltr->alpha, 0.04);
  EXPECT_EQ(ltr->rect, QRectF(15, 5, 70, 52));
  const auto full = glassHighlightLook(10, 80, 4, 62, 360, false);
  EXPECT_DOUBLE_EQ(full->alpha, 0.08) << "intensity is clamped to 1";
  const auto rtl = glassHighlightLook(10, 80, 1, 62, 360, true);
  EXPECT_EQ(rtl->rect, QRectF(275, 5, 70, 52)) << "mirrored from the right edge";
}

TEST(GlassSurfaceOff, TwoShadowsThreeTimesStrongerInTheDark) {
  const auto light = glassOffShadows(false);
  ASSERT_EQ(light.size(), 2u);
  // Alpha is stored in 8 bits, in steps of about 0.004, so 0.08 is met only within a tolerance.
  EXPECT_NEAR(QColor::fromRgba(light[0].color).alphaF(), 0.08, 0.003);
  EXPECT_DOUBLE_EQ(light[0].dy, 8);
  EXPECT_DOUBLE_EQ(light[0].blur, 24);
  EXPECT_NEAR(QColor::fromRgba(light[1].color).alphaF(), 0.04, 0.003);
  EXPECT_DOUBLE_EQ(light[1].dy, 1);
  EXPECT_DOUBLE_EQ(light[1].blur, 3);
  const auto dark = glassOffShadows(true);
  EXPECT_NEAR(QColor::fromRgba(dark[0].color).alphaF(), 0.24, 0.003);
  EXPECT_NEAR(QColor::fromRgba(dark[1].color).alphaF(), 0.12, 0.003);
  // The mask drops the alpha byte, which rgb() reports as opaque.
  EXPECT_EQ(QColor::fromRgba(dark[0].color).rgb() & 0xFFFFFF, 0u) << "black without a theme colour";
}

}  // namespace
}  // namespace vusk::screens::home
